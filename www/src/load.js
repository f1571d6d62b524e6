// Loading a document: each source starts a load, which takes the load's number (the latest load wins) and
// shows its progress on the header's bar; the document replaces the one shown once its first page is in.
import { makeToneUi } from './colour-menu.js';
import { forgetText } from './copy.js';
import { closeDocument, colourProfilesReady, copyOfBytes, documentSource } from './document-bytes.js';
import { holdColumn } from './draw.js';
import { $, drop } from './elements.js';
import { on } from './events.js';
import { findNewDocument, makeFind } from './find.js';
import { followShown } from './follow.js';
import { layout } from './layout.js';
import { measureRest } from './measure.js';
import { MSG_ENGINE, showErr } from './messages.js';
import { focusPages, textField } from './navigate.js';
import { forgetOutline, makeOutlineUi, showOutline } from './outline.js';
import { unmeasured } from './pages.js';
import { dropPassword, loadFailed } from './password.js';
import { headerBar } from './progress.js';
import { fitWidth, newLoad, showDocument, view } from './state.js';

// The bar's work of the latest load. Each source of a document starts its load here, which also takes
// the load's number (the latest wins); a newer load takes the bar over.
let loadWork = null;
export function startLoad(name) {
  loadWork = headerBar(`Opening ${name}`, loadWork);
  return newLoad();
}
export function loadProgress(ticket, done, total, unit) {
  if (ticket === view.loads && loadWork) loadWork.set(done, total, unit);
}
export function endLoad(ticket) {
  if (ticket !== view.loads || !loadWork) return;
  loadWork.end();
  loadWork = null;
}

// A load keeps its work on the progress bar until it ends, whichever way.
export function load(file, ticket = startLoad(file.name)) {
  return openDocument(file, ticket).finally(() => endLoad(ticket));
}
on('password', (file) => load(file));

async function openDocument(file, ticket) {
  if (ticket !== view.loads) return;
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
    if (ticket !== view.loads) return;
    loadProgress(ticket, 0, 0); // opening: how long it takes is not known
    const data = new Uint8Array(buffer);
    copy = await copyOfBytes(data, ticket); // pdf.js takes over data
    await colourProfilesReady();
    if (ticket !== view.loads) return;
    nd = await pdfjsLib.getDocument(documentSource(data, file.password)).promise;
    loadProgress(ticket, 0, nd.numPages, 'pages');
    // Page 1 is measured before the open document is touched, so a document without pages leaves it as it was.
    const first = await nd.getPage(1);
    if (ticket !== view.loads) {
      closeDocument(nd);
      return;
    }
    loadProgress(ticket, 1, nd.numPages, 'pages');
    const old = view.doc;
    showDocument(nd, copy, file.name, unmeasured(first, nd.numPages));
    if (old) closeDocument(old);
    forgetOutline(); // its entries lead into the old document
    const fname = $('fname');
    fname.textContent = view.fileName;
    fname.title = view.fileName;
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
    document.title = `${view.fileName} · Ovelo`;
  } catch (e) {
    if (nd && nd !== view.doc) closeDocument(nd);
    if (ticket !== view.loads) return;
    loadFailed(e, { name: file.name, kept: copy, path: file.path }, file.password !== undefined);
  }
}

// The outline's and the find bar's buttons are made with the first document, before its first layout: the
// header may take another line for them, which changes the main area's size.
function documentShown() {
  dropPassword();
  makeOutlineUi();
  makeFind();
  makeToneUi();
}
