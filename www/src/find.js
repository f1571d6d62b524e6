// Find. The pages' texts are read on demand (getTextContent), once per document, and searched in slices
// that give the event loop back, so the window stays responsive on a long document. Every query and
// every document takes a new ticket; a search whose ticket is no longer the latest stops at its next
// step and leaves nothing behind, as a drawing does with the render token. The bar, its count and the
// marks on the text layers are this module's.
import { selectPageText } from './copy.js';
import { $, main } from './elements.js';
import { on } from './events.js';
import { matchesIn, queryPattern } from './matching.js';
import { focusPages, go, setCur } from './navigate.js';
import { markReading } from './outline.js';
import { pageText, pageTexts } from './page-texts.js';
import { progressBar } from './progress.js';
import { view } from './state.js';
import { textLayers } from './textlayer.js';
import { FIND_SLICE_MS, nextTurn } from './turns.js';

// A search shows its pages searched of the page count on the find bar's own bar until it ends, whichever
// way (see Find); a newer search takes the bar over.
const searchBar = progressBar('findprogress', (el) => findBar.append(el));
let searchWork = null;
// show: the first match found is scrolled to; a newly opened document is searched without moving its view.
function search({ show = true } = {}) {
  const work = searchBar('Searching the document', searchWork);
  searchWork = work;
  return searchDocument(work, show).finally(() => work.end());
}
const FIND_COUNT_MS = 200; // how often a search under way shows its count
let findBar = null; // the bar and its field and count, made with the first document (makeFind)
let findField = null;
let findCount = null;
let findSaid = null; // the count as a screen reader hears it: only once a search has settled
let findTicket = 0;
let found = null; // the latest search: {pages, total, done}; pages[i]: page i + 1's matches as
// [start, end] offsets into its text, flat, or undefined until searched
let current = null; // the current match: {n, i}, match i of page n
let currentShown = true; // false while the current match has not been scrolled to (a new document's)
let focusBack = null; // what had the focus before the bar opened

const findOpen = () => findBar !== null && !findBar.classList.contains('hide');

// Searches the whole document for the field's text, from the current match (or the top of the current
// page) on, round to where it began; work hears of each page searched.
async function searchDocument(work, show) {
  const ticket = ++findTicket;
  const pattern = queryPattern(findField.value);
  const from = current ? { n: current.n, at: found.pages[current.n - 1][current.i * 2] } : { n: view.cur, at: 0 };
  found = null;
  current = null;
  paintAllMatches();
  if (!pattern || !view.doc) {
    showCount();
    return;
  }
  const d = view.doc;
  const count = view.base.length;
  found = { pages: new Array(count), total: 0, done: false };
  showCount();
  let sliceStart = performance.now();
  let shownAt = sliceStart;
  for (let k = 0; k <= count; k++) {
    // The page it began on comes twice: its matches from the start on first, and those before it last.
    const n = ((from.n - 1 + k) % count) + 1;
    const t = await pageText(n);
    if (ticket !== findTicket || view.doc !== d) return;
    if (k < count) {
      const list = matchesIn(t, pattern);
      found.pages[n - 1] = list;
      found.total += list.length / 2;
      // The first match found becomes the current one; on the page the search began on, the first from
      // where it began.
      const i = current || !list.length ? -1 : k ? 0 : list.findIndex((s, j) => j % 2 === 0 && s >= from.at) / 2;
      if (i >= 0) {
        setCurrent({ n, i }, show);
        showCount();
      } else if (list.length) {
        paintMatchesOf(n);
      }
      work.set(k + 1, count, 'pages');
    } else if (!current && found.total) {
      setCurrent({ n, i: 0 }, show);
    }
    if (performance.now() - sliceStart > FIND_SLICE_MS) {
      // Every change of the count costs a rendering of the window: a few a second serve the reader.
      if (performance.now() - shownAt > FIND_COUNT_MS) {
        showCount();
        shownAt = performance.now();
      }
      await nextTurn();
      if (ticket !== findTicket || view.doc !== d) return;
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
  if (!currentShown) {
    // The first step after a quiet search goes to the match it found.
    setCurrent(current);
    showCount();
    return;
  }
  let { n, i } = current;
  i += dir;
  for (;;) {
    const list = found.pages[n - 1];
    if (list && i >= 0 && i < list.length / 2) break;
    n = dir > 0 ? (n % view.base.length) + 1 : ((n + view.base.length - 2) % view.base.length) + 1;
    i = dir > 0 ? 0 : (found.pages[n - 1]?.length ?? 0) / 2 - 1;
  }
  setCurrent({ n, i });
  showCount();
}

function setCurrent(next, show = true) {
  const before = current;
  current = next;
  currentShown = show;
  if (before && before.n !== next.n) paintMatchesOf(before.n);
  paintMatchesOf(next.n);
  if (show) reveal(next);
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
  const [x, y] = view.base[n - 1].p.getViewport({ scale: view.scale }).convertToViewportPoint(x0 + along * w, y0);
  const el = view.slots[n - 1];
  const top = el.offsetTop + y - h * view.scale;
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

export function lightLayers() {
  const sel = getSelection();
  for (const layer of textLayers.values()) if (layer.ready) lightLayer(layer, sel);
}

function paintMatchesOf(n) {
  const layer = view.slots[n - 1] && textLayers.get(view.slots[n - 1]);
  if (layer) paintMatches(layer);
}

function paintAllMatches() {
  for (const layer of textLayers.values()) paintMatches(layer);
}

function openFind() {
  if (!view.doc || !findBar) return;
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
export function makeFind() {
  if (findBar) return;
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
  findField.addEventListener('input', () => search());
  findField.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.isComposing) return;
    e.preventDefault();
    step(e.shiftKey ? -1 : 1);
  });
}

// A newly opened document: its own texts, and an open bar searches it afresh, leaving the view where the
// document opened (page 1, or a followed file's place); Enter then goes to the match found.
export function findNewDocument() {
  findTicket++;
  found = null;
  current = null;
  if (findOpen()) search({ show: false });
  else showCount();
}

// Ctrl/Cmd+F opens the bar, F3 and Shift+F3 step through the matches, Escape closes the bar; Ctrl/Cmd+A
// outside a text field selects the pages' text.
export function onFindKey(e) {
  if (!view.doc) return;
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
