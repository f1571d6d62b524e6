// Encoding a print picture as PNG takes longer than drawing it. Where the web view has canvases in
// workers, a few workers encode beside the page's thread, which draws the next pages meanwhile;
// elsewhere, and until they are up, the canvas encodes itself on the page's thread.
const PNG_WORKERS = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
export const SHEETS_IN_FLIGHT = PNG_WORKERS + 1; // print pictures drawn and not yet images: bounds their memory
const PNG_WORKER_SCRIPT = `
  postMessage(typeof OffscreenCanvas === 'function' && 'convertToBlob' in OffscreenCanvas.prototype);
  onmessage = async ({ data: { id, bitmap } }) => {
    let blob = null;
    try {
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      blob = await canvas.convertToBlob({ type: 'image/png' });
      canvas.width = canvas.height = 0; // its memory goes now, not at the worker's next collection
    } catch {
      // answered with no image: the page prints that sheet as the screen shows it
    }
    bitmap.close();
    postMessage({ id, blob });
  };`;
const pngEncoders = []; // { worker, replies: id -> resolve }, once each has said it can encode
let pngEncodersStarted = false;
let pngJobs = 0;

export function startPngEncoders() {
  if (pngEncodersStarted || typeof Worker !== 'function' || typeof createImageBitmap !== 'function') return;
  pngEncodersStarted = true;
  const url = URL.createObjectURL(new Blob([PNG_WORKER_SCRIPT], { type: 'text/javascript' }));
  let starting = PNG_WORKERS;
  const started = () => {
    if (--starting === 0) URL.revokeObjectURL(url);
  }; // each has loaded it or failed
  for (let i = 0; i < PNG_WORKERS; i++) {
    let worker;
    try {
      worker = new Worker(url);
    } catch {
      URL.revokeObjectURL(url);
      break;
    }
    const encoder = { worker, replies: new Map() };
    worker.onmessage = ({ data: able }) => {
      started();
      if (!able) {
        worker.terminate();
        return;
      }
      pngEncoders.push(encoder);
      worker.onmessage = ({ data: { id, blob } }) => {
        encoder.replies.get(id)(blob);
        encoder.replies.delete(id);
      };
    };
    // A worker that fails leaves the pool; what it had to encode comes back without an image.
    worker.onerror = () => {
      const i = pngEncoders.indexOf(encoder);
      if (i >= 0) pngEncoders.splice(i, 1);
      else started();
      for (const resolve of encoder.replies.values()) resolve(null);
      encoder.replies.clear();
      worker.terminate();
    };
  }
}

// The PNG of the canvas's pixels as they are at the call (both ways take them at once), or null.
export function encodePng(canvas) {
  const encoder = pngEncoders.reduce((a, b) => (b.replies.size < a.replies.size ? b : a), pngEncoders[0]);
  if (!encoder) return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  return createImageBitmap(canvas).then(
    (bitmap) =>
      new Promise((resolve) => {
        const id = ++pngJobs;
        encoder.replies.set(id, resolve);
        encoder.worker.postMessage({ id, bitmap }, [bitmap]);
      }),
  );
}
