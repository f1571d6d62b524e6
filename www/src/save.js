// Save: the document's bytes exactly as read, through the host, the preview host's downloads service or a
// browser download.
import { b64 } from './base64.js';
import { AB, HB, dl } from './bridge.js';
import { toast } from './messages.js';
import { view } from './state.js';

const pdfBlob = () => new Blob([view.bytes], { type: 'application/pdf' });

export async function save() {
  if (!view.bytes) return;
  if (AB) {
    AB.save(b64(view.bytes), view.fileName);
    return;
  }
  if (HB) {
    try {
      // A bridge that carries binary arguments takes the bytes themselves; base64 text for one that does not.
      const data = HB.binaryArgs === true ? view.bytes : b64(view.bytes);
      const r = await HB.invoke('save_pdf', { data, name: view.fileName });
      if (typeof r === 'string' && r) toast(`Saved ${r}`);
    } catch {
      toast('Could not save the file.');
    }
    return;
  }
  if (dl) {
    try {
      await dl.save({ filename: view.fileName, data: pdfBlob() });
      toast(`Saved ${view.fileName}`);
    } catch {
      toast('Save was cancelled.');
    }
    return;
  }
  const url = URL.createObjectURL(pdfBlob());
  const a = document.createElement('a');
  a.href = url;
  a.download = view.fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 5000);
}
