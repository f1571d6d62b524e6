// The form fields of each drawn page, over its canvas: the library's annotation layer shows them as the
// page's own inputs (text, check boxes, radio buttons, choices), with the values the document holds, and
// keeps what the reader types in the document's annotation storage. The canvas is drawn without them
// (draw.js). A layer is made with its slot's canvas and goes with it, as the text layer does. Links are left
// out: the page's own link areas (links.js) keep their rules for where a link may lead. The documents'
// scripts never run.
import { pagesEl } from './elements.js';
import { on } from './events.js';
import { view } from './state.js';

const layers = new Map(); // slot -> its layer's div

// A page's form fields (its widget annotations), read once per page of a document.
const pageFields = new WeakMap();
function fieldsOf(page) {
  if (!pageFields.has(page)) {
    const widgets = page.getAnnotations({ intent: 'display' }).then(
      (all) => all.filter((a) => a.subtype === 'Widget'),
      () => [],
    );
    pageFields.set(page, widgets);
  }
  return pageFields.get(page);
}
export const hasFields = async (page) => (await fieldsOf(page)).length > 0;

// The layer asks its link service only about links and the documents' actions, which it is never given;
// no event bus, so nothing is handed to a script sandbox.
const noLinks = { eventBus: null };

async function addFormLayer(el, canvas) {
  const n = Number(el.dataset.n);
  const page = view.base[n - 1].p;
  const annotations = await fieldsOf(page);
  if (!annotations.length || el.firstChild !== canvas || el.parentNode !== pagesEl || layers.has(el)) return;
  const viewport = page.getViewport({ scale: view.scale }).clone({ dontFlip: true });
  const div = document.createElement('div');
  div.className = 'forms';
  div.style.setProperty('--total-scale-factor', viewport.scale);
  layers.set(el, div);
  const layer = new pdfjsLib.AnnotationLayer({
    div,
    page,
    viewport,
    linkService: noLinks,
    annotationStorage: view.doc.annotationStorage,
    accessibilityManager: null,
    annotationCanvasMap: null,
    annotationEditorUIManager: null,
    structTreeLayer: null,
    commentManager: null,
  });
  try {
    await layer.render({
      viewport,
      div,
      annotations,
      page,
      linkService: noLinks,
      renderForms: true,
      enableScripting: false,
      hasJSActions: false,
      fieldObjects: null,
    });
  } catch {
    layers.delete(el);
    return; // a page whose fields cannot be shown keeps them as drawn
  }
  if (layers.get(el) === div) el.append(div);
}

function releaseFormLayer(el) {
  const div = layers.get(el);
  if (!div) return;
  layers.delete(el);
  div.remove();
}

on('drawn', addFormLayer);
on('canvas-released', releaseFormLayer);
on('new-layout', () => {
  for (const el of [...layers.keys()]) releaseFormLayer(el);
});
