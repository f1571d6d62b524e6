// Zoom: the zoom steps and zooming to a fixed scale, the reading position kept.
import { layout } from './layout.js';
import { readingFrac, scrollToFrac } from './navigate.js';
import { clampScale, stepDown, stepUp } from './scales.js';
import { setScale, view } from './state.js';

export function zoom(z) {
  if (!view.doc) return;
  const n = view.cur;
  const frac = readingFrac(n);
  setScale(clampScale(z));
  layout(n);
  scrollToFrac(n, frac, 'instant');
}

export function zoomIn() {
  zoom(stepUp(view.scale));
}

export function zoomOut() {
  zoom(stepDown(view.scale));
}
