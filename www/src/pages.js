// The pages' sizes and handles: page 1's size for all until each is measured, a page fetched ahead of its
// turn, and whether a measured size differs from the slots'.
import { setPageSize, view } from './state.js';
import { nextTurn } from './turns.js';

// The pages' sizes as known before they are measured: every page takes page 1's size until measured.
export function unmeasured(first, count) {
  const { width: w, height: h } = first.getViewport({ scale: 1 });
  takeResized();
  return Array.from({ length: count }, (_, i) => ({ w, h, p: i ? null : first }));
}
let resized = false; // a page measured since the slots last took their sizes is not page 1's size
// Whether a page measured since the last call is not page 1's size; the slots then take the sizes.
export function takeResized() {
  const was = resized;
  resized = false;
  return was;
}

export function measured(n, p) {
  const b = view.base[n - 1];
  const { width: w, height: h } = p.getViewport({ scale: 1 });
  if (w !== b.w || h !== b.h) resized = true;
  setPageSize(n, w, h, p);
}

// Page n's handle; a page not yet measured is fetched and measured now, ahead of its turn.
export async function pageOf(n) {
  const known = view.base;
  if (known[n - 1].p) return known[n - 1].p;
  const p = await view.doc.getPage(n);
  if (known === view.base && !known[n - 1].p) measured(n, p);
  return p;
}

export const MEASURE_SLICE = 32; // pages measured between two turns of the event loop

// Every page of d measured, a slice at a time, or null once still() no longer holds.
export async function measuredPages(d, still) {
  const pages = [];
  for (let i = 1; i <= d.numPages; i++) {
    const p = await d.getPage(i);
    if (!still()) return null;
    const { width: w, height: h } = p.getViewport({ scale: 1 });
    pages.push({ w, h, p });
    if (i % MEASURE_SLICE === 0) await nextTurn();
  }
  return pages;
}
