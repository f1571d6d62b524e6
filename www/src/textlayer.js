// Every drawn page carries pdf.js's text layer over its canvas: transparent text where the page's
// glyphs are, which the mouse selects and copies and on which the find bar marks its matches. A layer
// is made with its slot's canvas and goes with it; its spans count against the canvas budget. It is built
// outside the document and joins its slot when complete: the library measures each piece of text on a
// canvas, and the web view brings the whole document's styles up to date for each measure, so a layer
// built in place took time that grew with the square of its length (30 s for a page of 20,000 pieces).
import { countWithSlot, trimCanvases } from './budget.js';
import { pagesEl } from './elements.js';
import { emit, on } from './events.js';
import { view } from './state.js';

const TEXT_SPAN_BYTES = 2048; // a rough cost of one span of text (element, style, layout box)
export const textLayers = new Map(); // slot -> {n, div, divs, strs, task, ready, painted}

function addTextLayer(el) {
  const n = Number(el.dataset.n);
  const page = view.base[n - 1].p;
  const viewport = page.getViewport({ scale: view.scale });
  const div = document.createElement('div');
  div.className = 'tl';
  // The library sizes the layer and each span in units of this; the page's style reads it (.tl).
  div.style.setProperty('--total-scale-factor', viewport.scale);
  const task = new pdfjsLib.TextLayer({ textContentSource: page.streamTextContent(), container: div, viewport });
  // divs[i] shows strs[i], the string of the page's text item i, as the page's text content lists them.
  const layer = { n, div, divs: task.textDivs, strs: task.textContentItemsStr, task, ready: false, painted: new Set() };
  textLayers.set(el, layer);
  task.render().then(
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
export function onLayerDown(e) {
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

export function onLayerUp() {
  pagesEl.classList.remove('selecting');
  for (const end of pagesEl.querySelectorAll('.tl-end.on')) {
    end.style.top = '';
    end.classList.remove('on');
  }
}
