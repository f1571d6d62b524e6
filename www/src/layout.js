// Layout and fit: the column of slots at the current scale, the fit scale from the main area's width, the
// zoom label, and laying out again when the window's size or the pages' measured sizes change.
import { io } from './draw.js';
import { $, main, pagesEl } from './elements.js';
import { emit } from './events.js';
import { go, heading, scrollToFrac, settleOn } from './navigate.js';
import { takeResized } from './pages.js';
import { fitScaleFor } from './scales.js';
import { fitScaleFound, newLayout, setSlots, view } from './state.js';

let rt = 0; // the relayout after a resize, once the window has been still for a moment

// The main area as the latest fit layout measured it: its outer size and its client width.
export let fitBox = { w: 0, h: 0, cw: 0 };

// Gives the slots the sizes of the pages measured since the last call.
export function fitSlots() {
  if (!takeResized()) return;
  const to = heading();
  view.slots.forEach((el, i) => sizeSlot(el, view.base[i]));
  // A smooth jump still settling goes on smoothly to where its place now is.
  if (to.smooth) settleOn(to.n, false);
  scrollToFrac(to.n, to.f, to.smooth ? 'smooth' : 'instant');
}

// Lays the column out again where the fit scale may have changed (pages measured since, the window's size),
// keeping where the view is headed within its page.
export function relayout() {
  takeResized();
  const to = heading();
  layout(to.n);
  scrollToFrac(to.n, to.f, 'instant');
}

// The fit scale of the pages as measured so far, for the main area's width or another.
export function fitScale(cap, clientWidth = main.clientWidth) {
  let w = 0;
  for (const b of view.base) w = Math.max(w, b.w);
  return fitScaleFor(w, clientWidth, cap);
}

function sizeSlot(el, { w, h }) {
  el.style.width = `${Math.floor(w * view.scale)}px`;
  el.style.height = `${Math.floor(h * view.scale)}px`;
}

export function layout(goTo) {
  if (!view.doc) return;
  if (view.fitMode) {
    fitBox = { w: main.offsetWidth, h: main.offsetHeight, cw: main.clientWidth };
    fitScaleFound(fitScale(view.auto));
  }
  newLayout();
  for (const el of view.slots) io.unobserve(el);
  emit('new-layout');
  pagesEl.replaceChildren();
  const list = [];
  view.base.forEach((b, i) => {
    const el = document.createElement('div');
    el.className = 'page';
    el.dataset.n = i + 1;
    // A screen reader lists the pages and says which one it is in.
    el.setAttribute('role', 'region');
    el.setAttribute('aria-label', `Page ${i + 1} of ${view.base.length}`);
    sizeSlot(el, b);
    pagesEl.append(el);
    list.push(el);
    io.observe(el);
  });
  setSlots(list);
  $('count').textContent = `/ ${view.base.length}`;
  $('zl').textContent = `${Math.round(view.scale * 100)}%`;
  describeZoom();
  go(goTo || view.cur, true);
}

// The zoom label's name says what it does (its title); the zoom it shows is its description. The web view
// tells a screen reader no description given as an attribute, so it is the text of a hidden element, made
// with the first layout.
function describeZoom() {
  const zl = $('zl');
  let zoomText = $('zoomnow');
  if (!zoomText) {
    zoomText = document.createElement('span');
    zoomText.id = 'zoomnow';
    zoomText.hidden = true;
    zl.after(zoomText);
    zl.setAttribute('aria-describedby', zoomText.id);
  }
  zoomText.textContent = zl.textContent;
}

// A scroll bar that comes or goes changes the client width alone. Following it both ways can re-lay out
// for ever (the new scale brings the bar back), so such a change lays out again only when the pages no
// longer fit: at most one more layout, after which the bar may go and leave its width unused.
const scrollBarOnly = () =>
  main.offsetWidth === fitBox.w && main.offsetHeight === fitBox.h && main.clientWidth >= fitBox.cw;
export function followResizes() {
  new ResizeObserver(() => {
    if (!view.doc || !view.fitMode || scrollBarOnly()) return;
    clearTimeout(rt);
    rt = setTimeout(relayout, 150); // the reading position within the page stays where it was
  }).observe(main);
}
