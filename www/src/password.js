// Passwords. A document that needs one keeps its bytes exactly as read while the prompt waits; the
// password itself goes to the library and nowhere else, and the field is emptied as soon as it is read.
import { bytesFile } from './document-bytes.js';
import { $, drop } from './elements.js';
import { emit } from './events.js';
import { MSG_LOCKED, MSG_OPEN, showErr } from './messages.js';
import { focusPages } from './navigate.js';
import { view } from './state.js';

const MSG_WRONG_PASSWORD = 'Incorrect password.';

let lockedFile = null; // {name, kept, path}: the file waiting for its password
let passwordForm = null;

function makePasswordForm() {
  $('err').insertAdjacentHTML(
    'afterend',
    `<form id="pw" class="pw" autocomplete="off">
    <label for="pwd">Password</label>
    <input id="pwd" type="password" autocomplete="off" spellcheck="false">
    <button type="submit" class="primary">Open</button>
    <button type="button" id="pwno">Cancel</button>
  </form>`,
  );
  passwordForm = $('pw');
  passwordForm.addEventListener('submit', (e) => {
    e.preventDefault();
    const field = passwordForm.querySelector('input');
    const password = field.value;
    field.value = '';
    // The password rides with the file to the library alone.
    if (lockedFile)
      emit('password', {
        ...bytesFile(lockedFile.kept.slice().buffer, lockedFile.name),
        password,
        path: lockedFile.path,
      });
  });
  passwordForm.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') dropPassword();
  });
  $('pwno').addEventListener('click', dropPassword);
}

// The loader's failure: a document that needs a password asks for it (again, after a wrong one), and any
// other failure ends the prompt.
export function loadFailed(e, locked, tried) {
  if (!(e && e.name === 'PasswordException')) {
    dropPassword();
    showErr(MSG_OPEN);
    return;
  }
  lockedFile = locked;
  showErr(tried ? MSG_WRONG_PASSWORD : MSG_LOCKED);
  if (!passwordForm) makePasswordForm();
  if (!passwordForm.isConnected) $('err').after(passwordForm);
  passwordForm.classList.toggle('float', view.doc !== null);
  if (view.doc) drop.classList.remove('hide');
  drop.classList.toggle('veiled', view.doc !== null);
  const field = passwordForm.querySelector('input');
  field.value = '';
  field.focus();
}

export function dropPassword() {
  lockedFile = null;
  if (!passwordForm) return;
  const typing = passwordForm.contains(document.activeElement);
  passwordForm.querySelector('input').value = '';
  passwordForm.remove();
  if (!drop.classList.contains('veiled')) return;
  drop.classList.remove('veiled');
  drop.classList.add('hide'); // the pages are shown again, as before the prompt
  if (typing) focusPages();
}
