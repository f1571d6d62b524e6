// Where documents come from: the picker, files dropped on the window, the host's paths (at start, asked
// for, dropped) and addresses.
import { HB } from './bridge.js';
import { bytesFile } from './document-bytes.js';
import { $, fi } from './elements.js';
import { DEFAULT_NAME, isPdfName, pathName } from './file-names.js';
import { fileChanged } from './follow.js';
import { endLoad, load, loadProgress, startLoad } from './load.js';
import { MSG_NOT_PDF, MSG_OPEN, showErr } from './messages.js';
import { view } from './state.js';
import { promised } from './turns.js';

let depth = 0; // drags over the window under way: the enter and leave events of nested elements

// A drop can reach the page twice, as the drop event's files and as the host's drop-files paths, in
// either order: the half that comes first opens it, and the other half of that drop is passed over.
let dropTaken = null; // 'event' or 'paths': the half of the latest drop that was acted on

async function openPath(p) {
  const name = pathName(p);
  const ticket = startLoad(name);
  let data;
  try {
    // A bridge that answers in pieces tells how many bytes have come; another shows the bar without an amount.
    data = await HB.invoke(
      'read_pdf',
      { path: p },
      {
        progress: (received, total) => loadProgress(ticket, received, total, 'bytes'),
      },
    );
  } catch {
    if (ticket === view.loads) showErr(MSG_OPEN);
    endLoad(ticket);
    return;
  }
  load({ ...bytesFile(data, name, 'application/pdf'), path: p }, ticket);
}

// The picker, and files dropped on the window.
export function listenForFiles() {
  $('open').addEventListener('click', () => fi.click());
  $('open2').addEventListener('click', () => fi.click());
  fi.addEventListener('change', () => {
    if (fi.files && fi.files[0]) load(fi.files[0]);
    fi.value = ''; // so choosing the same file again is reported again
  });
  window.addEventListener('dragenter', (e) => {
    e.preventDefault();
    if (depth === 0) dropTaken = null; // a new drag
    depth++;
    document.body.classList.add('over');
  });
  window.addEventListener('dragleave', () => {
    if (--depth <= 0) {
      depth = 0;
      document.body.classList.remove('over');
    }
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    document.body.classList.remove('over');
    const taken = dropTaken;
    dropTaken = null;
    if (taken === 'paths') return; // the host's paths of this drop came first
    const files = [...((e.dataTransfer && e.dataTransfer.files) || [])];
    // A drop of text or of addresses (a link dragged inside the page, too) holds no file and does nothing.
    // Dropped file-manager files may arrive as addresses only; the host then sends their paths (drop-files).
    if (!files.length) return;
    dropTaken = 'event';
    const pdf = files.find((f) => /pdf$/i.test(f.type) || isPdfName(f.name));
    if (pdf) load(pdf);
    else showErr(MSG_NOT_PDF);
  });
}

// The host's files: those it was started with or asked to open, dropped files' paths, and changes to the
// followed file.
export function listenToHost() {
  if (!HB) return;
  const openLast = (list) => {
    if (Array.isArray(list) && list.length) openPath(list[list.length - 1]);
  };
  const openDropped = (list) => {
    if (!Array.isArray(list) || !list.length) return; // a drop that named no file
    if (depth > 0) {
      dropTaken = 'paths'; // the drop event is still to come
    } else if (dropTaken === 'event') {
      dropTaken = null;
      return;
    }
    const p = list.find(isPdfName);
    if (p) openPath(p);
    else showErr(MSG_NOT_PDF);
  };
  promised(() => HB.listen('open-files', (e) => openLast(e.payload))).catch(() => {});
  promised(() => HB.listen('drop-files', (e) => openDropped(e.payload))).catch(() => {});
  promised(() => HB.listen('file-changed', (e) => fileChanged(e.payload))).catch(() => {});
  promised(() => HB.invoke('pending_files', {})).then(openLast, () => {});
}

// An address to open, as the host hands one to the page.
export async function openUrl(url, name) {
  const ticket = startLoad(name || DEFAULT_NAME);
  let data;
  try {
    const response = await fetch(url);
    if (ticket !== view.loads) return;
    data = await response.arrayBuffer();
  } catch {
    if (ticket === view.loads) showErr(MSG_OPEN);
    endLoad(ticket);
    return;
  }
  load(bytesFile(data, name || DEFAULT_NAME), ticket);
}
