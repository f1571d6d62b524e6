// The pages' texts as find and the link names read them, read once per document.
import { fold } from './matching.js';
import { pageOf } from './pages.js';
import { view } from './state.js';

let textDoc = null; // the document whose texts pageTexts holds
export let pageTexts = []; // per page: its searchable text (searchText), or the promise of it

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

export function pageText(n) {
  if (textDoc !== view.doc) {
    textDoc = view.doc;
    pageTexts = [];
  }
  const texts = pageTexts;
  texts[n - 1] ??= pageOf(n)
    .then((p) => p.getTextContent())
    .then(searchText, () => searchText({ items: [] })) // a page whose text cannot be read has none
    .then((t) => (texts[n - 1] = t));
  return texts[n - 1];
}
