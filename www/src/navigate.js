// Navigation: the page being read and the reading line, jumps to a page or a place (settling before the
// scroll tracking takes over again), and the focus the keys scroll with.
import { $, main } from './elements.js';
import { emit } from './events.js';
import { setAim, setCurrentPage, setLock, view } from './state.js';

let lockTimer = 0;
// The reading line lies this many pixels below the top of the main area: a jump puts a page's top on it,
// and the reading position is where it crosses a page.
const READING_LINE = 12;

// Where the view is headed, kept through a change of the slots' sizes: the aim of a jump still settling,
// else the reading line's place on the current page.
export function heading() {
  return view.lock ? view.aim : { n: view.cur, f: readingFrac(view.cur) };
}

// A jump scrolls smoothly only over this many heights of the view: a longer scroll would draw every page it
// passes, which nobody reads, and push the pages near the reader out of the canvas budget.
const SMOOTH_REACH = 2;

export function go(n, instant) {
  if (!view.doc) return;
  n = Math.min(Math.max(Math.trunc(n), 1), view.base.length);
  setCurrentPage(n);
  const way = Math.abs(view.slots[n - 1].offsetTop - READING_LINE - main.scrollTop);
  const straight = instant || way > SMOOTH_REACH * main.clientHeight;
  settleOn(n, straight);
  scrollToFrac(n, 0, straight ? 'instant' : 'smooth');
  setCur(n);
}

// The scrolling of a jump to page n is not tracked until it has settled; then the outline marks the
// section the jump shows.
export function settleOn(n, instant) {
  setLock(n);
  clearTimeout(lockTimer);
  lockTimer = setTimeout(
    () => {
      setLock(0);
      emit('settled');
    },
    instant ? 50 : 700,
  );
}

export function setCur(n) {
  setCurrentPage(n);
  $('pg').value = n;
  $('prev').disabled = n <= 1;
  $('next').disabled = n >= view.base.length;
}

export function onScroll() {
  if (!view.doc || view.lock) return;
  const mid = main.scrollTop + 0.35 * main.clientHeight;
  // Slot tops only grow down the column: find the last one at or above the line.
  let lo = 0;
  let hi = view.slots.length - 1;
  let n = 1;
  while (lo <= hi) {
    const m = (lo + hi) >> 1;
    if (view.slots[m].offsetTop <= mid) {
      n = m + 1;
      lo = m + 1;
    } else {
      hi = m - 1;
    }
  }
  if (n !== view.cur) setCur(n);
}

// Where the reading line crosses page n, as a fraction of the page's height. A page too small to have a
// height at this scale gives 0: its top stays on the reading line.
export function readingFrac(n) {
  const el = view.slots[n - 1];
  return el.offsetHeight ? (main.scrollTop + READING_LINE - el.offsetTop) / el.offsetHeight : 0;
}

// Scrolls the point at fraction frac of page n's height onto the reading line.
export function scrollToFrac(n, frac, behavior) {
  const el = view.slots[n - 1];
  main.scrollTo({ top: el.offsetTop + frac * el.offsetHeight - READING_LINE, behavior });
  setAim({ n, f: frac, smooth: behavior === 'smooth' });
}

// Goes to a place with the page's own jump; a place within the page then becomes the jump's target.
export function goToPlace({ n, f }) {
  if (!view.doc) return;
  go(n);
  if (f !== null) scrollToFrac(view.cur, f, view.aim.smooth ? 'smooth' : 'instant');
}
export function focusPages() {
  if (view.doc) main.focus({ preventScroll: true });
}
export const textField = (el) =>
  el instanceof HTMLInputElement ? el.type !== 'file' : !!el && (el.tagName === 'TEXTAREA' || el.isContentEditable);
