// Zoom: the zoom steps and zooming to a fixed scale, the reading position kept.
import { layout } from './layout.js';
import { readingFrac, scrollToFrac } from './navigate.js';
import { setScale, view } from './state.js';

const steps = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];

export function zoom(z) {
  if (!view.doc) return;
  const n = view.cur;
  const frac = readingFrac(n);
  setScale(Math.min(5, Math.max(0.25, z)));
  layout(n);
  scrollToFrac(n, frac, 'instant');
}

export function zoomIn() {
  zoom(steps.find((s) => s > view.scale + 0.001) ?? 5);
}

export function zoomOut() {
  zoom(steps.findLast((s) => s < view.scale - 0.001) ?? 0.25);
}
