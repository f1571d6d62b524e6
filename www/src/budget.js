// The canvas budget: which slots hold a drawn canvas, what they hold in all, and which canvases go when the
// total passes the budget (the farthest from the view first). Other parts that hold memory for a slot say
// how much (countWithSlot); a canvas let go is told as 'canvas-released'.
import { budgetFor, toRelease } from './budget-rules.js';
import { dpr, main } from './elements.js';
import { emit, on } from './events.js';
import { view } from './state.js';

export const drawn = new Set(); // slots of the current layout that hold a canvas

// The budget for this screen (see budgetFor).
const canvasBudget = () => budgetFor(screen.width, screen.height, dpr());

// Slots that come within this many pixels above or below the main area's view are drawn.
export const BAND = 600;

// What else a drawn slot holds for its drawing, each part saying how much (the text layer).
const slotParts = [];
export function countWithSlot(bytesOf) {
  slotParts.push(bytesOf);
}
// A drawn slot's memory: its canvas and what the other parts hold for it.
const canvasBytes = (el) =>
  slotParts.reduce((sum, bytesOf) => sum + bytesOf(el), el.firstChild.width * el.firstChild.height * 4);

// How far a slot lies outside the drawing band around the view (0 when inside it).
export function bandDistance(el) {
  const top = main.scrollTop - BAND;
  const bottom = main.scrollTop + main.clientHeight + BAND;
  return Math.max(0, top - (el.offsetTop + el.offsetHeight), el.offsetTop - bottom);
}

// Lets the farthest canvases go while the drawn slots hold more than the budget. While printing, the print
// pictures made count against it too.
export function trimCanvases() {
  const slots = [...drawn].map((el) => ({ item: el, distance: bandDistance(el), bytes: canvasBytes(el) }));
  let total = view.sheetToken === view.renderToken ? view.sheetBytes : 0;
  for (const { bytes } of slots) total += bytes;
  for (const el of toRelease(slots, total, canvasBudget())) releaseCanvas(el);
}

function releaseCanvas(el) {
  const canvas = el.firstChild;
  drawn.delete(el);
  emit('canvas-released', el, canvas); // in print mode the printout keeps a picture of it
  if (view.sheetToken === view.renderToken) return;
  el.replaceChildren();
  canvas.width = canvas.height = 0;
  delete el.dataset.done; // drawn again when it comes back near
  // What the library keeps for drawing the page goes with its canvas; it is read again when drawn again.
  view.base[el.dataset.n - 1].p?.cleanup();
}

// A new layout: the old canvases' memory goes back now rather than at the next collection.
function dropCanvases() {
  for (const el of drawn) el.firstChild.width = el.firstChild.height = 0;
  drawn.clear();
}
on('new-layout', dropCanvases);
