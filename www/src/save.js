// Save: the document's bytes exactly as read, or the document written again with the form fields the reader
// filled in, through the host, the preview host's downloads service or a browser download.
import { b64 } from './base64.js';
import { AB, HB, dl } from './bridge.js';
import { toast } from './messages.js';
import { view } from './state.js';

// The bytes to hand on: as read while no field has been changed; once one has, the library writes the
// document again with the values the fields hold now (changed: true).
export async function documentBytes() {
  if (view.doc.annotationStorage.size === 0) return { bytes: view.bytes, changed: false };
  return { bytes: await view.doc.saveDocument(), changed: true };
}

export async function save() {
  if (!view.bytes) return;
  let bytes, changed;
  try {
    ({ bytes, changed } = await documentBytes());
  } catch {
    toast('Could not save the file.');
    return;
  }
  const saved = (name) => `Saved ${name}${changed ? ' with your changes' : ''}`;
  if (AB) {
    AB.save(b64(bytes), view.fileName);
    return;
  }
  if (HB) {
    try {
      // A bridge that carries binary arguments takes the bytes themselves; base64 text for one that does not.
      const data = HB.binaryArgs === true ? bytes : b64(bytes);
      const r = await HB.invoke('save_pdf', { data, name: view.fileName });
      if (typeof r === 'string' && r) toast(saved(r));
    } catch {
      toast('Could not save the file.');
    }
    return;
  }
  const pdfBlob = new Blob([bytes], { type: 'application/pdf' });
  if (dl) {
    try {
      await dl.save({ filename: view.fileName, data: pdfBlob });
      toast(saved(view.fileName));
    } catch {
      toast('Save was cancelled.');
    }
    return;
  }
  const url = URL.createObjectURL(pdfBlob);
  const a = document.createElement('a');
  a.href = url;
  a.download = view.fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 5000);
}
