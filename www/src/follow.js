// A document read from a path is followed: the host watches the file and tells the page (file-changed)
// once it has been quiet after a change. The page reads it again and swaps the document in place: the old
// pages stay on screen, under a copy of what the view shows, until the new ones are drawn at the same scale
// and reading position. A file that is not complete yet keeps the old document and waits for the next change.
import { HB } from './bridge.js';
import { drawn } from './budget.js';
import { forgetText } from './copy.js';
import { closeDocument, colourProfilesReady, copyOfBytes, documentSource } from './document-bytes.js';
import { inView, nextReport, viewShown } from './draw.js';
import { $, main } from './elements.js';
import { pathName } from './file-names.js';
import { findNewDocument } from './find.js';
import { layout } from './layout.js';
import { MSG_WAITING, toast } from './messages.js';
import { heading, scrollToFrac } from './navigate.js';
import { showOutline } from './outline.js';
import { measuredPages, takeResized } from './pages.js';
import { renameDocument, showDocument, view } from './state.js';
import { pause, promised } from './turns.js';

let followed = null; // {path, password} of the document shown, when it came from a path
let reloading = false; // a reload is under way
let reloadAgain = false; // the file changed again meanwhile

// The document just shown came from file: the host follows its path, or stops following the one before.
export function followShown(file) {
  const before = followed;
  followed = typeof file.path === 'string' ? { path: file.path, password: file.password } : null;
  if (!HB || !(followed || before)) return;
  const call = followed
    ? () => HB.invoke('follow_file', { path: followed.path })
    : () => HB.invoke('unfollow_file', {});
  promised(call).catch(() => {});
}

export async function fileChanged(payload) {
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
  if (name === view.fileName) return;
  renameDocument(name);
  const fname = $('fname');
  fname.textContent = view.fileName;
  fname.title = view.fileName;
  document.title = `${view.fileName} · Ovelo`;
}

// A writer puts the end-of-file marker last: bytes without it near their end are a file still being written.
const PDF_END = '%%EOF';
function looksComplete(data) {
  const tail = data.subarray(Math.max(0, data.length - 1024));
  return new TextDecoder('latin1').decode(tail).includes(PDF_END);
}

// Reads the followed file again and shows it in place of the document shown, which stays until then.
async function reloadFollowed(from) {
  const ticket = view.loads;
  const shown = view.doc;
  const current = () => ticket === view.loads && view.doc === shown && followed === from;
  let nd = null;
  try {
    const data = new Uint8Array(await HB.invoke('read_pdf', { path: from.path }));
    if (!current()) return;
    if (!looksComplete(data)) throw new Error('incomplete');
    const copy = await copyOfBytes(data, ticket); // pdf.js takes over data
    await colourProfilesReady();
    nd = await pdfjsLib.getDocument(documentSource(data, from.password)).promise;
    const pages = await measuredPages(nd, current);
    if (!pages || !current()) {
      closeDocument(nd);
      return;
    }
    await swapDocument(nd, copy, pages);
  } catch {
    if (nd && nd !== view.doc) closeDocument(nd);
    if (current()) toast(MSG_WAITING);
  }
}

// The new document takes the old one's place at the same scale, page and place in it (the last page when
// the new one is shorter); the view's copy lies over the column until the pages in view are drawn.
const COVER_LONGEST = 5000;
async function swapDocument(nd, copy, pages) {
  const to = heading();
  const n = Math.min(to.n, pages.length);
  const f = n === to.n ? to.f : 0;
  const cover = coverView();
  const old = view.doc;
  showDocument(nd, copy, view.fileName, pages);
  takeResized();
  layout(n);
  scrollToFrac(n, f, 'instant');
  closeDocument(old);
  forgetText();
  findNewDocument();
  showOutline(nd);
  document.title = `${view.fileName} · Ovelo`;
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
  for (const el of view.slots) {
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
