// The outline: a toggle in the header and a panel with the tree, both made when the first document is
// shown, so the page starts with its shell alone. Each entry leads to an address (a text), a place (a
// promise of one) or nowhere (absent). The entry of the section being read is marked.
import { openOutside } from './bridge.js';
import { $, main } from './elements.js';
import { on } from './events.js';
import { layout } from './layout.js';
import { outsideUrl, placeOf } from './links.js';
import { focusPages, goToPlace, readingFrac, scrollToFrac } from './navigate.js';
import { view } from './state.js';

const narrowLayout = matchMedia('(max-width: 640px)');
const TREE_ITEM = '[role="treeitem"]';

let outlinePanel = null;
let outlineTree = null;
let outlineButton = null;
let entryTargets = new WeakMap();
let outlineSections = []; // the entries whose place is known, in reading order: {li, n, f}
let readingEntry = null; // the entry of the section being read
let chosenEntry = null; // {li, aim}: the entry whose jump is settling

// Made once, with the first document.
export function makeOutlineUi() {
  if (outlinePanel) return;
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
  const n = view.cur;
  const frac = view.doc ? readingFrac(n) : 0;
  // Not lost in a hidden panel: the pages take it, so the keys go on scrolling them.
  if (!open && outlinePanel.contains(document.activeElement)) {
    if (view.doc) focusPages();
    else outlineButton.focus();
  }
  outlinePanel.classList.toggle('hide', !open);
  document.body.classList.toggle('side-open', open);
  outlineButton.setAttribute('aria-expanded', String(open));
  placeOutlinePanel();
  if (view.doc && view.fitMode && main.offsetWidth !== width) {
    layout(n);
    scrollToFrac(n, frac, 'instant');
  }
  if (open && readingEntry) keepEntryInView(outlineTree.querySelector('.cur'));
}

// A newly shown document replaces the outline; one without an outline closes the panel.
export async function showOutline(d) {
  makeOutlineUi();
  const items = await d.getOutline().catch(() => null);
  if (d !== view.doc) return;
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
  if (d !== view.doc) return;
  outlineSections = known.sort((a, b) => a.n - b.n || (a.f ?? 0) - (b.f ?? 0));
  markReading();
}

export function forgetOutline() {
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
    chosenEntry = { li, aim: view.aim };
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
  if (!view.lock) markReading();
}

// Once a jump has settled the mark names the section it shows; a jump to an entry keeps that entry, which
// may share its place with others.
function jumpSettled() {
  const chosen = chosenEntry;
  chosenEntry = null;
  if (!chosen || chosen.aim !== view.aim || !chosen.li.isConnected) {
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
export function markReading() {
  if (!view.doc || !outlineSections.length) return;
  const page = view.slots[view.cur - 1];
  const tracking = main.scrollTop + 0.35 * main.clientHeight;
  const line = Math.min(Math.max(tracking, page.offsetTop), page.offsetTop + page.offsetHeight);
  let found = null;
  let lo = 0;
  let hi = outlineSections.length - 1;
  while (lo <= hi) {
    const m = (lo + hi) >> 1;
    const { n, f } = outlineSections[m];
    const el = view.slots[n - 1];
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
