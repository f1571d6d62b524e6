// The viewer's shared state: one object, view, that every part reads. Only the functions below change it
// (view itself cannot be written to); each part keeps what only it uses to itself.
import { DEFAULT_NAME } from './file-names.js';

const state = {
  doc: null, // the open document (pdf.js document proxy), or null before the first one
  bytes: null, // its bytes exactly as read; what Save and Print hand on
  fileName: DEFAULT_NAME, // the open document's file name, as the header and the title show it
  base: [], // per page: {w, h} at scale 1 and p, the page proxy (null until measured)
  scale: 1, // CSS pixels per page unit in the current layout
  fitMode: true, // the layout fits the main area's width (Fit); false after a zoom to a fixed scale
  auto: true, // in fit mode, the scale is capped near 100 % (a document's first layout) or not (Fit)
  slots: [], // per page: its slot, the element the page's drawing goes in, in the current layout
  cur: 1, // the page being read, as the page field shows it
  renderToken: 0, // the current layout's number: drawings for an older layout are dropped
  lock: 0, // the page a jump is settling on (0: none), while the scroll tracking waits
  // Where the latest jump or scroll to a place is headed: page n, fraction f; smooth when it goes there smoothly.
  aim: { n: 1, f: 0, smooth: false },
  loads: 0, // the latest load's number: a load whose number is no longer the latest stops at its next step
  // The layout being prepared for printing or printed (its renderToken), 0 outside print mode.
  sheetToken: 0,
  sheetBytes: 0, // the compressed print pictures of the current layout
};

// state as the other parts see it: each field read through, none written.
export const view = Object.freeze(
  Object.defineProperties(
    {},
    Object.fromEntries(Object.keys(state).map((k) => [k, { get: () => state[k], enumerable: true }])),
  ),
);

// A document is shown: it, its bytes, its name and its pages' sizes.
export function showDocument(d, data, name, pages) {
  state.doc = d;
  state.bytes = data;
  state.fileName = name;
  state.base = pages;
}
export function renameDocument(name) {
  state.fileName = name;
}
// Page n's size and handle, once measured.
export function setPageSize(n, w, h, p) {
  Object.assign(state.base[n - 1], { w, h, p });
}
// Fit mode, capped near 100 % or not; fitScaleFound gives the scale it finds.
export function fitWidth(capped) {
  state.fitMode = true;
  state.auto = capped;
}
export function fitScaleFound(s) {
  state.scale = s;
}
// A fixed scale, out of fit mode.
export function setScale(s) {
  state.fitMode = false;
  state.auto = false;
  state.scale = s;
}
// A new layout's number: drawings for the layout before it are dropped from now on.
export function newLayout() {
  return ++state.renderToken;
}
export function setSlots(list) {
  state.slots = list;
}
export function setCurrentPage(n) {
  state.cur = n;
}
export function setLock(n) {
  state.lock = n;
}
export function setAim(to) {
  state.aim = to;
}
// A new load's number; the loads before it stop.
export function newLoad() {
  return ++state.loads;
}
export function setSheetToken(t) {
  state.sheetToken = t;
}
export function addSheetBytes(n) {
  state.sheetBytes = n ? state.sheetBytes + n : 0; // 0: none kept
}
