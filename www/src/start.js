// Start-up: the page's script begins here. The controls and the window's events are wired to the modules
// in the order the page has always heard them in.
import { toneChanged } from './colour-menu.js';
import { onCopy, unselectWhole } from './copy.js';
import { $, main, pagesEl } from './elements.js';
import { lightLayers, onFindKey } from './find.js';
import { onKey, onSaveKey } from './keys.js';
import { followResizes, layout } from './layout.js';
import { focusPages, go, onScroll, textField } from './navigate.js';
import { pageTone, readToneChoice, showTone, startToneWorkers, systemDark, toneChoice } from './page-colours.js';
import { endPrint, print } from './print.js';
import { save } from './save.js';
import { listenForFiles, listenToHost, openUrl } from './sources.js';
import { fitWidth, view } from './state.js';
import './annotations.js';
import { onLayerDown, onLayerUp } from './textlayer.js';
import { zoom, zoomIn, zoomOut } from './zoom.js';

// No worker address is set: the head's second module script leaves the library's worker code as the global
// pdfjsWorker, which the library runs on this thread instead of starting a worker.
listenForFiles();

// Navigation and zoom.
main.addEventListener('scroll', onScroll, { passive: true });
$('prev').addEventListener('click', () => go(view.cur - 1));
$('next').addEventListener('click', () => go(view.cur + 1));
$('zin').addEventListener('click', zoomIn);
$('zout').addEventListener('click', zoomOut);
$('zl').addEventListener('click', () => zoom(1));
$('fit').addEventListener('click', () => {
  fitWidth(false);
  layout(view.cur);
});
const pg = $('pg');
pg.addEventListener('change', () => {
  const n = parseInt(pg.value, 10); // leading spaces, a sign, digits; the rest is ignored
  go(n || view.cur);
});
pg.addEventListener('keydown', (e) => {
  if (e.key === 'Enter') focusPages(); // leaving the field commits it; the keys then scroll the pages
});
window.addEventListener('keydown', onKey);

// The keys that scroll the web view's own way (PageUp, PageDown, Space, the arrows) scroll what has the
// focus, so the main area takes it when a document opens and whenever a dialog or a button is done with it.
main.tabIndex = -1;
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
window.oveloOpenUrl = openUrl;

listenToHost();

$('print').addEventListener('click', print);
window.addEventListener('afterprint', endPrint);
window.addEventListener('keydown', onSaveKey);

followResizes();

window.addEventListener('keydown', onFindKey);
document.addEventListener('copy', onCopy);
window.addEventListener('mousedown', unselectWhole, true);
window.addEventListener('focusin', unselectWhole);
pagesEl.addEventListener('mousedown', onLayerDown);
window.addEventListener('mouseup', onLayerUp);
document.addEventListener('selectionchange', lightLayers);

readToneChoice();
showTone();
if (pageTone() !== 'paper') startToneWorkers(); // up before the first page is drawn
systemDark.addEventListener('change', () => {
  if (toneChoice === 'auto') toneChanged(systemDark.matches ? 'paper' : 'dark');
});
