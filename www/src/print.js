// Print preparation: every page drawn for the printout, with a print picture of its own where the screen's
// drawing is too coarse or not on paper, canvases kept as images while in print mode, and the end of a print.
import { hasFields } from './annotations.js';
import { b64 } from './base64.js';
import { AB, HB } from './bridge.js';
import { bandDistance } from './budget.js';
import { draw, failed } from './draw.js';
import { dpr, pagesEl } from './elements.js';
import { on } from './events.js';
import { allMeasured } from './measure.js';
import { toast } from './messages.js';
import { pageTone } from './page-colours.js';
import { SHEETS_IN_FLIGHT, encodePng, startPngEncoders } from './print-pictures.js';
import { headerBar } from './progress.js';
import { addSheetBytes, setSheetToken, view } from './state.js';
import { documentBytes } from './save.js';
import { pause } from './turns.js';

// From the preparation of a print until it has printed, released canvases become compressed images
// instead, so the printout keeps every sheet without holding every canvas.
let sheetUrls = [];
let preparing = 0; // print preparations under way
const converting = new Set(); // canvases on their way to becoming images
const sheetJobs = new Map(); // slot -> its print picture on its way to becoming an image
// The printout fills a sheet's width; a page drawn coarser than 150 dots per inch across a Letter sheet
// (the wider of the usual ones) gets a sharper picture of its own, which only the printout shows.
const PRINT_DPI = 150;
const SHEET_INCHES = 8.5;

// In print mode a canvas the budget let go stays until the print picture on its way, if any, takes its place.
function keepReleased(el, canvas) {
  if (view.sheetToken !== view.renderToken) return;
  const tok = view.renderToken;
  const sheetJob = sheetJobs.get(el);
  if (sheetJob) sheetJob.then(() => keepForPrint(el, canvas, tok));
  else keepForPrint(el, canvas, tok);
}
on('canvas-released', keepReleased);

// In print mode a released canvas gives way to the slot's print picture, or becomes an image itself.
function keepForPrint(el, canvas, tok) {
  const sheet = el.querySelector(':scope > .sheet');
  if (sheet || view.renderToken !== tok) {
    if (sheet && view.renderToken === tok) {
      el.replaceChildren(sheet); // the printout has its picture already; the screen gets a drawing when near
      delete el.dataset.done;
    }
    canvas.width = canvas.height = 0;
    return;
  }
  const job = encodePng(canvas)
    .then(async (blob) => {
      if (!blob || view.renderToken !== tok) return;
      const url = URL.createObjectURL(blob);
      sheetUrls.push(url);
      const img = new Image();
      img.alt = '';
      img.style.cssText = 'display:block;width:100%;height:100%';
      img.src = url;
      // The canvas stays until the image can take its place, so the sheet is never empty.
      await img.decode();
      if (view.renderToken !== tok) return;
      el.replaceChildren(img, ...el.querySelectorAll(':scope > .sheet'));
      canvas.width = canvas.height = 0;
    })
    .catch(() => {})
    .finally(() => converting.delete(job));
  converting.add(job);
}

const sheetReady = (el) => failed.has(el) || el.firstChild !== null;

// Draws every page of the layout in force, one at a time. A layout made meanwhile (zoom, Fit,
// resize, another document) starts the round again on its own slots; a page that fails to render
// counts as done, so the preparation always ends.
async function renderAll() {
  let announced = false;
  preparing++;
  const work = headerBar('Preparing pages for printing'); // until printing is handed over
  try {
    for (;;) {
      const tok = view.renderToken;
      setSheetToken(tok);
      const todo = view.slots.filter((el) => el.dataset.done !== String(tok));
      if (todo.length && !announced) {
        toast(`Preparing ${view.base.length} pages for printing…`);
        announced = true;
      }
      let done = 0;
      work.set(done, todo.length, 'pages'); // a new layout starts the count again on its own slots
      // A page's print picture comes before its screen drawing, so a canvas let go for the budget needs no
      // image of its own.
      const toDraw = new Set(todo);
      startPngEncoders();
      for (const el of view.slots) {
        if (view.renderToken !== tok) break;
        if (await needsSheet(el)) {
          while (sheetJobs.size >= SHEETS_IN_FLIGHT) await Promise.race(sheetJobs.values());
          if (view.renderToken === tok) await addSheet(el, tok);
        }
        // A layout made during the waits above has slots of its own, perhaps for another document whose pages
        // el's number does not name: the round starts again on them.
        if (view.renderToken !== tok) break;
        if (toDraw.has(el)) {
          await draw(el);
          await Promise.all(converting); // holds canvas memory to the budget while drawing everything
          work.set(++done, todo.length, 'pages');
          if (view.renderToken !== tok) break;
        }
        // What the library keeps of the page for drawing it goes: a long document would hold it for
        // every page. A page drawn again later is read again.
        view.base[el.dataset.n - 1].p.cleanup();
      }
      // Conversions to images and print pictures are the page's own promises and are awaited; drawings the
      // visibility observer started hold none, so the slots are looked at every 50 ms until they all hold
      // their picture.
      while (view.renderToken === tok) {
        if (converting.size || sheetJobs.size) await Promise.all([...converting, ...sheetJobs.values()]);
        else if (!view.slots.every(sheetReady)) await pause(50);
        else return;
      }
    }
  } finally {
    preparing--;
    work.end();
  }
}

// Page units are points: the scale that gives the printed page PRINT_DPI across the sheet it fills.
function sheetScale(el) {
  const { w } = view.base[el.dataset.n - 1];
  return (PRINT_DPI * Math.max(w / 72, SHEET_INCHES)) / w;
}

// A page shown in another tone than Paper always gets a print picture of its own: a printout is on paper. So
// does a page with form fields: its screen drawing leaves them to the fields' layer, and the printout shows
// them with the values filled in.
const needsSheet = async (el) =>
  !failed.has(el) &&
  !el.querySelector(':scope > .sheet') &&
  !sheetJobs.has(el) &&
  (sheetScale(el) > view.scale * dpr() || pageTone() !== 'paper' || (await hasFields(view.base[el.dataset.n - 1].p)));

// Draws slot el's page at print resolution; the compressed image made of it joins the slot for the
// printout (sheetJobs holds it until then). Only the image stays: the preparation's memory does not grow
// with the zoom.
async function addSheet(el, tok) {
  const page = view.base[el.dataset.n - 1].p;
  const viewport = page.getViewport({ scale: sheetScale(el) });
  const canvas = document.createElement('canvas');
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  let drawnNow = true;
  try {
    // Its pixels are read back once, to be encoded: a canvas kept in memory draws it faster.
    await page.render({
      canvasContext: canvas.getContext('2d', { willReadFrequently: true }),
      viewport,
      annotationMode: pdfjsLib.AnnotationMode.ENABLE_STORAGE, // form fields with the values filled in
    }).promise;
  } catch {
    drawnNow = false; // a page that cannot be drawn again prints as the screen shows it
  }
  if (drawnNow && view.renderToken === tok) {
    const job = encodePng(canvas) // takes the pixels at once, so the canvas can go below
      .then((blob) => blob && view.renderToken === tok && showSheet(el, blob))
      .catch(() => {})
      .finally(() => sheetJobs.delete(el));
    sheetJobs.set(el, job);
  }
  canvas.width = canvas.height = 0;
}

// Adds the print picture blob to slot el; resolves once the image has loaded. The image keeps what it
// loaded, so its address goes at once, and with it the copy that the web view's network side holds.
function showSheet(el, blob) {
  const img = new Image();
  img.className = 'sheet';
  img.alt = '';
  const url = URL.createObjectURL(blob);
  const loaded = new Promise((resolve) => {
    img.onload = img.onerror = resolve;
  }).finally(() => URL.revokeObjectURL(url));
  img.src = url;
  el.append(img);
  addSheetBytes(blob.size);
  return loaded;
}

// A print has ended, printed or cancelled: the host has answered print_page (or the web view's print function
// has returned in its place), or the web view said so with afterprint, which WebKitGTK does not send for a
// cancelled dialog. The page leaves print mode and keeps to its canvas budget again. The sheets kept as
// images go; those near the view are drawn again.
export async function endPrint() {
  if (preparing || !view.sheetToken) return;
  setSheetToken(0);
  await Promise.all(converting); // images under way still take their slots, and go below
  if (view.sheetToken) return; // a new preparation keeps them
  for (const url of sheetUrls) URL.revokeObjectURL(url);
  sheetUrls = [];
  addSheetBytes(0);
  letImagesGo();
  for (const el of view.slots) {
    if (!el.firstChild || el.firstChild.tagName !== 'IMG') continue;
    el.replaceChildren();
    delete el.dataset.done;
    if (bandDistance(el) === 0) draw(el);
  }
  for (const sheet of pagesEl.querySelectorAll('.page > .sheet')) sheet.remove(); // those behind a canvas
}

// The pictures of the images in the slots go now: an image taken out of the page keeps its picture in the web
// view's image cache until it is collected, which after a print of 2,415 pages held some 600 MB.
function letImagesGo() {
  for (const img of pagesEl.querySelectorAll('.page > img')) img.removeAttribute('src');
}

// A new layout: the print pictures and images of the old one go.
function dropSheets() {
  letImagesGo();
  for (const url of sheetUrls) URL.revokeObjectURL(url);
  sheetUrls = [];
  addSheetBytes(0);
}
on('new-layout', dropSheets);

export async function print() {
  if (!view.doc) return;
  await allMeasured(); // the printout has every page at its own size
  if (AB) {
    AB.print(b64((await documentBytes()).bytes), view.fileName);
    return;
  }
  if (HB) {
    await renderAll();
    // The host answers once the print has ended, printed or cancelled; the desktop web views' own print
    // function returns only then too.
    try {
      await HB.invoke('print_page', {});
    } catch {
      window.print();
    }
    endPrint();
    return;
  }
  if (window.self !== window.top) {
    toast('Printing is blocked inside this preview. Tap Save, then print the saved file from your PDF app.');
    return;
  }
  await renderAll();
  window.print(); // a browser tells the print's end with afterprint
}
