// Links: the link areas of each page, over its drawing, to an address outside or a place in the document,
// and where a destination leads.
import { pagesEl } from './elements.js';
import { on } from './events.js';
import { goToPlace } from './navigate.js';
import { pageText } from './page-texts.js';
import { view } from './state.js';

// The addresses handed to the system's default handler; a link of any other scheme does nothing.
const OUTSIDE_SCHEMES = ['http:', 'https:', 'mailto:'];

export function outsideUrl(url) {
  try {
    return OUTSIDE_SCHEMES.includes(new URL(url).protocol) ? url : null;
  } catch {
    return null;
  }
}

// Where a destination (a name, or an explicit [page, kind, ...arguments]) leads: {n, f}, page n and the
// fraction of its height that goes on the reading line (null: its top); null when the document cannot say.
export async function placeOf(d, dest) {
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
    if (a.subtype !== 'Link' || a.rect?.length !== 4) continue; // the library gives the rectangle as a typed array
    const to = a.url ? outsideUrl(a.url) : a.dest && (await placeOf(d, a.dest));
    if (!to) continue;
    const [x1, y1] = viewport.convertToViewportPoint(a.rect[0], a.rect[1]);
    const [x2, y2] = viewport.convertToViewportPoint(a.rect[2], a.rect[3]);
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
  const areas = await linksOf(view.doc, view.base[n - 1].p);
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
