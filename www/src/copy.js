// Copying text: a selection within the pages as plain text, and the whole document (Ctrl+A, then a copy) as
// the text of all its pages, read in slices.
import { pagesEl } from './elements.js';
import { on } from './events.js';
import { toast } from './messages.js';
import { pageText } from './page-texts.js';
import { amount, headerBar } from './progress.js';
import { view } from './state.js';
import { FIND_SLICE_MS, nextTurn } from './turns.js';

// Copied text is plain text only: the layer's text is transparent, and styled text would paste as
// invisible text. Ligatures and other compatibility forms become letters.
const plainText = (text) => pdfjsLib.normalizeUnicode(text).replaceAll('\0', '');

// A selection within the pages is copied as it stands; the whole document, selected with Ctrl+A, as the
// text of all its pages.
export function onCopy(e) {
  if (!view.doc) return;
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
const wholeSelected = () => selectedDoc !== null && selectedDoc === view.doc;
export function selectPageText() {
  selectedDoc = view.doc;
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
export function forgetText() {
  reading = null;
  selectedDoc = null;
}

on('text-layer', () => {
  if (wholeSelected()) showWholeSelection();
});

export function unselectWhole(e) {
  if (e.type === 'mousedown' || e.target instanceof HTMLInputElement) selectedDoc = null;
}

// The whole document's text, its pages in order with an empty line between them, read in slices (the
// texts find reads, into the same store) so the window stays responsive. A text that would pass
// COPY_LIMIT characters ends with the last page that fits (at least the start of page 1): {text, pages}.
// One reading per document; `reading.work`, once set, shows its progress.
const COPY_LIMIT = 16 * 2 ** 20;
let reading = null; // {doc, done, result, promise, work}: result null until read, or when given up
function documentText() {
  if (reading && reading.doc === view.doc) return reading;
  const d = view.doc;
  const r = { doc: d, done: 0, result: null, work: null };
  r.promise = (async () => {
    const parts = [];
    let length = 0;
    let sliceStart = performance.now();
    for (let n = 1; n <= d.numPages; n++) {
      const t = await pageText(n);
      if (view.doc !== d) return null;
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
        if (view.doc !== d) return null;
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
      if (view.doc === r.doc) toast(MSG_COPY_FAILED);
    },
  );
}
