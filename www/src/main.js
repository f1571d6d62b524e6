// ---- viewer state ---------------------------------------------------------------------------
// The state every part of the viewer reads. Only the functions below change it.
let doc = null; // the open document (pdf.js document proxy), or null before the first one
let bytes = null; // its bytes exactly as read; what Save and Print hand on
const DEFAULT_NAME = 'document.pdf'; // the file name of a document that comes without one
let fileName = DEFAULT_NAME; // the open document's file name, as the header and the title show it
let base = []; // per page: {w, h} at scale 1 and p, the page proxy (null until measured)
let scale = 1; // CSS pixels per page unit in the current layout
let fitMode = true; // the layout fits the main area's width (Fit); false after a zoom to a fixed scale
let auto = true; // in fit mode, the scale is capped near 100 % (a document's first layout) or not (Fit)
let slots = []; // per page: its slot, the element the page's drawing goes in, in the current layout
let cur = 1; // the page being read, as the page field shows it
let renderToken = 0; // the current layout's number: drawings for an older layout are dropped
let lock = 0; // the page a jump is settling on (0: none), while the scroll tracking waits
// Where the latest jump or scroll to a place is headed: page n, fraction f; smooth when it goes there smoothly.
let aim = { n: 1, f: 0, smooth: false };
let loads = 0; // the latest load's number: a load whose number is no longer the latest stops at its next step
// The layout being prepared for printing or printed (its renderToken), 0 outside print mode.
let sheetToken = 0;

// A document is shown: it, its bytes, its name and its pages' sizes.
function showDocument(d, data, name, pages) {
  doc = d;
  bytes = data;
  fileName = name;
  base = pages;
}
function renameDocument(name) {
  fileName = name;
}
// Page n's size and handle, once measured.
function setPageSize(n, w, h, p) {
  Object.assign(base[n - 1], { w, h, p });
}
// Fit mode, capped near 100 % or not; fitScaleFound gives the scale it finds.
function fitWidth(capped) {
  fitMode = true;
  auto = capped;
}
function fitScaleFound(s) {
  scale = s;
}
// A fixed scale, out of fit mode.
function setScale(s) {
  fitMode = false;
  auto = false;
  scale = s;
}
// A new layout's number: drawings for the layout before it are dropped from now on.
function newLayout() {
  return ++renderToken;
}
function setSlots(list) {
  slots = list;
}
function setCurrentPage(n) {
  cur = n;
}
function setLock(n) {
  lock = n;
}
function setAim(to) {
  aim = to;
}
// A new load's number; the loads before it stop.
function newLoad() {
  return ++loads;
}
function setSheetToken(t) {
  sheetToken = t;
}
function addSheetBytes(n) {
  sheetBytes = n ? sheetBytes + n : 0; // 0: none kept
}

// ---- events ---------------------------------------------------------------------------------
// What one part of the viewer tells the parts that react to it. Listeners run in the order they were added.
//   'settled': a jump has settled. 'new-layout': the slots are about to be made again.
//   'drawn' (slot, canvas): a slot shows its new drawing. 'canvas-released' (slot, canvas): the budget let a
//   slot's canvas go. 'text-layer' (layer): a slot's text layer is complete. 'password' (file): a file to
//   open again with the password it now carries.
const listeners = new Map();
function on(name, listener) {
  if (!listeners.has(name)) listeners.set(name, []);
  listeners.get(name).push(listener);
}
function emit(name, ...args) {
  for (const listener of listeners.get(name) ?? []) listener(...args);
}

let depth = 0; // drags over the window under way: the enter and leave events of nested elements
let dl = null; // an embedding preview host's downloads service, when it offers one

// Timers, each with a single holder.
let lockTimer = 0;
let rt = 0;
let toastTimer = 0;

// The main area as the latest fit layout measured it: its outer size and its client width.
let fitBox = { w: 0, h: 0, cw: 0 };

// A drop can reach the page twice, as the drop event's files and as the host's drop-files paths, in
// either order: the half that comes first opens it, and the other half of that drop is passed over.
let dropTaken = null; // 'event' or 'paths': the half of the latest drop that was acted on
const failed = new WeakSet(); // slots whose render failed in their layout
const drawn = new Set(); // slots of the current layout that hold a canvas

// Canvas memory: keep drawn canvases until their pixels pass a few screens' worth, then let the farthest go.
// A fixed 256 MiB held some 30 pages at 150 % on any screen, and the web view keeps what it once took. The
// floor still holds the last half dozen pages read on a small screen, so going back to them shows them drawn.
// While printing, the print pictures made count against it too.
const BUDGET_SCREENS = 4;
const BUDGET_FLOOR = 64 * 2 ** 20;
const canvasBudget = () => Math.max(BUDGET_FLOOR, BUDGET_SCREENS * screen.width * screen.height * dpr() ** 2 * 4);
// From the preparation of a print until it has printed, released canvases become compressed images
// instead, so the printout keeps every sheet without holding every canvas.
let sheetUrls = [];
let preparing = 0; // print preparations under way
const converting = new Set(); // canvases on their way to becoming images
const sheetJobs = new Map(); // slot -> its print picture on its way to becoming an image
let sheetBytes = 0; // the compressed print pictures of the current layout
// The printout fills a sheet's width; a page drawn coarser than 150 dots per inch across a Letter sheet
// (the wider of the usual ones) gets a sharper picture of its own, which only the printout shows.
const PRINT_DPI = 150;
const SHEET_INCHES = 8.5;

// Slots that come within this many pixels above or below the main area's view are drawn.
const BAND = 600;
// The reading line lies this many pixels below the top of the main area: a jump puts a page's top on it,
// and the reading position is where it crosses a page.
const READING_LINE = 12;

const MSG_ENGINE = 'The PDF engine could not load. Check your connection and reload.';
const MSG_NOT_PDF = 'That file is not a PDF.';
const MSG_LOCKED = 'This PDF is password protected.';
const MSG_OPEN = 'Could not open this PDF.';
const MSG_WAITING = 'Waiting for a complete file…';

const $ = (id) => document.getElementById(id);
// A call into an object the page did not make, as a promise: one that throws, or gives no promise,
// still settles, so the page's own start-up goes on.
const promised = (call) => new Promise((resolve) => resolve(call()));
const isPdfName = (name) => /\.pdf$/i.test(String(name)); // a path ends as its file name does
const main = $('main');
const pagesEl = $('pages');
const drop = $('drop');
const fi = $('fi');
const io = new IntersectionObserver(onVisible, { root: main, rootMargin: `${BAND}px 0px`, threshold: 0 });
const steps = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];

function dpr() {
  return Math.min(3, window.devicePixelRatio || 1);
}

function toast(m) {
  const t = $('toast');
  t.textContent = m;
  t.classList.add('on');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => t.classList.remove('on'), 4000);
}

function showErr(m) {
  $('err').textContent = m;
  // With a document open the drop zone stays hidden behind the pages, so the message is said where it is seen.
  if (doc) toast(m);
  else drop.classList.remove('hide');
}

// pdf.js runs its worker code in the page (the second script of the head); the address is only
// its name and is never fetched.
if (window.pdfjsLib) {
  pdfjsLib.GlobalWorkerOptions.workerSrc = new URL('pdf.worker.min.js', location.href).href;
}

// ---- progress of long work -------------------------------------------------------------------
// Work that runs longer than a moment shows its progress on a bar; quick work shows nothing, so small
// files look as they always did. A bar follows several pieces of work and shows the newest that is due;
// it joins the page the first time it is shown. The header's bar serves loads and print preparations;
// another bar (a search's, in the find bar) gets the same behaviour from progressBar(its id, its place).
const PROGRESS_DELAY = 300;
const PROGRESS_ATTRS = ['aria-valuemin', 'aria-valuenow', 'aria-valuemax', 'aria-valuetext'];
// Made when a bar first shows an amount: setting a number format up takes the engine some 17 ms, which
// at start-up held the first page up.
let amountFormat = null;
const amount = (x) => (amountFormat ??= new Intl.NumberFormat('en', { maximumFractionDigits: 1 })).format(x);
const amountText = (done, total, unit) =>
  unit === 'bytes'
    ? `${amount(done / 2 ** 20)} of ${amount(total / 2 ** 20)} MB`
    : `${amount(done)} of ${amount(total)} ${unit}`;

// Returns track(label, replaces) for the bar with this id, which place(el) puts into the page: it starts
// a piece of work named label and returns it, with set(done, total, unit) (a total of 0: not known) and
// end(). Work that takes over from replaces ends it, and keeps the bar up when replaces was shown.
function progressBar(id, place) {
  const works = []; // under way, oldest first
  let el = null;
  let fill = null;
  function show() {
    const w = works.findLast((x) => x.due);
    if (!w) {
      if (el) el.classList.add('hide');
      return;
    }
    if (!el) {
      el = document.createElement('div');
      el.id = id;
      el.className = 'progress';
      el.setAttribute('role', 'progressbar');
      fill = el.appendChild(document.createElement('div'));
      place(el);
    }
    el.classList.remove('hide');
    el.setAttribute('aria-label', w.label);
    el.classList.toggle('busy', !w.total);
    if (!w.total) {
      for (const a of PROGRESS_ATTRS) el.removeAttribute(a);
      fill.style.width = '';
      return;
    }
    el.setAttribute('aria-valuemin', 0);
    el.setAttribute('aria-valuenow', w.done);
    el.setAttribute('aria-valuemax', w.total);
    el.setAttribute('aria-valuetext', amountText(w.done, w.total, w.unit));
    fill.style.width = `${Math.min(100, (100 * w.done) / w.total)}%`;
  }
  return function track(label, replaces = null) {
    const w = { label, done: 0, total: 0, unit: '', due: false, timer: 0 };
    const work = {
      get shown() {
        return w.due;
      },
      set(done, total, unit = '') {
        Object.assign(w, { done, total, unit });
        if (w.due) show();
      },
      end() {
        clearTimeout(w.timer);
        const i = works.indexOf(w);
        if (i < 0) return;
        works.splice(i, 1);
        if (w.due) show();
        w.due = false; // no longer shown: work that takes over from it waits its own moment
      },
    };
    works.push(w);
    if (replaces && replaces.shown) {
      w.due = true;
      show();
    } else {
      w.timer = setTimeout(() => {
        w.due = true;
        show();
      }, PROGRESS_DELAY);
    }
    if (replaces) replaces.end();
    return work;
  };
}

const headerBar = progressBar('progress', (el) => document.querySelector('header').after(el));

// A search shows its pages searched of the page count on the find bar's own bar until it ends, whichever
// way (see Find); a newer search takes the bar over.
const searchBar = progressBar('findprogress', (el) => findBar.append(el));
let searchWork = null;
function search() {
  const work = searchBar('Searching the document', searchWork);
  searchWork = work;
  return searchDocument(work).finally(() => work.end());
}

// The bar's work of the latest load. Each source of a document starts its load here, which also takes
// the load's number (the latest wins); a newer load takes the bar over.
let loadWork = null;
function startLoad(name) {
  loadWork = headerBar(`Opening ${name}`, loadWork);
  return newLoad();
}
function loadProgress(ticket, done, total, unit) {
  if (ticket === loads && loadWork) loadWork.set(done, total, unit);
}
function endLoad(ticket) {
  if (ticket !== loads || !loadWork) return;
  loadWork.end();
  loadWork = null;
}

// ---- loading --------------------------------------------------------------------------------

// A load keeps its work on the progress bar until it ends, whichever way.
function load(file, ticket = startLoad(file.name)) {
  return openDocument(file, ticket).finally(() => endLoad(ticket));
}
on('password', (file) => load(file));

async function openDocument(file, ticket) {
  if (ticket !== loads) return;
  if (!window.pdfjsLib) {
    showErr(MSG_ENGINE);
    return;
  }
  $('err').textContent = '';
  if (file.password === undefined) dropPassword(); // another file: the prompt goes
  let nd = null;
  let copy = null;
  try {
    const buffer = await file.arrayBuffer();
    if (ticket !== loads) return;
    loadProgress(ticket, 0, 0); // opening: how long it takes is not known
    const data = new Uint8Array(buffer);
    copy = await copyOfBytes(data, ticket); // pdf.js takes over data
    if (ticket !== loads) return;
    nd = await pdfjsLib.getDocument(documentSource(data, file.password)).promise;
    loadProgress(ticket, 0, nd.numPages, 'pages');
    // Page 1 is measured before the open document is touched, so a document without pages leaves it as it was.
    const first = await nd.getPage(1);
    if (ticket !== loads) {
      nd.destroy();
      return;
    }
    loadProgress(ticket, 1, nd.numPages, 'pages');
    const old = doc;
    showDocument(nd, copy, file.name, unmeasured(first, nd.numPages));
    if (old) old.destroy();
    forgetOutline(); // its entries lead into the old document
    const fname = $('fname');
    fname.textContent = fileName;
    fname.title = fileName;
    drop.classList.add('hide');
    fitWidth(true);
    documentShown();
    followShown(file);
    holdColumn(true);
    layout(1);
    for (const id of ['pg', 'zout', 'zl', 'zin', 'fit', 'save', 'print']) $(id).disabled = false;
    if (!textField(document.activeElement)) focusPages();
    forgetText();
    findNewDocument();
    // The outline asks the library where each entry leads, in one long run that would hold the first drawing up.
    if (
      !(await measureRest(nd, (i, count) => loadProgress(ticket, i, count, 'pages')).finally(() => {
        showOutline(nd);
      }))
    )
      return;
    document.title = `${fileName} · Ovelo`;
  } catch (e) {
    if (nd && nd !== doc) nd.destroy();
    if (ticket !== loads) return;
    loadFailed(e, { name: file.name, kept: copy, path: file.path }, file.password !== undefined);
  }
}

// What the library opens a document from. Fonts are never compiled to script: a crafted font must not run
// code in the page. CMaps and standard font data are addressed relative to the page, fetched only when a
// document needs them.
const documentSource = (data, password) => ({
  data,
  password,
  isEvalSupported: false,
  cMapUrl: 'cmaps/',
  cMapPacked: true,
  standardFontDataUrl: 'standard_fonts/',
});

// The document's bytes, copied a piece at a time, each piece in a turn of its own: copying a large file
// at once held the page up (0.8 s a GiB here), so the window froze and the bar never showed while it opened.
const COPY_PIECE = 64 * 2 ** 20;
async function copyOfBytes(data, ticket) {
  if (data.length <= COPY_PIECE) return data.slice();
  const copy = new Uint8Array(data.length);
  for (let at = 0; at < data.length && ticket === loads; at += COPY_PIECE) {
    copy.set(data.subarray(at, at + COPY_PIECE), at);
    await nextTurn();
  }
  return copy;
}

// ---- measuring pages --------------------------------------------------------------------------

// The pages' sizes as known before they are measured: every page takes page 1's size until measured.
function unmeasured(first, count) {
  const { width: w, height: h } = first.getViewport({ scale: 1 });
  takeResized();
  return Array.from({ length: count }, (_, i) => ({ w, h, p: i ? null : first }));
}

let measuring = null; // the measuring of the open document's pages while it runs
let resized = false; // a page measured since the slots last took their sizes is not page 1's size
// Whether a page measured since the last call is not page 1's size; the slots then take the sizes.
function takeResized() {
  const was = resized;
  resized = false;
  return was;
}

function measured(n, p) {
  const b = base[n - 1];
  const { width: w, height: h } = p.getViewport({ scale: 1 });
  if (w !== b.w || h !== b.h) resized = true;
  setPageSize(n, w, h, p);
}

// Page n's handle; a page not yet measured is fetched and measured now, ahead of its turn.
async function pageOf(n) {
  const known = base;
  if (known[n - 1].p) return known[n - 1].p;
  const p = await doc.getPage(n);
  if (known === base && !known[n - 1].p) measured(n, p);
  return p;
}

const MEASURE_SLICE = 32; // pages measured between two turns of the event loop

// Measures pages 2 on after the first layout, in page order, while the first pages are drawn: it starts once
// the view's first drawings have begun and gives the event loop a turn after each slice, so the drawings and
// the frames that show them go on in between. While the view's drawings run, a slice is one page: measuring
// shares the page's one thread with the library's drawing, and whole slices held the first page up. The
// slots take the measured sizes as they come, the page being read staying where it is; once all are
// measured the column is the layout of the measured pages.
// Resolves with false when another document replaced d meanwhile; rejects when a page cannot be fetched.
function measureRest(d, onPage) {
  const run = (async () => {
    await Promise.race([nextReport(), pause(100)]);
    for (let i = 2; i <= d.numPages; i++) {
      if (doc !== d) return false;
      if (!base[i - 1].p) {
        const p = await d.getPage(i);
        if (doc !== d) return false;
        measured(i, p);
      }
      onPage(i, d.numPages);
      if (i % MEASURE_SLICE === 0) {
        fitSlots();
        await nextTurn();
      } else if (viewDraws.size) {
        await nextTurn();
      }
    }
    if (doc !== d) return false;
    // The main area's width as the fit layout found it: a scroll bar that came since is the resize handler's.
    if (fitMode && fitScale(auto, fitBox.cw) !== scale) relayout();
    else fitSlots();
    return true;
  })();
  measuring = run;
  run
    .catch(() => {})
    .finally(() => {
      if (measuring === run) measuring = null;
    });
  return run;
}

// Waits for the measuring of the document shown, and of any document that replaces it meanwhile.
async function allMeasured() {
  while (measuring) await measuring.catch(() => {});
}

// Resolves at the visibility observer's next report: the view's first drawings have started then.
const reported = [];
const nextReport = () => new Promise((resolve) => reported.push(resolve));

// Where the view is headed, kept through a change of the slots' sizes: the aim of a jump still settling,
// else the reading line's place on the current page.
function heading() {
  return lock ? aim : { n: cur, f: readingFrac(cur) };
}

// Gives the slots the sizes of the pages measured since the last call.
function fitSlots() {
  if (!takeResized()) return;
  const to = heading();
  slots.forEach((el, i) => sizeSlot(el, base[i]));
  // A smooth jump still settling goes on smoothly to where its place now is.
  if (to.smooth) settleOn(to.n, false);
  scrollToFrac(to.n, to.f, to.smooth ? 'smooth' : 'instant');
}

// Lays the column out again where the fit scale may have changed (pages measured since, the window's size),
// keeping where the view is headed within its page.
function relayout() {
  takeResized();
  const to = heading();
  layout(to.n);
  scrollToFrac(to.n, to.f, 'instant');
}

// A file made of bytes the page already holds. A web File would copy them out of the page's process
// and back again when read, which for a large document costs two more copies of it.
const bytesFile = (buffer, name, type = '') => ({ name, type, arrayBuffer: async () => buffer });

// The file name a path ends in; a path is shown by that name.
const pathName = (p) => String(p).split(/[/\\]/).pop() || DEFAULT_NAME;

async function openPath(p) {
  const name = pathName(p);
  const ticket = startLoad(name);
  let data;
  try {
    // A bridge that answers in pieces tells how many bytes have come; another shows the bar without an amount.
    data = await HB.invoke(
      'read_pdf',
      { path: p },
      {
        progress: (received, total) => loadProgress(ticket, received, total, 'bytes'),
      },
    );
  } catch {
    if (ticket === loads) showErr(MSG_OPEN);
    endLoad(ticket);
    return;
  }
  load({ ...bytesFile(data, name, 'application/pdf'), path: p }, ticket);
}

// ---- following the file on disk -------------------------------------------------------------
// A document read from a path is followed: the host watches the file and tells the page (file-changed)
// once it has been quiet after a change. The page reads it again and swaps the document in place: the old
// pages stay on screen, under a copy of what the view shows, until the new ones are drawn at the same scale
// and reading position. A file that is not complete yet keeps the old document and waits for the next change.
let followed = null; // {path, password} of the document shown, when it came from a path
let reloading = false; // a reload is under way
let reloadAgain = false; // the file changed again meanwhile

// The document just shown came from file: the host follows its path, or stops following the one before.
function followShown(file) {
  const before = followed;
  followed = typeof file.path === 'string' ? { path: file.path, password: file.password } : null;
  if (!HB || !(followed || before)) return;
  const call = followed
    ? () => HB.invoke('follow_file', { path: followed.path })
    : () => HB.invoke('unfollow_file', {});
  promised(call).catch(() => {});
}

async function fileChanged(payload) {
  if (!followed || !payload) return;
  if (typeof payload.from === 'string') {
    if (payload.from === followed.path && typeof payload.path === 'string') followRenamed(payload.path);
    return;
  }
  if (payload.path !== followed.path) return;
  if (reloading) {
    reloadAgain = true;
    return;
  }
  reloading = true;
  try {
    do {
      reloadAgain = false;
      await reloadFollowed(followed);
    } while (reloadAgain && followed);
  } finally {
    reloading = false;
  }
}

// The followed file was renamed: it is followed there, and its name shows where the name changed (a move
// to another folder under the same name changes nothing on screen).
function followRenamed(path) {
  followed.path = path;
  const name = pathName(path);
  if (name === fileName) return;
  renameDocument(name);
  const fname = $('fname');
  fname.textContent = fileName;
  fname.title = fileName;
  document.title = `${fileName} · Ovelo`;
}

// A writer puts the end-of-file marker last: bytes without it near their end are a file still being written.
const PDF_END = '%%EOF';
function looksComplete(data) {
  const tail = data.subarray(Math.max(0, data.length - 1024));
  return new TextDecoder('latin1').decode(tail).includes(PDF_END);
}

// Reads the followed file again and shows it in place of the document shown, which stays until then.
async function reloadFollowed(from) {
  const ticket = loads;
  const shown = doc;
  const current = () => ticket === loads && doc === shown && followed === from;
  let nd = null;
  try {
    const data = new Uint8Array(await HB.invoke('read_pdf', { path: from.path }));
    if (!current()) return;
    if (!looksComplete(data)) throw new Error('incomplete');
    const copy = await copyOfBytes(data, ticket); // pdf.js takes over data
    nd = await pdfjsLib.getDocument(documentSource(data, from.password)).promise;
    const pages = await measuredPages(nd, current);
    if (!pages || !current()) {
      nd.destroy();
      return;
    }
    await swapDocument(nd, copy, pages);
  } catch {
    if (nd && nd !== doc) nd.destroy();
    if (current()) toast(MSG_WAITING);
  }
}

// Every page of d measured, a slice at a time, or null once still() no longer holds.
async function measuredPages(d, still) {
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

// The new document takes the old one's place at the same scale, page and place in it (the last page when
// the new one is shorter); the view's copy lies over the column until the pages in view are drawn.
const COVER_LONGEST = 5000;
async function swapDocument(nd, copy, pages) {
  const to = heading();
  const n = Math.min(to.n, pages.length);
  const f = n === to.n ? to.f : 0;
  const cover = coverView();
  const old = doc;
  showDocument(nd, copy, fileName, pages);
  takeResized();
  layout(n);
  scrollToFrac(n, f, 'instant');
  old.destroy();
  forgetText();
  findNewDocument();
  showOutline(nd);
  document.title = `${fileName} · Ovelo`;
  await Promise.race([nextReport().then(viewShown), pause(COVER_LONGEST)]);
  cover.remove();
}

// A picture of what the main area shows now, laid over it: the drawn pages in view and their places.
function coverView() {
  const box = main.getBoundingClientRect();
  const cover = document.createElement('div');
  cover.className = 'cover';
  Object.assign(cover.style, {
    position: 'fixed',
    left: `${box.left}px`,
    top: `${box.top}px`,
    width: `${main.clientWidth}px`,
    height: `${main.clientHeight}px`,
    overflow: 'hidden',
    pointerEvents: 'none',
    background: 'var(--bg)', // the page's own, which shows through the main area
  });
  for (const el of slots) {
    if (!inView(el)) continue;
    const at = el.getBoundingClientRect();
    const page = cover.appendChild(document.createElement('div'));
    page.className = 'page';
    Object.assign(page.style, {
      position: 'absolute',
      left: `${at.left - box.left}px`,
      top: `${at.top - box.top}px`,
      width: `${at.width}px`,
      height: `${at.height}px`,
    });
    const drawing = drawn.has(el) ? el.firstChild : null;
    if (!drawing || !drawing.width) continue;
    const picture = page.appendChild(document.createElement('canvas'));
    picture.width = drawing.width;
    picture.height = drawing.height;
    picture.getContext('2d').drawImage(drawing, 0, 0);
  }
  main.after(cover);
  return cover;
}

// ---- layout and drawing ---------------------------------------------------------------------

function fitScale(cap, clientWidth = main.clientWidth) {
  let w = 0;
  for (const b of base) w = Math.max(w, b.w);
  const s = Math.max(0.1, (clientWidth - 24) / w);
  return cap ? Math.min(s, Math.max(1, 900 / w)) : s;
}

function sizeSlot(el, { w, h }) {
  el.style.width = `${Math.floor(w * scale)}px`;
  el.style.height = `${Math.floor(h * scale)}px`;
}

function layout(goTo) {
  if (!doc) return;
  if (fitMode) {
    fitBox = { w: main.offsetWidth, h: main.offsetHeight, cw: main.clientWidth };
    fitScaleFound(fitScale(auto));
  }
  newLayout();
  for (const el of slots) io.unobserve(el);
  emit('new-layout');
  pagesEl.replaceChildren();
  const list = [];
  base.forEach((b, i) => {
    const el = document.createElement('div');
    el.className = 'page';
    el.dataset.n = i + 1;
    // A screen reader lists the pages and says which one it is in.
    el.setAttribute('role', 'region');
    el.setAttribute('aria-label', `Page ${i + 1} of ${base.length}`);
    sizeSlot(el, b);
    pagesEl.append(el);
    list.push(el);
    io.observe(el);
  });
  setSlots(list);
  $('count').textContent = `/ ${base.length}`;
  $('zl').textContent = `${Math.round(scale * 100)}%`;
  describeZoom();
  go(goTo || cur, true);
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

// A new document's column shows with its first drawing instead of as empty slots first: without a graphics
// card the view is painted in software, each slot's shadow blurred anew at every paint, and painting the
// empty column held the first drawing up by one such paint. A first drawing that takes longer than
// COLUMN_WAIT ms shows the empty slots meanwhile. The column keeps its layout and scroll position while held.
// The slots get their shadows a frame after the column shows: blurring them made that first frame, the one
// that shows the page, some 20 ms later.
const COLUMN_WAIT = 250;
let columnTimer = 0;
function holdColumn(held) {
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
const viewDraws = new Set();
const inView = (el) =>
  el.offsetTop < main.scrollTop + main.clientHeight && el.offsetTop + el.offsetHeight > main.scrollTop;
// Resolves in the turn after the next frame; a hidden page gets no frames, so after 100 ms at the latest.
const nextFrame = () =>
  new Promise((resolve) => {
    requestAnimationFrame(() => nextTurn().then(resolve));
    setTimeout(resolve, 100);
  });
const viewShown = () => Promise.allSettled(viewDraws).then(nextFrame);

function draw(el) {
  const tok = renderToken;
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
  if (bandDistance(el) === 0 || sheetToken === tok) return drawSlot(el, tok);
  if (el.dataset.done === String(tok)) delete el.dataset.done;
  return undefined;
}

async function drawSlot(el, tok) {
  const canvas = document.createElement('canvas');
  try {
    const page = base[el.dataset.n - 1].p ?? (await pageOf(Number(el.dataset.n)));
    if (renderToken !== tok) return; // the layout it was for has gone
    const viewport = page.getViewport({ scale: scale * dpr() });
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    // A canvas kept in memory: the web view draws it like a picture at each scroll, where a canvas on
    // the graphics card is drawn again at every frame and, without one, holds scrolling up.
    const images = pictureOperators(page);
    await page.render({ canvasContext: canvas.getContext('2d', { willReadFrequently: true }), viewport }).promise;
    if (renderToken === tok) await toneCanvas(canvas, images, viewport);
  } catch {
    canvas.width = canvas.height = 0;
    if (renderToken === tok) failed.add(el);
    return;
  }
  if (renderToken !== tok) {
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

// A drawn slot's memory: its canvas and its text layer.
// What else a drawn slot holds for its drawing, each part saying how much (the text layer).
const slotParts = [];
function countWithSlot(bytesOf) {
  slotParts.push(bytesOf);
}
const canvasBytes = (el) =>
  slotParts.reduce((sum, bytesOf) => sum + bytesOf(el), el.firstChild.width * el.firstChild.height * 4);

// How far a slot lies outside the drawing band around the view (0 when inside it).
function bandDistance(el) {
  const top = main.scrollTop - BAND;
  const bottom = main.scrollTop + main.clientHeight + BAND;
  return Math.max(0, top - (el.offsetTop + el.offsetHeight), el.offsetTop - bottom);
}

function trimCanvases() {
  let total = sheetToken === renderToken ? sheetBytes : 0;
  for (const el of drawn) total += canvasBytes(el);
  const budget = canvasBudget();
  if (total <= budget) return;
  const far = [...drawn]
    .map((el) => [bandDistance(el), el])
    .filter(([d]) => d > 0)
    .sort((a, b) => b[0] - a[0]);
  for (const [, el] of far) {
    if (total <= budget) break;
    total -= canvasBytes(el);
    releaseCanvas(el);
  }
}

function releaseCanvas(el) {
  const canvas = el.firstChild;
  drawn.delete(el);
  emit('canvas-released', el, canvas); // in print mode the printout keeps a picture of it
  if (sheetToken === renderToken) return;
  el.replaceChildren();
  canvas.width = canvas.height = 0;
  delete el.dataset.done; // drawn again when it comes back near
  // What the library keeps for drawing the page goes with its canvas; it is read again when drawn again.
  base[el.dataset.n - 1].p?.cleanup();
}

// A new layout: the old canvases' memory goes back now rather than at the next collection.
function dropCanvases() {
  for (const el of drawn) el.firstChild.width = el.firstChild.height = 0;
  drawn.clear();
}
on('new-layout', dropCanvases);

// In print mode a canvas the budget let go stays until the print picture on its way, if any, takes its place.
function keepReleased(el, canvas) {
  if (sheetToken !== renderToken) return;
  const tok = renderToken;
  const sheetJob = sheetJobs.get(el);
  if (sheetJob) sheetJob.then(() => keepForPrint(el, canvas, tok));
  else keepForPrint(el, canvas, tok);
}
on('canvas-released', keepReleased);

// In print mode a released canvas gives way to the slot's print picture, or becomes an image itself.
function keepForPrint(el, canvas, tok) {
  const sheet = el.querySelector(':scope > .sheet');
  if (sheet || renderToken !== tok) {
    if (sheet && renderToken === tok) {
      el.replaceChildren(sheet); // the printout has its picture already; the screen gets a drawing when near
      delete el.dataset.done;
    }
    canvas.width = canvas.height = 0;
    return;
  }
  const job = encodePng(canvas)
    .then(async (blob) => {
      if (!blob || renderToken !== tok) return;
      const url = URL.createObjectURL(blob);
      sheetUrls.push(url);
      const img = new Image();
      img.alt = '';
      img.style.cssText = 'display:block;width:100%;height:100%';
      img.src = url;
      // The canvas stays until the image can take its place, so the sheet is never empty.
      await img.decode();
      if (renderToken !== tok) return;
      el.replaceChildren(img, ...el.querySelectorAll(':scope > .sheet'));
      canvas.width = canvas.height = 0;
    })
    .catch(() => {})
    .finally(() => converting.delete(job));
  converting.add(job);
}

// A jump scrolls smoothly only over this many heights of the view: a longer scroll would draw every page it
// passes, which nobody reads, and push the pages near the reader out of the canvas budget.
const SMOOTH_REACH = 2;

function go(n, instant) {
  if (!doc) return;
  n = Math.min(Math.max(Math.trunc(n), 1), base.length);
  setCurrentPage(n);
  const way = Math.abs(slots[n - 1].offsetTop - READING_LINE - main.scrollTop);
  const straight = instant || way > SMOOTH_REACH * main.clientHeight;
  settleOn(n, straight);
  scrollToFrac(n, 0, straight ? 'instant' : 'smooth');
  setCur(n);
}

// The scrolling of a jump to page n is not tracked until it has settled; then the outline marks the
// section the jump shows.
function settleOn(n, instant) {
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

function setCur(n) {
  setCurrentPage(n);
  $('pg').value = n;
  $('prev').disabled = n <= 1;
  $('next').disabled = n >= base.length;
}

// ---- navigation and zoom --------------------------------------------------------------------

function onScroll() {
  if (!doc || lock) return;
  const mid = main.scrollTop + 0.35 * main.clientHeight;
  // Slot tops only grow down the column: find the last one at or above the line.
  let lo = 0;
  let hi = slots.length - 1;
  let n = 1;
  while (lo <= hi) {
    const m = (lo + hi) >> 1;
    if (slots[m].offsetTop <= mid) {
      n = m + 1;
      lo = m + 1;
    } else {
      hi = m - 1;
    }
  }
  if (n !== cur) setCur(n);
}

// Where the reading line crosses page n, as a fraction of the page's height. A page too small to have a
// height at this scale gives 0: its top stays on the reading line.
function readingFrac(n) {
  const el = slots[n - 1];
  return el.offsetHeight ? (main.scrollTop + READING_LINE - el.offsetTop) / el.offsetHeight : 0;
}

// Scrolls the point at fraction frac of page n's height onto the reading line.
function scrollToFrac(n, frac, behavior) {
  const el = slots[n - 1];
  main.scrollTo({ top: el.offsetTop + frac * el.offsetHeight - READING_LINE, behavior });
  setAim({ n, f: frac, smooth: behavior === 'smooth' });
}

function zoom(z) {
  if (!doc) return;
  const n = cur;
  const frac = readingFrac(n);
  setScale(Math.min(5, Math.max(0.25, z)));
  layout(n);
  scrollToFrac(n, frac, 'instant');
}

function zoomIn() {
  zoom(steps.find((s) => s > scale + 0.001) ?? 5);
}

function zoomOut() {
  zoom(steps.findLast((s) => s < scale - 0.001) ?? 0.25);
}

function onKey(e) {
  if (!doc || (e.target && e.target.tagName === 'INPUT')) return;
  const k = e.key;
  if (k === 'ArrowRight' || (k === 'PageDown' && e.ctrlKey)) go(cur + 1);
  else if (k === 'ArrowLeft') go(cur - 1);
  else if (k === '+' || k === '=') $('zin').click();
  else if (k === '-') $('zout').click();
  else if (k === 'Home') go(1);
  else if (k === 'End') go(base.length);
  else return;
  e.preventDefault();
}

// ---- save and print -------------------------------------------------------------------------

function b64(u8) {
  if (typeof u8.toBase64 === 'function') return u8.toBase64();
  let s = '';
  for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
  return btoa(s);
}

const pdfBlob = () => new Blob([bytes], { type: 'application/pdf' });

async function save() {
  if (!bytes) return;
  if (AB) {
    AB.save(b64(bytes), fileName);
    return;
  }
  if (HB) {
    try {
      // A bridge that carries binary arguments takes the bytes themselves; base64 text for one that does not.
      const data = HB.binaryArgs === true ? bytes : b64(bytes);
      const r = await HB.invoke('save_pdf', { data, name: fileName });
      if (typeof r === 'string' && r) toast(`Saved ${r}`);
    } catch {
      toast('Could not save the file.');
    }
    return;
  }
  if (dl) {
    try {
      await dl.save({ filename: fileName, data: pdfBlob() });
      toast(`Saved ${fileName}`);
    } catch {
      toast('Save was cancelled.');
    }
    return;
  }
  const url = URL.createObjectURL(pdfBlob());
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 5000);
}

const sheetReady = (el) => failed.has(el) || el.firstChild !== null;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Draws every page of the layout in force, one at a time. A layout made meanwhile (zoom, Fit,
// resize, another document) starts the round again on its own slots; a page that fails to render
// counts as done, so the preparation always ends.
async function renderAll() {
  let announced = false;
  preparing++;
  const work = headerBar('Preparing pages for printing'); // until printing is handed over
  try {
    for (;;) {
      const tok = renderToken;
      setSheetToken(tok);
      const todo = slots.filter((el) => el.dataset.done !== String(tok));
      if (todo.length && !announced) {
        toast(`Preparing ${base.length} pages for printing…`);
        announced = true;
      }
      let done = 0;
      work.set(done, todo.length, 'pages'); // a new layout starts the count again on its own slots
      // A page's print picture comes before its screen drawing, so a canvas let go for the budget needs no
      // image of its own.
      const toDraw = new Set(todo);
      startPngEncoders();
      for (const el of slots) {
        if (renderToken !== tok) break;
        if (needsSheet(el)) {
          while (sheetJobs.size >= SHEETS_IN_FLIGHT) await Promise.race(sheetJobs.values());
          if (renderToken === tok) await addSheet(el, tok);
        }
        if (renderToken === tok && toDraw.has(el)) {
          await draw(el);
          await Promise.all(converting); // holds canvas memory to the budget while drawing everything
          work.set(++done, todo.length, 'pages');
        }
        // What the library keeps of the page for drawing it goes: a long document would hold it for
        // every page. A page drawn again later is read again.
        base[el.dataset.n - 1].p.cleanup();
      }
      // Conversions to images and print pictures are the page's own promises and are awaited; drawings the
      // visibility observer started hold none, so the slots are looked at every 50 ms until they all hold
      // their picture.
      while (renderToken === tok) {
        if (converting.size || sheetJobs.size) await Promise.all([...converting, ...sheetJobs.values()]);
        else if (!slots.every(sheetReady)) await pause(50);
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
  const { w } = base[el.dataset.n - 1];
  return (PRINT_DPI * Math.max(w / 72, SHEET_INCHES)) / w;
}

// A page shown in another tone than Paper always gets a print picture of its own: a printout is on paper.
const needsSheet = (el) =>
  !failed.has(el) &&
  (sheetScale(el) > scale * dpr() || pageTone() !== 'paper') &&
  !el.querySelector(':scope > .sheet') &&
  !sheetJobs.has(el);

// Draws slot el's page at print resolution; the compressed image made of it joins the slot for the
// printout (sheetJobs holds it until then). Only the image stays: the preparation's memory does not grow
// with the zoom.
async function addSheet(el, tok) {
  const page = base[el.dataset.n - 1].p;
  const viewport = page.getViewport({ scale: sheetScale(el) });
  const canvas = document.createElement('canvas');
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  let drawnNow = true;
  try {
    // Its pixels are read back once, to be encoded: a canvas kept in memory draws it faster.
    await page.render({ canvasContext: canvas.getContext('2d', { willReadFrequently: true }), viewport }).promise;
  } catch {
    drawnNow = false; // a page that cannot be drawn again prints as the screen shows it
  }
  if (drawnNow && renderToken === tok) {
    const job = encodePng(canvas) // takes the pixels at once, so the canvas can go below
      .then((blob) => blob && renderToken === tok && showSheet(el, blob))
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

// Encoding a print picture as PNG takes longer than drawing it. Where the web view has canvases in
// workers, a few workers encode beside the page's thread, which draws the next pages meanwhile;
// elsewhere, and until they are up, the canvas encodes itself on the page's thread.
const PNG_WORKERS = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
const SHEETS_IN_FLIGHT = PNG_WORKERS + 1; // print pictures drawn and not yet images: bounds their memory
const PNG_WORKER_SCRIPT = `
  postMessage(typeof OffscreenCanvas === 'function' && 'convertToBlob' in OffscreenCanvas.prototype);
  onmessage = async ({ data: { id, bitmap } }) => {
    let blob = null;
    try {
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      blob = await canvas.convertToBlob({ type: 'image/png' });
      canvas.width = canvas.height = 0; // its memory goes now, not at the worker's next collection
    } catch {
      // answered with no image: the page prints that sheet as the screen shows it
    }
    bitmap.close();
    postMessage({ id, blob });
  };`;
const pngEncoders = []; // { worker, replies: id -> resolve }, once each has said it can encode
let pngEncodersStarted = false;
let pngJobs = 0;

function startPngEncoders() {
  if (pngEncodersStarted || typeof Worker !== 'function' || typeof createImageBitmap !== 'function') return;
  pngEncodersStarted = true;
  const url = URL.createObjectURL(new Blob([PNG_WORKER_SCRIPT], { type: 'text/javascript' }));
  let starting = PNG_WORKERS;
  const started = () => {
    if (--starting === 0) URL.revokeObjectURL(url);
  }; // each has loaded it or failed
  for (let i = 0; i < PNG_WORKERS; i++) {
    let worker;
    try {
      worker = new Worker(url);
    } catch {
      URL.revokeObjectURL(url);
      break;
    }
    const encoder = { worker, replies: new Map() };
    worker.onmessage = ({ data: able }) => {
      started();
      if (!able) {
        worker.terminate();
        return;
      }
      pngEncoders.push(encoder);
      worker.onmessage = ({ data: { id, blob } }) => {
        encoder.replies.get(id)(blob);
        encoder.replies.delete(id);
      };
    };
    // A worker that fails leaves the pool; what it had to encode comes back without an image.
    worker.onerror = () => {
      const i = pngEncoders.indexOf(encoder);
      if (i >= 0) pngEncoders.splice(i, 1);
      else started();
      for (const resolve of encoder.replies.values()) resolve(null);
      encoder.replies.clear();
      worker.terminate();
    };
  }
}

// The PNG of the canvas's pixels as they are at the call (both ways take them at once), or null.
function encodePng(canvas) {
  const encoder = pngEncoders.reduce((a, b) => (b.replies.size < a.replies.size ? b : a), pngEncoders[0]);
  if (!encoder) return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  return createImageBitmap(canvas).then(
    (bitmap) =>
      new Promise((resolve) => {
        const id = ++pngJobs;
        encoder.replies.set(id, resolve);
        encoder.worker.postMessage({ id, bitmap }, [bitmap]);
      }),
  );
}

// A print has ended, printed or cancelled: the host has answered print_page (or the web view's print function
// has returned in its place), or the web view said so with afterprint, which WebKitGTK does not send for a
// cancelled dialog. The page leaves print mode and keeps to its canvas budget again. The sheets kept as
// images go; those near the view are drawn again.
async function endPrint() {
  if (preparing || !sheetToken) return;
  setSheetToken(0);
  await Promise.all(converting); // images under way still take their slots, and go below
  if (sheetToken) return; // a new preparation keeps them
  for (const url of sheetUrls) URL.revokeObjectURL(url);
  sheetUrls = [];
  addSheetBytes(0);
  letImagesGo();
  for (const el of slots) {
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

async function print() {
  if (!doc) return;
  await allMeasured(); // the printout has every page at its own size
  if (AB) {
    AB.print(b64(bytes), fileName);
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

function onSaveKey(e) {
  if (!doc || !(e.ctrlKey || e.metaKey)) return;
  const k = String(e.key).toLowerCase();
  if (k === 's') {
    e.preventDefault();
    save();
  } else if (k === 'p') {
    e.preventDefault();
    $('print').click();
  }
}

// ---- the document's own structure: links, the outline, passwords ---------------------------

const MSG_WRONG_PASSWORD = 'Incorrect password.';
// The addresses handed to the system's default handler; a link of any other scheme does nothing.
const OUTSIDE_SCHEMES = ['http:', 'https:', 'mailto:'];
const narrowLayout = matchMedia('(max-width: 640px)');
const TREE_ITEM = '[role="treeitem"]';

function outsideUrl(url) {
  try {
    return OUTSIDE_SCHEMES.includes(new URL(url).protocol) ? url : null;
  } catch {
    return null;
  }
}

// A request for a new window: the window's shell hands it to the default handler, a browser opens a tab.
function openOutside(url) {
  window.open(url, '_blank', 'noopener');
}

// Where a destination (a name, or an explicit [page, kind, ...arguments]) leads: {n, f}, page n and the
// fraction of its height that goes on the reading line (null: its top); null when the document cannot say.
async function placeOf(d, dest) {
  try {
    const explicit = typeof dest === 'string' ? await d.getDestination(dest) : dest;
    if (!Array.isArray(explicit)) return null;
    const [ref, kind, ...args] = explicit;
    const index = Number.isInteger(ref) ? ref : await d.getPageIndex(ref);
    if (!(index >= 0 && index < d.numPages)) return null;
    const name = kind && kind.name;
    const top = { XYZ: args[1], FitH: args[0], FitBH: args[0], FitR: args[3] }[name];
    if (typeof top !== 'number') return { n: index + 1, f: null };
    const left = (name === 'XYZ' || name === 'FitR') && typeof args[0] === 'number' ? args[0] : 0;
    const viewport = (await d.getPage(index + 1)).getViewport({ scale: 1 });
    const [, y] = viewport.convertToViewportPoint(left, top);
    return { n: index + 1, f: Math.min(1, Math.max(0, y / viewport.height)) };
  } catch {
    return null;
  }
}

// Goes to a place with the page's own jump; a place within the page then becomes the jump's target.
function goToPlace({ n, f }) {
  if (!doc) return;
  go(n);
  if (f !== null) scrollToFrac(cur, f, aim.smooth ? 'smooth' : 'instant');
}

// Link areas, read once per page of a document: [{to, box}], to an address for outside or a place, box
// [left, top, width, height] in fractions of the page. Links that lead nowhere are left out.
const pageLinks = new WeakMap();

function linksOf(d, page) {
  if (!pageLinks.has(page)) pageLinks.set(page, readLinks(d, page));
  return pageLinks.get(page);
}

async function readLinks(d, page) {
  const viewport = page.getViewport({ scale: 1 });
  const areas = [];
  for (const a of await page.getAnnotations({ intent: 'display' }).catch(() => [])) {
    if (a.subtype !== 'Link' || !Array.isArray(a.rect)) continue;
    const to = a.url ? outsideUrl(a.url) : a.dest && (await placeOf(d, a.dest));
    if (!to) continue;
    const [x1, y1, x2, y2] = viewport.convertToViewportRectangle(a.rect);
    areas.push({
      to,
      rect: a.rect,
      box: [
        Math.min(x1, x2) / viewport.width,
        Math.min(y1, y2) / viewport.height,
        Math.abs(x2 - x1) / viewport.width,
        Math.abs(y2 - y1) / viewport.height,
      ],
    });
  }
  return areas;
}

// Gives a slot that has just got its canvas the page's link areas, over the canvas. They go with it: a
// slot that gives up its canvas gives up every child. A slot whose canvas went meanwhile gets none.
async function addLinks(el, canvas) {
  const n = Number(el.dataset.n);
  const areas = await linksOf(doc, base[n - 1].p);
  if (!areas.length || el.firstChild !== canvas || el.parentNode !== pagesEl) return;
  const layer = document.createElement('div');
  layer.className = 'links';
  const links = areas.map(linkArea);
  layer.append(...links);
  el.append(layer);
  // A screen reader names a link by the text it lies over, as it would a link on a web page; one over no
  // text keeps its target as its name.
  const text = await pageText(n);
  areas.forEach(({ rect }, i) => {
    const name = textIn(text, rect);
    if (name) links[i].setAttribute('aria-label', name);
  });
}
on('drawn', addLinks);

// The text of a page within a box [x1, y1, x2, y2] in page units: of each piece of text whose line runs
// through the box, the letters that lie across it.
function textIn({ text, starts, ends, boxes }, rect) {
  const [left, right] = [Math.min(rect[0], rect[2]), Math.max(rect[0], rect[2])];
  const [bottom, top] = [Math.min(rect[1], rect[3]), Math.max(rect[1], rect[3])];
  const parts = [];
  for (let k = 0; k < starts.length; k++) {
    const [x, y, w, h] = boxes.subarray(k * 4, k * 4 + 4);
    const middle = y + h / 2;
    if (middle < bottom || middle > top || x > right || x + w < left || !(w > 0)) continue;
    const length = ends[k] - starts[k];
    const from = Math.max(0, Math.floor(((left - x) / w) * length + 0.5));
    const to = Math.min(length, Math.ceil(((right - x) / w) * length - 0.5));
    if (to > from) parts.push(text.slice(starts[k] + from, starts[k] + to));
  }
  return parts.join(' ').replace(/\s+/g, ' ').trim();
}

function linkArea({ to, box: [x, y, w, h] }) {
  const a = document.createElement('a');
  a.style.cssText = `left:${x * 100}%;top:${y * 100}%;width:${w * 100}%;height:${h * 100}%`;
  if (typeof to === 'string') {
    a.href = to;
    a.target = '_blank';
    a.rel = 'noopener';
    a.title = to;
  } else {
    a.href = `#page=${to.n}`;
    a.title = `Page ${to.n}`;
    a.addEventListener('click', (e) => {
      e.preventDefault();
      goToPlace(to);
    });
  }
  a.setAttribute('aria-label', a.title); // until the text it lies over is known (addLinks)
  return a;
}

// The outline: a toggle in the header and a panel with the tree, both made when the first document is
// shown, so the page starts with its shell alone. Each entry leads to an address (a text), a place (a
// promise of one) or nowhere (absent).
let outlinePanel = null;
let outlineTree = null;
let outlineButton = null;
let entryTargets = new WeakMap();
let outlineSections = []; // the entries whose place is known, in reading order: {li, n, f}
let readingEntry = null; // the entry of the section being read
let chosenEntry = null; // {li, aim}: the entry whose jump is settling

function makeOutlineUi() {
  const header = document.querySelector('header');
  header.insertAdjacentHTML(
    'afterbegin',
    `<button id="toc" title="Outline" aria-label="Outline"
    aria-expanded="false" aria-controls="side" disabled><svg width="18" height="18" viewBox="0 0 24 24"
    fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round" aria-hidden="true"><path
    d="M4 6h16M8 12h12M8 18h12"/></svg></button>`,
  );
  header.insertAdjacentHTML(
    'afterend',
    '<div id="side" class="hide"><ul id="tree" role="tree" aria-label="Outline"></ul></div>',
  );
  outlineButton = $('toc');
  outlinePanel = $('side');
  outlineTree = $('tree');
  outlineButton.addEventListener('click', () => setOutlineOpen(outlinePanel.classList.contains('hide')));
  outlineTree.addEventListener('click', onOutlineClick);
  outlineTree.addEventListener('keydown', onOutlineKey);
  main.addEventListener('scroll', trackSection, { passive: true });
  new ResizeObserver(placeOutlinePanel).observe(main);
}

// The panel stands beside (or, when narrow, over) the main area, from its top to its bottom.
function placeOutlinePanel() {
  const box = main.getBoundingClientRect();
  outlinePanel.style.top = `${box.top}px`;
  outlinePanel.style.height = `${box.height}px`;
}

// Beside the pages the panel takes its width from the main area; in fit mode the pages are laid out
// again at once for the new width, keeping the reading position. Over the pages nothing moves.
function setOutlineOpen(open) {
  if (open === !outlinePanel.classList.contains('hide')) return;
  const width = main.offsetWidth;
  const n = cur;
  const frac = doc ? readingFrac(n) : 0;
  // Not lost in a hidden panel: the pages take it, so the keys go on scrolling them.
  if (!open && outlinePanel.contains(document.activeElement)) {
    if (doc) focusPages();
    else outlineButton.focus();
  }
  outlinePanel.classList.toggle('hide', !open);
  document.body.classList.toggle('side-open', open);
  outlineButton.setAttribute('aria-expanded', String(open));
  placeOutlinePanel();
  if (doc && fitMode && main.offsetWidth !== width) {
    layout(n);
    scrollToFrac(n, frac, 'instant');
  }
  if (open && readingEntry) keepEntryInView(outlineTree.querySelector('.cur'));
}

// A newly shown document replaces the outline; one without an outline closes the panel.
async function showOutline(d) {
  if (!outlinePanel) makeOutlineUi();
  const items = await d.getOutline().catch(() => null);
  if (d !== doc) return;
  forgetOutline();
  outlineButton.disabled = !(items && items.length);
  if (outlineButton.disabled) {
    setOutlineOpen(false);
    return;
  }
  const places = [];
  outlineTree.append(...items.map((item) => outlineEntry(d, item, places)));
  outlineTree.querySelector(TREE_ITEM).tabIndex = 0;
  const known = (await Promise.all(places)).filter((s) => s.n);
  if (d !== doc) return;
  outlineSections = known.sort((a, b) => a.n - b.n || (a.f ?? 0) - (b.f ?? 0));
  markReading();
}

function forgetOutline() {
  if (!outlineTree) return;
  outlineTree.replaceChildren();
  entryTargets = new WeakMap();
  outlineSections = [];
  readingEntry = null;
  chosenEntry = null;
}

// One entry and its kids; a count above 0 is how the document says its kids are shown.
function outlineEntry(d, item, places) {
  const li = document.createElement('li');
  li.setAttribute('role', 'treeitem');
  li.tabIndex = -1;
  li.innerHTML = '<div class="row"><span class="twist" aria-hidden="true"></span><span class="ttl"></span></div>';
  const row = li.firstChild;
  row.title = item.title;
  row.lastChild.textContent = item.title;
  if (item.bold) row.lastChild.style.fontWeight = '800';
  if (item.italic) row.lastChild.style.fontStyle = 'italic';
  if (item.items && item.items.length) {
    row.firstChild.textContent = '▸';
    const group = document.createElement('ul');
    group.setAttribute('role', 'group');
    group.append(...item.items.map((kid) => outlineEntry(d, kid, places)));
    li.append(group);
    setEntryOpen(li, item.count > 0);
  }
  const url = item.url && outsideUrl(item.url);
  if (url) {
    entryTargets.set(li, url);
  } else if (item.dest) {
    const place = placeOf(d, item.dest);
    entryTargets.set(li, place);
    places.push(place.then((p) => ({ li, ...p })));
  }
  return li;
}

function setEntryOpen(li, open) {
  li.setAttribute('aria-expanded', String(open));
  li.lastChild.hidden = !open;
  if (!open && li !== document.activeElement && li.contains(document.activeElement)) focusEntry(li);
  showReadingMark();
}

// Goes where the entry leads; over the pages, the panel then makes way.
async function chooseEntry(li) {
  const to = entryTargets.get(li);
  if (!to) return;
  if (typeof to === 'string') {
    openOutside(to);
  } else {
    const place = await to;
    if (!place || !li.isConnected) return;
    goToPlace(place);
    readingEntry = li;
    chosenEntry = { li, aim };
    showReadingMark();
  }
  if (narrowLayout.matches) setOutlineOpen(false);
}

function focusEntry(li) {
  const before = outlineTree.querySelector('[tabindex="0"]');
  if (before) before.tabIndex = -1;
  li.tabIndex = 0;
  li.focus({ preventScroll: true });
  keepEntryInView(li);
}

function keepEntryInView(li) {
  if (!li) return;
  const row = li.firstChild.getBoundingClientRect();
  const box = outlinePanel.getBoundingClientRect();
  if (row.top < box.top) outlinePanel.scrollTop -= box.top - row.top;
  else if (row.bottom > box.bottom) outlinePanel.scrollTop += row.bottom - box.bottom;
}

function onOutlineClick(e) {
  const li = e.target.closest(TREE_ITEM);
  if (!li) return;
  focusEntry(li);
  if (e.target.closest('.twist') && li.hasAttribute('aria-expanded')) {
    setEntryOpen(li, li.getAttribute('aria-expanded') !== 'true');
  } else {
    chooseEntry(li);
  }
}

// Arrows move between the shown entries and open or close parts, Home and End go to the ends, Enter
// chooses. The window's page keys never see a key the tree took.
function onOutlineKey(e) {
  const li = e.target.closest(TREE_ITEM);
  if (!li || e.altKey || e.ctrlKey || e.metaKey) return;
  const shown = [...outlineTree.querySelectorAll(TREE_ITEM)].filter((x) => !x.parentElement.closest('[hidden]'));
  const i = shown.indexOf(li);
  const open = li.getAttribute('aria-expanded');
  let next = null;
  if (e.key === 'ArrowDown') next = shown[i + 1];
  else if (e.key === 'ArrowUp') next = shown[i - 1];
  else if (e.key === 'Home') next = shown[0];
  else if (e.key === 'End') next = shown.at(-1);
  else if (e.key === 'ArrowRight' && open === 'false') setEntryOpen(li, true);
  else if (e.key === 'ArrowRight') next = open === 'true' ? li.querySelector(TREE_ITEM) : null;
  else if (e.key === 'ArrowLeft' && open === 'true') setEntryOpen(li, false);
  else if (e.key === 'ArrowLeft') next = li.parentElement.closest(TREE_ITEM);
  else if (e.key === 'Enter') chooseEntry(li);
  else return;
  e.preventDefault();
  e.stopPropagation();
  if (next) focusEntry(next);
}

// A jump that is settling keeps the entry it went to.
function trackSection() {
  if (!lock) markReading();
}

// Once a jump has settled the mark names the section it shows; a jump to an entry keeps that entry, which
// may share its place with others.
function jumpSettled() {
  const chosen = chosenEntry;
  chosenEntry = null;
  if (!chosen || chosen.aim !== aim || !chosen.li.isConnected) {
    markReading();
  } else if (chosen.li !== readingEntry) {
    readingEntry = chosen.li;
    showReadingMark();
  }
}
on('settled', jumpSettled);

// The section being read: the last whose place has reached the tracking line, as for the current page. The
// line is kept within the current page, which after a jump (the last page's top below the line, or short
// pages above it) is the page the jump went to.
function markReading() {
  if (!doc || !outlineSections.length) return;
  const page = slots[cur - 1];
  const tracking = main.scrollTop + 0.35 * main.clientHeight;
  const line = Math.min(Math.max(tracking, page.offsetTop), page.offsetTop + page.offsetHeight);
  let found = null;
  let lo = 0;
  let hi = outlineSections.length - 1;
  while (lo <= hi) {
    const m = (lo + hi) >> 1;
    const { n, f } = outlineSections[m];
    const el = slots[n - 1];
    if (el.offsetTop + (f ?? 0) * el.offsetHeight <= line) {
      found = outlineSections[m].li;
      lo = m + 1;
    } else {
      hi = m - 1;
    }
  }
  if (found === readingEntry) return;
  readingEntry = found;
  showReadingMark();
}

// Marks the entry being read, or, when it lies in a closed part, the outermost closed part around it.
function showReadingMark() {
  let shown = readingEntry;
  for (
    let p = readingEntry && readingEntry.parentElement.closest(TREE_ITEM);
    p;
    p = p.parentElement.closest(TREE_ITEM)
  ) {
    if (p.getAttribute('aria-expanded') === 'false') shown = p;
  }
  const before = outlineTree.querySelector('.cur');
  if (before === shown) return;
  if (before) {
    before.classList.remove('cur');
    before.removeAttribute('aria-current');
  }
  if (!shown) return;
  shown.classList.add('cur');
  shown.setAttribute('aria-current', 'location');
  if (!outlinePanel.classList.contains('hide')) keepEntryInView(shown);
}

// Passwords. A document that needs one keeps its bytes exactly as read while the prompt waits; the
// password itself goes to the library and nowhere else, and the field is emptied as soon as it is read.
let lockedFile = null; // {name, kept, path}: the file waiting for its password
let passwordForm = null;

function makePasswordForm() {
  $('err').insertAdjacentHTML(
    'afterend',
    `<form id="pw" class="pw" autocomplete="off">
    <label for="pwd">Password</label>
    <input id="pwd" type="password" autocomplete="off" spellcheck="false">
    <button type="submit" class="primary">Open</button>
    <button type="button" id="pwno">Cancel</button>
  </form>`,
  );
  passwordForm = $('pw');
  passwordForm.addEventListener('submit', (e) => {
    e.preventDefault();
    const field = passwordForm.querySelector('input');
    const password = field.value;
    field.value = '';
    // The password rides with the file to the library alone.
    if (lockedFile)
      emit('password', {
        ...bytesFile(lockedFile.kept.slice().buffer, lockedFile.name),
        password,
        path: lockedFile.path,
      });
  });
  passwordForm.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') dropPassword();
  });
  $('pwno').addEventListener('click', dropPassword);
}

// The loader's failure: a document that needs a password asks for it (again, after a wrong one), and any
// other failure ends the prompt.
function loadFailed(e, locked, tried) {
  if (!(e && e.name === 'PasswordException')) {
    dropPassword();
    showErr(MSG_OPEN);
    return;
  }
  lockedFile = locked;
  showErr(tried ? MSG_WRONG_PASSWORD : MSG_LOCKED);
  if (!passwordForm) makePasswordForm();
  if (!passwordForm.isConnected) $('err').after(passwordForm);
  passwordForm.classList.toggle('float', doc !== null);
  if (doc) drop.classList.remove('hide');
  drop.classList.toggle('veiled', doc !== null);
  const field = passwordForm.querySelector('input');
  field.value = '';
  field.focus();
}

function dropPassword() {
  lockedFile = null;
  if (!passwordForm) return;
  const typing = passwordForm.contains(document.activeElement);
  passwordForm.querySelector('input').value = '';
  passwordForm.remove();
  if (!drop.classList.contains('veiled')) return;
  drop.classList.remove('veiled');
  drop.classList.add('hide'); // the pages are shown again, as before the prompt
  if (typing) focusPages();
}

// The outline's and the find bar's buttons are made with the first document, before its first layout: the
// header may take another line for them, which changes the main area's size.
function documentShown() {
  dropPassword();
  if (!outlinePanel) makeOutlineUi();
  if (!findBar) makeFind();
  if (!toneButton) makeToneUi();
}

// The picker, and files dropped on the window.
function listenForFiles() {
  $('open').addEventListener('click', () => fi.click());
  $('open2').addEventListener('click', () => fi.click());
  fi.addEventListener('change', () => {
    if (fi.files && fi.files[0]) load(fi.files[0]);
    fi.value = ''; // so choosing the same file again is reported again
  });
  window.addEventListener('dragenter', (e) => {
    e.preventDefault();
    if (depth === 0) dropTaken = null; // a new drag
    depth++;
    document.body.classList.add('over');
  });
  window.addEventListener('dragleave', () => {
    if (--depth <= 0) {
      depth = 0;
      document.body.classList.remove('over');
    }
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    document.body.classList.remove('over');
    const taken = dropTaken;
    dropTaken = null;
    if (taken === 'paths') return; // the host's paths of this drop came first
    const files = [...((e.dataTransfer && e.dataTransfer.files) || [])];
    // A drop of text or of addresses (a link dragged inside the page, too) holds no file and does nothing.
    // Dropped file-manager files may arrive as addresses only; the host then sends their paths (drop-files).
    if (!files.length) return;
    dropTaken = 'event';
    const pdf = files.find((f) => /pdf$/i.test(f.type) || isPdfName(f.name));
    if (pdf) load(pdf);
    else showErr(MSG_NOT_PDF);
  });
}

// The host's files: those it was started with or asked to open, dropped files' paths, and changes to the
// followed file.
function listenToHost() {
  if (!HB) return;
  const openLast = (list) => {
    if (Array.isArray(list) && list.length) openPath(list[list.length - 1]);
  };
  const openDropped = (list) => {
    if (!Array.isArray(list) || !list.length) return; // a drop that named no file
    if (depth > 0) {
      dropTaken = 'paths'; // the drop event is still to come
    } else if (dropTaken === 'event') {
      dropTaken = null;
      return;
    }
    const p = list.find(isPdfName);
    if (p) openPath(p);
    else showErr(MSG_NOT_PDF);
  };
  promised(() => HB.listen('open-files', (e) => openLast(e.payload))).catch(() => {});
  promised(() => HB.listen('drop-files', (e) => openDropped(e.payload))).catch(() => {});
  promised(() => HB.listen('file-changed', (e) => fileChanged(e.payload))).catch(() => {});
  promised(() => HB.invoke('pending_files', {})).then(openLast, () => {});
}

// A scroll bar that comes or goes changes the client width alone. Following it both ways can re-lay out
// for ever (the new scale brings the bar back), so such a change lays out again only when the pages no
// longer fit: at most one more layout, after which the bar may go and leave its width unused.
const scrollBarOnly = () =>
  main.offsetWidth === fitBox.w && main.offsetHeight === fitBox.h && main.clientWidth >= fitBox.cw;
function followResizes() {
  new ResizeObserver(() => {
    if (!doc || !fitMode || scrollBarOnly()) return;
    clearTimeout(rt);
    rt = setTimeout(relayout, 150); // the reading position within the page stays where it was
  }).observe(main);
}

// An embedding preview host may offer a downloads service.
if (window.velkin && typeof velkin.use === 'function') {
  promised(() => velkin.use('downloads')).then(
    (service) => {
      dl = service;
    },
    () => {},
  );
}

// ---- start-up -------------------------------------------------------------------------------

listenForFiles();

// Navigation and zoom.
main.addEventListener('scroll', onScroll, { passive: true });
$('prev').addEventListener('click', () => go(cur - 1));
$('next').addEventListener('click', () => go(cur + 1));
$('zin').addEventListener('click', zoomIn);
$('zout').addEventListener('click', zoomOut);
$('zl').addEventListener('click', () => zoom(1));
$('fit').addEventListener('click', () => {
  fitWidth(false);
  layout(cur);
});
const pg = $('pg');
pg.addEventListener('change', () => {
  const n = parseInt(pg.value, 10); // leading spaces, a sign, digits; the rest is ignored
  go(n || cur);
});
pg.addEventListener('keydown', (e) => {
  if (e.key === 'Enter') focusPages(); // leaving the field commits it; the keys then scroll the pages
});
window.addEventListener('keydown', onKey);

// The keys that scroll the web view's own way (PageUp, PageDown, Space, the arrows) scroll what has the
// focus, so the main area takes it when a document opens and whenever a dialog or a button is done with it.
main.tabIndex = -1;
function focusPages() {
  if (doc) main.focus({ preventScroll: true });
}
const textField = (el) =>
  el instanceof HTMLInputElement ? el.type !== 'file' : !!el && (el.tagName === 'TEXTAREA' || el.isContentEditable);
// A button pressed with the pointer does not take the focus, or Space would press it again; one reached
// with Tab keeps it. The toolbar's buttons hand it to the pages (a page field left behind commits its
// value); others leave it where it was, in the find field for instance.
document.addEventListener('mousedown', (e) => {
  const button = e.button === 0 && e.target instanceof Element && e.target.closest('button');
  if (!button) return;
  e.preventDefault();
  if (button.closest('header') || !textField(document.activeElement)) focusPages();
});

$('save').addEventListener('click', save);
const AB = window.OveloAndroid || null;
const HB = window.hostBridge || null;

// An address to open, as the host hands one to the page.
async function openUrl(url, name) {
  const ticket = startLoad(name || DEFAULT_NAME);
  let data;
  try {
    const response = await fetch(url);
    if (ticket !== loads) return;
    data = await response.arrayBuffer();
  } catch {
    if (ticket === loads) showErr(MSG_OPEN);
    endLoad(ticket);
    return;
  }
  load(bytesFile(data, name || DEFAULT_NAME), ticket);
}
window.oveloOpenUrl = openUrl;

listenToHost();

$('print').addEventListener('click', print);
window.addEventListener('afterprint', endPrint);
window.addEventListener('keydown', onSaveKey);

followResizes();

// ---- text layer, selection and find ---------------------------------------------------------

// Every drawn page carries pdf.js's text layer over its canvas: transparent text where the page's
// glyphs are, which the mouse selects and copies and on which the find bar marks its matches. A layer
// is made with its slot's canvas and goes with it; its spans count against the canvas budget. It is built
// outside the document and joins its slot when complete: the library measures each piece of text on a
// canvas, and the web view brings the whole document's styles up to date for each measure, so a layer
// built in place took time that grew with the square of its length (30 s for a page of 20,000 pieces).
const TEXT_SPAN_BYTES = 2048; // a rough cost of one span of text (element, style, layout box)
const textLayers = new Map(); // slot -> {n, div, divs, strs, task, ready, painted}

function addTextLayer(el) {
  const n = Number(el.dataset.n);
  const page = base[n - 1].p;
  const viewport = page.getViewport({ scale });
  const div = document.createElement('div');
  div.className = 'tl';
  div.style.setProperty('--scale-factor', viewport.scale);
  // divs[i] shows strs[i], the string of the page's text item i, as the page's text content lists them.
  const layer = { n, div, divs: [], strs: [], ready: false, painted: new Set() };
  layer.task = pdfjsLib.renderTextLayer({
    textContentSource: page.streamTextContent(),
    container: div,
    viewport,
    textDivs: layer.divs,
    textContentItemsStr: layer.strs,
  });
  textLayers.set(el, layer);
  layer.task.promise.then(
    () => {
      if (textLayers.get(el) !== layer) return;
      const end = document.createElement('div');
      end.className = 'tl-end';
      div.append(end);
      el.insertBefore(div, el.querySelector(':scope > .links')); // beneath the links, as they are drawn later
      layer.ready = true;
      emit('text-layer', layer);
      trimCanvases();
    },
    () => {},
  ); // released with its slot, or a page whose text cannot be read: it stays a picture only
}

function releaseTextLayer(el) {
  const layer = textLayers.get(el);
  if (!layer) return;
  textLayers.delete(el);
  layer.task.cancel();
  layer.div.remove();
}

function releaseTextLayers() {
  for (const el of [...textLayers.keys()]) releaseTextLayer(el);
}

const textLayerBytes = (el) => (textLayers.get(el)?.divs.length ?? 0) * TEXT_SPAN_BYTES;
countWithSlot(textLayerBytes);
on('drawn', addTextLayer);
on('canvas-released', releaseTextLayer);
on('new-layout', releaseTextLayers);

// While the mouse button is down on a layer its end block covers it, from the pointer down when the
// press is on text, so a drag over the gaps between lines keeps to the text; and the link areas let the
// pointer through, so the drag selects on over them.
function onLayerDown(e) {
  const layer = e.target instanceof Element ? e.target.closest('.tl') : null;
  const end = layer && layer.querySelector('.tl-end');
  if (!end) return;
  pagesEl.classList.add('selecting');
  if (e.target !== layer) {
    const box = layer.getBoundingClientRect();
    end.style.top = `${(Math.max(0, (e.clientY - box.top) / box.height) * 100).toFixed(2)}%`;
  }
  end.classList.add('on');
}

function onLayerUp() {
  pagesEl.classList.remove('selecting');
  for (const end of pagesEl.querySelectorAll('.tl-end.on')) {
    end.style.top = '';
    end.classList.remove('on');
  }
}

// Copied text is plain text only: the layer's text is transparent, and styled text would paste as
// invisible text. Ligatures and other compatibility forms become letters.
const plainText = (text) => pdfjsLib.normalizeUnicode(text).replaceAll('\0', '');

// A selection within the pages is copied as it stands; the whole document, selected with Ctrl+A, as the
// text of all its pages.
function onCopy(e) {
  if (!doc) return;
  if (wholeSelected()) {
    copyDocument(e);
    return;
  }
  const sel = getSelection();
  if (!sel.rangeCount || sel.isCollapsed || !pagesEl.contains(sel.getRangeAt(0).commonAncestorContainer)) return;
  e.clipboardData.setData('text/plain', plainText(sel.toString()));
  e.preventDefault();
}

// Select all: the whole document. Only the drawn pages can show it, so they show their text selected,
// pages drawn later too, until the next press of the mouse or a text field takes the focus; a copy
// meanwhile takes every page's text. Reading the texts begins at once, as a copy is likely to follow.
let selectedDoc = null; // the document selected whole
const wholeSelected = () => selectedDoc !== null && selectedDoc === doc;
function selectPageText() {
  selectedDoc = doc;
  documentText();
  showWholeSelection();
}

function showWholeSelection() {
  const layers = [...pagesEl.querySelectorAll('.tl')].filter((div) => div.querySelector('span'));
  const sel = getSelection();
  sel.removeAllRanges();
  if (!layers.length) return;
  const range = document.createRange();
  range.setStart(layers[0], 0);
  range.setEnd(layers[layers.length - 1], layers[layers.length - 1].childNodes.length);
  sel.addRange(range);
}

// A newly opened document: the text read for a copy of the previous one, and its selection, go with it.
function forgetText() {
  reading = null;
  selectedDoc = null;
}

on('text-layer', () => {
  if (wholeSelected()) showWholeSelection();
});

function unselectWhole(e) {
  if (e.type === 'mousedown' || e.target instanceof HTMLInputElement) selectedDoc = null;
}

// The whole document's text, its pages in order with an empty line between them, read in slices (the
// texts find reads, into the same store) so the window stays responsive. A text that would pass
// COPY_LIMIT characters ends with the last page that fits (at least the start of page 1): {text, pages}.
// One reading per document; `reading.work`, once set, shows its progress.
const COPY_LIMIT = 16 * 2 ** 20;
let reading = null; // {doc, done, result, promise, work}: result null until read, or when given up
function documentText() {
  if (reading && reading.doc === doc) return reading;
  const d = doc;
  const r = { doc: d, done: 0, result: null, work: null };
  r.promise = (async () => {
    const parts = [];
    let length = 0;
    let sliceStart = performance.now();
    for (let n = 1; n <= d.numPages; n++) {
      const t = await pageText(n);
      if (doc !== d) return null;
      const page = plainText(t.text).replace(/\n+$/, '');
      if (length + page.length > COPY_LIMIT) {
        if (!parts.length) parts.push(page.slice(0, COPY_LIMIT));
        break;
      }
      parts.push(page);
      length += page.length + 2;
      r.done = n;
      r.work?.set(n, d.numPages, 'pages');
      if (performance.now() - sliceStart > FIND_SLICE_MS) {
        await nextTurn();
        if (doc !== d) return null;
        sliceStart = performance.now();
      }
    }
    return (r.result = { text: parts.join('\n\n'), pages: parts.length });
  })();
  reading = r;
  return r;
}

const MSG_COPY_FAILED = 'Could not copy the text.';
const MSG_COPY_LATER = 'The text is still being read. Copy again in a moment.';
const copiedNote = ({ pages }, total) =>
  pages < total
    ? `Copied the text of pages 1 to ${amount(pages)} of ${amount(total)}: the rest is too long to copy at once.`
    : `Copied the text of all ${amount(total)} pages.`;

// Copies the whole document's text: at once when it has been read, else once it has, through the async
// clipboard (the copy event's data must be given before the event returns), with its progress on the
// header's bar.
function copyDocument(e) {
  const r = documentText();
  const total = r.doc.numPages;
  if (r.result) {
    e.clipboardData.setData('text/plain', r.result.text);
    e.preventDefault();
    toast(copiedNote(r.result, total));
    return;
  }
  e.preventDefault();
  if (!window.ClipboardItem || !navigator.clipboard) {
    // A page without the async clipboard (a plain browser over an insecure address) copies once it has read.
    toast(MSG_COPY_LATER);
    return;
  }
  r.work ??= headerBar('Copying the text of the document');
  r.work.set(r.done, total, 'pages');
  const text = r.promise
    .finally(() => r.work.end())
    .then((result) => {
      if (!result) throw new Error('another document was opened');
      return new Blob([result.text], { type: 'text/plain' });
    });
  navigator.clipboard.write([new ClipboardItem({ 'text/plain': text })]).then(
    () => toast(copiedNote(r.result, total)),
    () => {
      if (doc === r.doc) toast(MSG_COPY_FAILED);
    },
  );
}

// Find. The pages' texts are read on demand (getTextContent), once per document, and searched in slices
// that give the event loop back, so the window stays responsive on a long document. Every query and
// every document takes a new ticket; a search whose ticket is no longer the latest stops at its next
// step and leaves nothing behind, as a drawing does with the render token.
const FIND_SLICE_MS = 10;
const FIND_COUNT_MS = 200; // how often a search under way shows its count
let findBar = null; // the bar and its field and count, made with the first document (makeFind)
let findField = null;
let findCount = null;
let findSaid = null; // the count as a screen reader hears it: only once a search has settled
let textDoc = null; // the document whose texts pageTexts holds
let pageTexts = []; // per page: its searchable text (searchText), or the promise of it
let findTicket = 0;
let found = null; // the latest search: {pages, total, done}; pages[i]: page i + 1's matches as
// [start, end] offsets into its text, flat, or undefined until searched
let current = null; // the current match: {n, i}, match i of page n
let focusBack = null; // what had the focus before the bar opened

const loop = new MessageChannel(); // a turn of the event loop without a timer's minimum delay
const loopTurns = [];
loop.port1.onmessage = () => loopTurns.shift()();
const nextTurn = () =>
  new Promise((resolve) => {
    loopTurns.push(resolve);
    loop.port2.postMessage(null);
  });

// Text as find compares it: compatibility forms taken apart (ligatures, full-width letters), accents
// dropped, lower case. from[k] and to[k] are where folded character k came from in the text; ASCII text
// folds one to one and needs neither.
function fold(text) {
  if (!/[^\0-\x7f]/.test(text)) return { norm: text.toLowerCase(), from: null, to: null };
  let norm = '';
  const from = [];
  const to = [];
  for (let i = 0; i < text.length;) {
    if (text.charCodeAt(i) < 0x80) {
      norm += text[i].toLowerCase();
      from.push(i);
      to.push(++i);
      continue;
    }
    const ch = String.fromCodePoint(text.codePointAt(i));
    let f = ch.normalize('NFKD').toLowerCase().replace(/\p{M}/gu, '');
    if (!f.trim() && ch.trim()) f = ''; // an accent standing on its own (´, ¨) is no part of a word
    for (let k = 0; k < f.length; k++) {
      from.push(i);
      to.push(i + ch.length);
    }
    norm += f;
    i += ch.length;
  }
  return { norm, from: Int32Array.from(from), to: Int32Array.from(to) };
}

// A page's text as find searches it: its items' strings in order, a line break after the last item of
// each line, so a phrase matches across items and lines. starts[i] and ends[i] bound item i in it;
// boxes holds each item's origin, width and height on the page, for scrolling to a match and for naming
// a link by the text in its box. text is the text itself, norm its folded form.
function searchText({ items }) {
  let text = '';
  const starts = new Int32Array(items.length);
  const ends = new Int32Array(items.length);
  const boxes = new Float32Array(items.length * 4);
  items.forEach((item, i) => {
    starts[i] = text.length;
    text += item.str;
    ends[i] = text.length;
    if (item.hasEOL) text += '\n';
    boxes.set([item.transform[4], item.transform[5], item.width, item.height], i * 4);
  });
  return { text, ...fold(text), starts, ends, boxes };
}

function pageText(n) {
  if (textDoc !== doc) {
    textDoc = doc;
    pageTexts = [];
  }
  const texts = pageTexts;
  texts[n - 1] ??= pageOf(n)
    .then((p) => p.getTextContent())
    .then(searchText, () => searchText({ items: [] })) // a page whose text cannot be read has none
    .then((t) => (texts[n - 1] = t));
  return texts[n - 1];
}

// The query as a pattern over folded text: any run of white space matches any run, line breaks too.
function queryPattern(query) {
  const q = fold(query).norm.trim();
  if (!q) return null;
  return new RegExp(q.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\s+/g, '\\s+'), 'gu');
}

function matchesIn({ norm, from, to }, pattern) {
  const out = [];
  pattern.lastIndex = 0;
  for (let m = pattern.exec(norm); m; m = pattern.exec(norm)) {
    const end = m.index + m[0].length;
    out.push(from ? from[m.index] : m.index, to ? to[end - 1] : end);
  }
  return out;
}

const findOpen = () => findBar !== null && !findBar.classList.contains('hide');

// Searches the whole document for the field's text, from the current match (or the top of the current
// page) on, round to where it began; work hears of each page searched.
async function searchDocument(work) {
  const ticket = ++findTicket;
  const pattern = queryPattern(findField.value);
  const from = current ? { n: current.n, at: found.pages[current.n - 1][current.i * 2] } : { n: cur, at: 0 };
  found = null;
  current = null;
  paintAllMatches();
  if (!pattern || !doc) {
    showCount();
    return;
  }
  const d = doc;
  const count = base.length;
  found = { pages: new Array(count), total: 0, done: false };
  showCount();
  let sliceStart = performance.now();
  let shownAt = sliceStart;
  for (let k = 0; k <= count; k++) {
    // The page it began on comes twice: its matches from the start on first, and those before it last.
    const n = ((from.n - 1 + k) % count) + 1;
    const t = await pageText(n);
    if (ticket !== findTicket || doc !== d) return;
    if (k < count) {
      const list = matchesIn(t, pattern);
      found.pages[n - 1] = list;
      found.total += list.length / 2;
      // The first match found becomes the current one; on the page the search began on, the first from
      // where it began.
      const i = current || !list.length ? -1 : k ? 0 : list.findIndex((s, j) => j % 2 === 0 && s >= from.at) / 2;
      if (i >= 0) {
        setCurrent({ n, i });
        showCount();
      } else if (list.length) {
        paintMatchesOf(n);
      }
      work.set(k + 1, count, 'pages');
    } else if (!current && found.total) {
      setCurrent({ n, i: 0 });
    }
    if (performance.now() - sliceStart > FIND_SLICE_MS) {
      // Every change of the count costs a rendering of the window: a few a second serve the reader.
      if (performance.now() - shownAt > FIND_COUNT_MS) {
        showCount();
        shownAt = performance.now();
      }
      await nextTurn();
      if (ticket !== findTicket || doc !== d) return;
      sliceStart = performance.now();
    }
  }
  found.done = true;
  showCount();
}

// "N of M" once every page is searched; until then how many have been found so far. A screen reader is
// told the count once the search has settled, not at each change while it runs.
function showCount() {
  let text = '';
  if (found && !found.done) {
    text = found.total ? `${found.total} found…` : 'Searching…';
  } else if (found) {
    let before = 0;
    for (let n = 1; current && n < current.n; n++) before += found.pages[n - 1].length / 2;
    text = found.total ? `${before + current.i + 1} of ${found.total}` : 'No matches';
  }
  findCount.textContent = text;
  findSaid.textContent = found && !found.done ? '' : text;
}

// The next (dir 1) or previous (dir -1) match, round the document's ends, among the pages searched.
function step(dir) {
  if (!current) return;
  let { n, i } = current;
  i += dir;
  for (;;) {
    const list = found.pages[n - 1];
    if (list && i >= 0 && i < list.length / 2) break;
    n = dir > 0 ? (n % base.length) + 1 : ((n + base.length - 2) % base.length) + 1;
    i = dir > 0 ? 0 : (found.pages[n - 1]?.length ?? 0) / 2 - 1;
  }
  setCurrent({ n, i });
  showCount();
}

function setCurrent(next) {
  const before = current;
  current = next;
  if (before && before.n !== next.n) paintMatchesOf(before.n);
  paintMatchesOf(next.n);
  reveal(next);
}

// Scrolls the current match into view unless it is in view already; the jump takes the page field
// and the page tracking along.
function reveal({ n, i }) {
  const t = pageTexts[n - 1];
  const at = found.pages[n - 1][i * 2];
  let k = 0;
  while (k + 1 < t.starts.length && t.starts[k + 1] <= at) k++;
  const [x0, y0, w, h] = t.boxes.subarray(k * 4, k * 4 + 4);
  const along = t.ends[k] > t.starts[k] ? (at - t.starts[k]) / (t.ends[k] - t.starts[k]) : 0;
  const [x, y] = base[n - 1].p.getViewport({ scale }).convertToViewportPoint(x0 + along * w, y0);
  const el = slots[n - 1];
  const top = el.offsetTop + y - h * scale;
  const bottom = el.offsetTop + y;
  const left = el.offsetLeft + x;
  const seenX = left >= main.scrollLeft && left < main.scrollLeft + main.clientWidth;
  if (top >= main.scrollTop && bottom <= main.scrollTop + main.clientHeight && seenX) {
    setCur(n); // shown where it is, perhaps below the page the tracker names
    markReading();
    return;
  }
  go(n, true);
  main.scrollTo({
    top: top - main.clientHeight / 3,
    left: seenX ? main.scrollLeft : left - main.clientWidth / 3,
    behavior: 'instant',
  });
}

// Marks a drawn page's matches and paints its layer while it has any.
function paintMatches(layer) {
  markMatches(layer);
  lightLayer(layer);
}
on('text-layer', paintMatches);

// Marks the matches of a drawn page in its text layer: the current match strongly, the others lighter.
// The items' spans are rebuilt from their strings, so a layer comes back unmarked as it was made.
function markMatches(layer) {
  for (const k of layer.painted) layer.divs[k].textContent = layer.strs[k];
  layer.painted.clear();
  const list = layer.ready && found && found.pages[layer.n - 1];
  if (!list || !list.length) return;
  const t = pageTexts[layer.n - 1];
  const parts = new Map(); // item -> [[from, to, class], ...], in order
  for (let j = 0, k = 0; j < list.length; j += 2) {
    const cls = current && current.n === layer.n && current.i === j / 2 ? 'hit cur' : 'hit';
    while (t.ends[k] <= list[j] && k + 1 < t.starts.length) k++;
    for (let m = k; m < t.starts.length && t.starts[m] < list[j + 1]; m++) {
      const a = Math.max(list[j], t.starts[m]) - t.starts[m];
      const b = Math.min(list[j + 1], t.ends[m]) - t.starts[m];
      if (b > a) (parts.get(m) ?? parts.set(m, []).get(m)).push([a, b, cls]);
    }
  }
  for (const [m, marks] of parts) {
    const str = layer.strs[m];
    const div = layer.divs[m];
    const pieces = [];
    let at = 0;
    for (const [a, b, cls] of marks) {
      if (a > at) pieces.push(str.slice(at, a));
      const mark = document.createElement('span');
      mark.className = cls;
      mark.textContent = str.slice(a, b);
      pieces.push(mark);
      at = b;
    }
    if (at < str.length) pieces.push(str.slice(at));
    div.replaceChildren(...pieces);
    layer.painted.add(m);
  }
}

// Whether a layer is painted: only while it shows a find match or holds part of the selection.
function lightLayer(layer, sel = getSelection()) {
  const selected = sel.rangeCount > 0 && !sel.isCollapsed && sel.getRangeAt(0).intersectsNode(layer.div);
  layer.div.classList.toggle('lit', layer.painted.size > 0 || selected);
}

function lightLayers() {
  const sel = getSelection();
  for (const layer of textLayers.values()) if (layer.ready) lightLayer(layer, sel);
}

function paintMatchesOf(n) {
  const layer = slots[n - 1] && textLayers.get(slots[n - 1]);
  if (layer) paintMatches(layer);
}

function paintAllMatches() {
  for (const layer of textLayers.values()) paintMatches(layer);
}

function openFind() {
  if (!doc || !findBar) return;
  if (!findOpen()) {
    focusBack = document.activeElement;
    findBar.classList.remove('hide');
    search();
  }
  findField.focus();
  findField.select();
}

function closeFind() {
  if (!findOpen()) return;
  findTicket++;
  found = null;
  current = null;
  paintAllMatches();
  showCount();
  findBar.classList.add('hide');
  if (focusBack && focusBack.isConnected && focusBack !== document.body) focusBack.focus();
  else focusPages();
  focusBack = null;
}

// The find button (in the file group, before Save) and the bar (over the top of the main area) come
// with the first document: until then the page is as it starts, and there is nothing to find.
function makeFind() {
  $('save').insertAdjacentHTML(
    'beforebegin',
    '<button id="find" class="fico" title="Find in document (Ctrl+F)" aria-label="Find"></button>',
  );
  main.insertAdjacentHTML(
    'beforebegin',
    `<div class="findbox">
<div id="findbar" class="hide" role="search">
  <input id="findq" aria-label="Find in document" placeholder="Find in document" autocomplete="off" spellcheck="false">
  <span id="findn" aria-hidden="true"></span>
  <span id="findsay" class="sr" role="status"></span>
  <button id="findprev" class="fico" title="Previous match (Shift+Enter)" aria-label="Previous match"></button>
  <button id="findnext" class="fico" title="Next match (Enter)" aria-label="Next match"></button>
  <button id="findclose" class="fico" title="Close (Escape)" aria-label="Close the find bar"></button>
</div>
</div>`,
  );
  findBar = $('findbar');
  findField = $('findq');
  findCount = $('findn');
  findSaid = $('findsay');
  $('find').addEventListener('click', openFind);
  $('findprev').addEventListener('click', () => step(-1));
  $('findnext').addEventListener('click', () => step(1));
  $('findclose').addEventListener('click', closeFind);
  findField.addEventListener('input', search);
  findField.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.isComposing) return;
    e.preventDefault();
    step(e.shiftKey ? -1 : 1);
  });
}

// A newly opened document: its own texts, and an open bar searches it afresh.
function findNewDocument() {
  findTicket++;
  found = null;
  current = null;
  if (findOpen()) search();
  else showCount();
}

// Ctrl/Cmd+F opens the bar, F3 and Shift+F3 step through the matches, Escape closes the bar; Ctrl/Cmd+A
// outside a text field selects the pages' text.
function onFindKey(e) {
  if (!doc) return;
  const k = String(e.key).toLowerCase();
  const mod = e.ctrlKey || e.metaKey;
  if (mod && k === 'f') openFind();
  else if (e.key === 'F3' && findOpen()) step(e.shiftKey ? -1 : 1);
  else if (e.key === 'F3') openFind();
  else if (e.key === 'Escape' && findOpen()) closeFind();
  else if (mod && k === 'a' && !(e.target instanceof HTMLInputElement)) selectPageText();
  else return;
  e.preventDefault();
}

window.addEventListener('keydown', onFindKey);
document.addEventListener('copy', onCopy);
window.addEventListener('mousedown', unselectWhole, true);
window.addEventListener('focusin', unselectWhole);
pagesEl.addEventListener('mousedown', onLayerDown);
window.addEventListener('mouseup', onLayerUp);
document.addEventListener('selectionchange', lightLayers);

// ---- page colours ---------------------------------------------------------------------------

// Pages show as drawn (Paper) or turned: Dark, light ink on dark grey, and Sepia, brown ink on warm paper.
// A turned page keeps its pictures: where the page paints an image the pixels stay as drawn, and everything
// else (text, line art, vector fills, the paper) has its lightness mapped in OKLab, a perceptual space, with
// its hue kept, so a red heading stays red and a photograph is never a negative. The pictures' places come
// from the page's operator list (the image operators and the transform in force), which the library
// builds again in a few milliseconds; the mapping runs in workers beside the page's thread. Auto is Dark
// while the system prefers dark and Paper otherwise. The choice is kept in the page's own storage where
// there is one; without it the page starts on Paper and the choice holds until the page closes.
const TONE_KEY = 'ovelo.pageColour';
const TONE_LABELS = { paper: 'Paper', dark: 'Dark', sepia: 'Sepia', auto: 'Auto' };
// What black ink and white paper become in each turned tone; every other colour goes between by its lightness.
const TONE_COLOURS = {
  dark: { ink: [224, 224, 224], paper: [34, 34, 34] },
  sepia: { ink: [91, 70, 54], paper: [244, 236, 216] },
};
// A page is split in as many strips as there are workers, turned side by side.
const TONE_WORKERS = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
const systemDark = matchMedia('(prefers-color-scheme: dark)');
let toneChoice = storedTone();
let toneButton = null; // the header's page colour button and its menu, made with the first document
let toneMenu = null;

function storedTone() {
  try {
    const t = localStorage.getItem(TONE_KEY);
    return Object.hasOwn(TONE_LABELS, t) ? t : 'paper';
  } catch {
    return 'paper'; // no storage here (a private window, a page without an origin)
  }
}

function storeTone(t) {
  try {
    localStorage.setItem(TONE_KEY, t);
  } catch {
    // storage full or refused: the choice holds until the page closes
  }
}

// The tone pages are drawn in now: 'paper', 'dark' or 'sepia'.
const pageTone = () => (toneChoice === 'auto' ? (systemDark.matches ? 'dark' : 'paper') : toneChoice);

// sRGB (0 to 255 a channel) to OKLab [L, a, b]. Stands alone: the workers get its source.
function oklab(r, g, b) {
  const lin = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  const [R, G, B] = [lin(r), lin(g), lin(b)];
  const l = Math.cbrt(0.4122214708 * R + 0.5363325363 * G + 0.0514459929 * B);
  const m = Math.cbrt(0.2119034982 * R + 0.6806995451 * G + 0.1073969566 * B);
  const s = Math.cbrt(0.0883024619 * R + 0.2817188376 * G + 0.6299787005 * B);
  return [
    0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
    1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
    0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s,
  ];
}

// OKLab to sRGB packed as 0xRRGGBB. A colour outside sRGB loses chroma, not hue, until it fits.
function packedSrgb(L, a, b) {
  const linear = (k) => {
    const l = (L + k * (0.3963377774 * a + 0.2158037573 * b)) ** 3;
    const m = (L - k * (0.1055613458 * a + 0.0638541728 * b)) ** 3;
    const s = (L - k * (0.0894841775 * a + 1.291485548 * b)) ** 3;
    return [
      4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
      -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
      -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
    ];
  };
  const fits = (c) => c.every((v) => v >= -1e-4 && v <= 1.0001);
  let rgb = linear(1);
  if (!fits(rgb)) {
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 10; i++) {
      const k = (lo + hi) / 2;
      if (fits(linear(k))) lo = k;
      else hi = k;
    }
    rgb = linear(lo);
  }
  const enc = (v) => {
    const c = Math.min(1, Math.max(0, v));
    return Math.round(255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055));
  };
  return (enc(rgb[0]) << 16) | (enc(rgb[1]) << 8) | enc(rgb[2]);
}

// Turns the RGBA pixels px, rows of width pixels from row top of the canvas on, to the tone {ink, paper}
// (OKLab colours), in place, except inside areas, a flat list of [x0, y0, x1, y1) boxes in the canvas's
// pixels. A page has few colours (paper, ink and their blends along glyph edges), so each is worked out once;
// a pixel is read and written as one word (the channels in memory order: red lowest on the little-endian
// machines the web views run on). Stands alone: the workers get its source.
function turnPixels(px, width, top, areas, { ink, paper }) {
  const words = new Uint32Array(px.buffer, px.byteOffset, px.length >> 2);
  const known = new Uint8Array(1 << 16);
  const keys = new Uint32Array(1 << 16);
  const values = new Uint32Array(1 << 16);
  const skip = new Uint8Array(width);
  const height = words.length / width;
  let lastWord = -1;
  let last = 0;
  for (let y = 0; y < height; y++) {
    let skipping = false;
    for (let k = 0; k < areas.length; k += 4) {
      if (areas[k + 1] > y + top || y + top >= areas[k + 3]) continue;
      if (!skipping) skip.fill(0);
      skipping = true;
      skip.fill(1, areas[k], areas[k + 2]);
    }
    for (let x = 0, i = y * width; x < width; x++, i++) {
      if (skipping && skip[x]) continue;
      const word = words[i];
      if (word !== lastWord) {
        const slot = (word ^ (word >>> 16)) & 0xffff;
        if (!known[slot] || keys[slot] !== word) {
          const [L, a, b] = oklab(word & 0xff, (word >>> 8) & 0xff, (word >>> 16) & 0xff);
          const rgb = packedSrgb(
            ink[0] + (paper[0] - ink[0]) * L,
            a + ink[1] + (paper[1] - ink[1]) * L,
            b + ink[2] + (paper[2] - ink[2]) * L,
          );
          known[slot] = 1;
          keys[slot] = word;
          values[slot] = ((word & 0xff000000) | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >>> 16)) >>> 0;
        }
        lastWord = word;
        last = values[slot];
      }
      words[i] = last;
    }
  }
}

const TONES = Object.fromEntries(
  Object.entries(TONE_COLOURS).map(([t, { ink, paper }]) => [t, { ink: oklab(...ink), paper: oklab(...paper) }]),
);

// Where the page paints images, as [x0, y0, x1, y1) boxes in the pixels of a canvas drawn with viewport:
// each image fills the unit square of the transform in force when it is painted. Image masks are not
// among them: they paint in the fill colour, as text does.
function imageAreas({ fnArray, argsArray }, viewport, width, height) {
  const { OPS, Util } = pdfjsLib;
  const areas = [];
  const stack = [];
  let m = [1, 0, 0, 1, 0, 0];
  const add = (unit) => {
    const t = Util.transform(viewport.transform, unit);
    const xs = [t[4], t[0] + t[4], t[2] + t[4], t[0] + t[2] + t[4]];
    const ys = [t[5], t[1] + t[5], t[3] + t[5], t[1] + t[3] + t[5]];
    // The library paints an image at whole pixels, its corners rounded.
    const x0 = Math.max(0, Math.round(Math.min(...xs)));
    const y0 = Math.max(0, Math.round(Math.min(...ys)));
    const x1 = Math.min(width, Math.round(Math.max(...xs)));
    const y1 = Math.min(height, Math.round(Math.max(...ys)));
    if (x1 > x0 && y1 > y0) areas.push(x0, y0, x1, y1);
  };
  const push = (next) => {
    stack.push(m);
    if (Array.isArray(next) && next.length === 6) m = Util.transform(m, next);
  };
  for (let i = 0; i < fnArray.length; i++) {
    const args = argsArray[i];
    switch (fnArray[i]) {
      case OPS.save:
        stack.push(m);
        break;
      case OPS.restore:
      case OPS.paintFormXObjectEnd:
      case OPS.endGroup:
      case OPS.endAnnotation:
        m = stack.pop() ?? m;
        break;
      case OPS.transform:
        m = Util.transform(m, args);
        break;
      case OPS.paintFormXObjectBegin:
        push(args[0]);
        break;
      case OPS.beginGroup:
        push(args[0] && args[0].matrix);
        break;
      case OPS.beginAnnotation:
        // An annotation is drawn in its own space on the page: its transform, then its appearance's matrix.
        stack.push(m);
        m = Util.transform(args[2] || [1, 0, 0, 1, 0, 0], args[3] || [1, 0, 0, 1, 0, 0]);
        break;
      case OPS.paintImageXObject:
      case OPS.paintInlineImageXObject:
        add(m);
        break;
      case OPS.paintInlineImageXObjectGroup:
        for (const entry of args[1]) add(Util.transform(m, entry.transform));
        break;
      case OPS.paintImageXObjectRepeat:
        for (let k = 0; k < args[3].length; k += 2)
          add(Util.transform(m, [args[1], 0, 0, args[2], args[3][k], args[3][k + 1]]));
        break;
      default:
    }
  }
  return areas;
}

// Workers that turn pixels beside the page's thread, made when the page starts turned, when the menu opens
// and at the latest with the first turned page. A worker takes work once it has said it is up, so one that
// cannot start holds no page; until one is up, and where there are none, the page's thread turns pages.
const TONE_WORKER_SCRIPT = `${oklab}\n${packedSrgb}\n${turnPixels}
  postMessage('up');
  onmessage = ({ data: { id, px, width, top, areas, tone } }) => {
    turnPixels(px, width, top, areas, tone);
    postMessage({ id, px }, [px.buffer]);
  };`;
const toneWorkers = []; // { worker, replies: id -> {resolve, reject} }, once each is up
let toneWorkersTried = false;
let toneJobs = 0;

function startToneWorkers() {
  if (toneWorkersTried) return;
  toneWorkersTried = true;
  if (typeof Worker !== 'function') return;
  const url = URL.createObjectURL(new Blob([TONE_WORKER_SCRIPT], { type: 'text/javascript' }));
  try {
    for (let i = 0; i < TONE_WORKERS; i++) {
      const helper = { worker: new Worker(url), replies: new Map() };
      helper.worker.onmessage = ({ data }) => {
        if (data === 'up') {
          toneWorkers.push(helper);
          return;
        }
        helper.replies.get(data.id).resolve(data.px);
        helper.replies.delete(data.id);
      };
      // A worker that fails leaves the pool; the pages it held show as drawn.
      helper.worker.onerror = () => {
        const at = toneWorkers.indexOf(helper);
        if (at >= 0) toneWorkers.splice(at, 1);
        for (const { reject } of helper.replies.values()) reject(new Error('page colour worker failed'));
        helper.worker.terminate();
      };
    }
  } catch {
    // workers refused: the page's thread turns pages
  } finally {
    setTimeout(() => URL.revokeObjectURL(url), 5000); // long enough for every worker to have loaded it
  }
}

// Resolves with px turned; px's buffer goes to the least busy worker and comes back as a new array.
function turned(px, width, top, areas, tone) {
  const helper = toneWorkers.reduce((a, b) => (b.replies.size < a.replies.size ? b : a), toneWorkers[0]);
  if (!helper) {
    turnPixels(px, width, top, areas, tone);
    return Promise.resolve(px);
  }
  return new Promise((resolve, reject) => {
    const id = ++toneJobs;
    helper.replies.set(id, { resolve, reject });
    helper.worker.postMessage({ id, px, width, top, areas, tone }, [px.buffer]);
  });
}

// The operator list that tells where page paints its pictures, asked for when a turned tone is in force (null
// in Paper). Asked for as the page's drawing starts, the library builds it while the page's thread draws.
function pictureOperators(page) {
  if (!TONES[pageTone()]) return null;
  const list = page.getOperatorList();
  list.catch(() => {}); // a drawing that fails or is dropped never asks for it; toneCanvas sees its failure
  return list;
}

// Turns a canvas just drawn with viewport to the tone in force, the pictures' places from operators (what
// pictureOperators gave as its drawing started); Paper leaves it. A page that cannot be turned shows as drawn.
async function toneCanvas(canvas, operators, viewport) {
  const tone = TONES[pageTone()];
  if (!tone || !operators) return;
  startToneWorkers();
  const { width, height } = canvas;
  const rows = Math.ceil(height / Math.max(1, toneWorkers.length));
  try {
    const areas = imageAreas(await operators, viewport, width, height);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const strips = [];
    for (let top = 0; top < height; top += rows) {
      const { data } = ctx.getImageData(0, top, width, Math.min(rows, height - top));
      strips.push(turned(data, width, top, areas, tone).then((px) => [px, top]));
    }
    for (const [px, top] of await Promise.all(strips)) ctx.putImageData(new ImageData(px, width), 0, top);
  } catch {
    // shown as drawn
  }
}

// The body carries the tone for the slots' colour before their drawings come.
function showTone() {
  const tone = pageTone();
  const body = document.body;
  if (tone === 'paper') {
    delete body.dataset.tone;
    body.style.removeProperty('--tone-paper');
  } else {
    body.dataset.tone = tone;
    body.style.setProperty('--tone-paper', `rgb(${TONE_COLOURS[tone].paper.join(' ')})`);
  }
}

// The menu checks the choice in force.
function showToneChoice() {
  if (!toneMenu) return;
  for (const item of toneMenu.children) item.setAttribute('aria-checked', String(item.dataset.tone === toneChoice));
}

// A change of tone draws the pages again, the reading position kept.
function toneChanged(before) {
  showTone();
  showToneChoice();
  if (!doc || pageTone() === before) return;
  const n = cur;
  const frac = readingFrac(n);
  layout(n);
  scrollToFrac(n, frac, 'instant');
}

// The choice t is in force from now on, and kept.
function setToneChoice(t) {
  toneChoice = t;
  storeTone(t);
}

function chooseTone(t) {
  const before = pageTone();
  setToneChoice(t);
  toneChanged(before);
}

// The page colour button (in the zoom group, after Fit) and its menu of the four choices.
function makeToneUi() {
  $('fit').insertAdjacentHTML(
    'afterend',
    `<button id="tone" title="Page colour" aria-label="Page colour"
    aria-haspopup="menu" aria-expanded="false" aria-controls="tonemenu"><svg width="18" height="18"
    viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2.2" aria-hidden="true"><circle cx="12"
    cy="12" r="8"/><path d="M12 4a8 8 0 0 1 0 16z" fill="currentColor"/></svg></button>`,
  );
  toneButton = $('tone');
  toneMenu = document.createElement('div');
  toneMenu.id = 'tonemenu';
  toneMenu.className = 'hide';
  toneMenu.setAttribute('role', 'menu');
  toneMenu.setAttribute('aria-label', 'Page colour');
  for (const [t, label] of Object.entries(TONE_LABELS)) {
    const item = document.createElement('button');
    item.setAttribute('role', 'menuitemradio');
    item.dataset.tone = t;
    item.textContent = label;
    item.tabIndex = -1;
    if (t === 'auto') item.title = 'Dark while the system prefers dark';
    toneMenu.append(item);
  }
  document.querySelector('header').append(toneMenu);
  toneButton.addEventListener('click', () => setToneMenuOpen(toneMenu.classList.contains('hide')));
  toneMenu.addEventListener('click', (e) => {
    const item = e.target.closest('[role="menuitemradio"]');
    if (!item) return;
    chooseTone(item.dataset.tone);
    setToneMenuOpen(false);
    // Chosen with the pointer, the keys go back to the pages (Space would open the menu again); chosen with
    // the keyboard, the focus goes back to the button it came from.
    if (e.detail > 0) focusPages();
    else toneButton.focus();
  });
  toneMenu.addEventListener('keydown', onToneMenuKey);
  window.addEventListener('pointerdown', (e) => {
    if (!toneMenu.contains(e.target) && !toneButton.contains(e.target)) setToneMenuOpen(false);
  });
  showToneChoice();
}

function setToneMenuOpen(open) {
  toneMenu.classList.toggle('hide', !open);
  toneButton.setAttribute('aria-expanded', String(open));
  if (!open) return;
  startToneWorkers(); // up by the time a tone is chosen
  const box = toneButton.getBoundingClientRect();
  toneMenu.style.top = `${box.bottom + 6}px`;
  toneMenu.style.left = `${Math.max(8, Math.min(box.left, innerWidth - toneMenu.offsetWidth - 8))}px`;
  (toneMenu.querySelector('[aria-checked="true"]') || toneMenu.firstChild).focus();
}

// Up and Down move between the choices, Home and End go to the ends, Escape and Tab close the menu.
function onToneMenuKey(e) {
  const items = [...toneMenu.children];
  const i = items.indexOf(document.activeElement);
  let next = null;
  if (e.key === 'ArrowDown') next = items[(i + 1) % items.length];
  else if (e.key === 'ArrowUp') next = items[(i + items.length - 1) % items.length];
  else if (e.key === 'Home') next = items[0];
  else if (e.key === 'End') next = items.at(-1);
  else if (e.key === 'Escape' || e.key === 'Tab') {
    setToneMenuOpen(false);
    toneButton.focus();
  } else return;
  e.preventDefault();
  e.stopPropagation();
  if (next) next.focus();
}

showTone();
if (pageTone() !== 'paper') startToneWorkers(); // up before the first page is drawn
systemDark.addEventListener('change', () => {
  if (toneChoice === 'auto') toneChanged(systemDark.matches ? 'paper' : 'dark');
});
