// Drawing the slots: the visibility observer that starts a slot's drawing when it comes within the band, the
// view's drawings before the rest, the column held back until the first drawing, and the canvas a page is
// drawn on. A slot that shows its drawing is told as 'drawn'.
import { BAND, bandDistance, drawn, trimCanvases } from './budget.js';
import { dpr, main, pagesEl } from './elements.js';
import { emit } from './events.js';
import { pictureOperators, toneCanvas } from './page-colours.js';
import { pageOf } from './pages.js';
import { view } from './state.js';
import { nextFrame } from './turns.js';

export const failed = new WeakSet(); // slots whose render failed in their layout
export const io = new IntersectionObserver(onVisible, { root: main, rootMargin: `${BAND}px 0px`, threshold: 0 });

// Resolves at the visibility observer's next report: the view's first drawings have started then.
const reported = [];
export const nextReport = () => new Promise((resolve) => reported.push(resolve));

// A new document's column shows with its first drawing instead of as empty slots first: without a graphics
// card the view is painted in software, each slot's shadow blurred anew at every paint, and painting the
// empty column held the first drawing up by one such paint. A first drawing that takes longer than
// COLUMN_WAIT ms shows the empty slots meanwhile. The column keeps its layout and scroll position while held.
// The slots get their shadows a frame after the column shows: blurring them made that first frame, the one
// that shows the page, some 20 ms later.
const COLUMN_WAIT = 250;
let columnTimer = 0;
export function holdColumn(held) {
  clearTimeout(columnTimer);
  columnTimer = 0;
  if (!held && pagesEl.classList.contains('held')) {
    pagesEl.classList.add('bare');
    nextFrame().then(() => pagesEl.classList.remove('bare'));
  }
  pagesEl.classList.toggle('held', held);
}
// Counted from the start of the view's first drawing: laying out a long column comes before it.
function waitForColumn() {
  if (!columnTimer && pagesEl.classList.contains('held')) columnTimer = setTimeout(holdColumn, COLUMN_WAIT, false);
}

function onVisible(entries) {
  for (const e of entries) if (e.isIntersecting) draw(e.target);
  for (const resolve of reported.splice(0)) resolve();
}

// Slots in the view are drawn before the rest of the band: the library draws pages side by side on the
// page's one thread, so a band slot's drawing waits until the view's drawings under way have ended and a
// frame has shown them, and the pages being read show sooner.
export const viewDraws = new Set();
export const inView = (el) =>
  el.offsetTop < main.scrollTop + main.clientHeight && el.offsetTop + el.offsetHeight > main.scrollTop;
export const viewShown = () => Promise.allSettled(viewDraws).then(nextFrame);

export function draw(el) {
  const tok = view.renderToken;
  if (el.dataset.done === String(tok) || el.parentNode !== pagesEl) return Promise.resolve();
  el.dataset.done = tok;
  if (!inView(el) && viewDraws.size) return viewShown().then(() => drawIfNear(el, tok));
  waitForColumn();
  const job = drawSlot(el, tok);
  viewDraws.add(job);
  job
    .catch(() => {})
    .finally(() => {
      viewDraws.delete(job);
      holdColumn(false);
    });
  return job;
}

// A band slot whose turn comes after the view has moved on is passed over and drawn when it comes near again
// (the observer reports it then): a jump or a fast scroll went past dozens of pages, each drawn after the view
// had left it and let go again, which filled the memory with what drawing them took. A printout draws them all.
function drawIfNear(el, tok) {
  if (bandDistance(el) === 0 || view.sheetToken === tok) return drawSlot(el, tok);
  if (el.dataset.done === String(tok)) delete el.dataset.done;
  return undefined;
}

async function drawSlot(el, tok) {
  const canvas = document.createElement('canvas');
  try {
    const page = view.base[el.dataset.n - 1].p ?? (await pageOf(Number(el.dataset.n)));
    if (view.renderToken !== tok) return; // the layout it was for has gone
    const viewport = page.getViewport({ scale: view.scale * dpr() });
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    // A canvas kept in memory: the web view draws it like a picture at each scroll, where a canvas on
    // the graphics card is drawn again at every frame and, without one, holds scrolling up.
    const images = pictureOperators(page);
    // Form fields are left to the annotation layer (annotations.js), which shows them as inputs.
    await page.render({
      canvasContext: canvas.getContext('2d', { willReadFrequently: true }),
      viewport,
      annotationMode: pdfjsLib.AnnotationMode.ENABLE_FORMS,
    }).promise;
    if (view.renderToken === tok) await toneCanvas(canvas, images, viewport);
  } catch {
    canvas.width = canvas.height = 0;
    if (view.renderToken === tok) failed.add(el);
    return;
  }
  if (view.renderToken !== tok) {
    canvas.width = canvas.height = 0;
    return;
  }
  el.replaceChildren(canvas, ...el.querySelectorAll(':scope > .sheet'));
  drawn.add(el);
  trimCanvases();
  // The text layer and the links come after the frame that shows the picture: laying them out would hold
  // that frame up.
  nextFrame().then(() => {
    if (el.firstChild !== canvas || !drawn.has(el)) return;
    emit('drawn', el, canvas);
  });
}
