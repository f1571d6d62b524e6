// Messages: the toast at the bottom, and errors, said where they are seen.
import { $, drop } from './elements.js';
import { view } from './state.js';

let toastTimer = 0;

export const MSG_ENGINE = 'The PDF engine could not load. Check your connection and reload.';
export const MSG_NOT_PDF = 'That file is not a PDF.';
export const MSG_LOCKED = 'This PDF is password protected.';
export const MSG_OPEN = 'Could not open this PDF.';
export const MSG_WAITING = 'Waiting for a complete file…';

export function toast(m) {
  const t = $('toast');
  t.textContent = m;
  t.classList.add('on');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => t.classList.remove('on'), 4000);
}

export function showErr(m) {
  $('err').textContent = m;
  // With a document open the drop zone stays hidden behind the pages, so the message is said where it is seen.
  if (view.doc) toast(m);
  else drop.classList.remove('hide');
}
