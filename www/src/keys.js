// The window's keys for reading (pages, zoom) and for Save and Print.
import { $ } from './elements.js';
import { go } from './navigate.js';
import { save } from './save.js';
import { view } from './state.js';

export function onKey(e) {
  if (!view.doc || (e.target && ['INPUT', 'TEXTAREA', 'SELECT'].includes(e.target.tagName))) return;
  const k = e.key;
  if (k === 'ArrowRight' || (k === 'PageDown' && e.ctrlKey)) go(view.cur + 1);
  else if (k === 'ArrowLeft') go(view.cur - 1);
  else if (k === '+' || k === '=') $('zin').click();
  else if (k === '-') $('zout').click();
  else if (k === 'Home') go(1);
  else if (k === 'End') go(view.base.length);
  else return;
  e.preventDefault();
}

export function onSaveKey(e) {
  if (!view.doc || !(e.ctrlKey || e.metaKey)) return;
  const k = String(e.key).toLowerCase();
  if (k === 's') {
    e.preventDefault();
    save();
  } else if (k === 'p') {
    e.preventDefault();
    $('print').click();
  }
}
