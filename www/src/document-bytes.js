// A document's bytes on their way to the library: copied in pieces, wrapped as a file, checked for an end,
// the options the library opens them with, and how an open document is let go.
import { loadColourProfiles } from './colour-profiles.js';
import { view } from './state.js';
import { nextTurn } from './turns.js';

// What the library opens a document from. Its data folders are addressed relative to the page and fetched
// only when a document needs them: CMaps and standard font data, the wasm decoders (JBIG2, JPEG 2000, colour
// management) and the colour profiles (CMYK). Its worker code runs on the page's thread, so the worker's own
// fetches are the page's: the library allows them by itself only over http(s), and without them it leaves
// colour management off.
export const documentSource = (data, password) => ({
  data,
  password,
  cMapUrl: 'cmaps/',
  cMapPacked: true,
  standardFontDataUrl: 'standard_fonts/',
  wasmUrl: 'wasm/',
  iccUrl: 'iccs/',
  useWorkerFetch: true,
});

// The colour profile and colour engine that the library reads synchronously, read once for the page and held
// for it (see colour-profiles.js): asked for when the first document opens, so a page with no document reads
// only its own files.
let profiles = null;
export const colourProfilesReady = () => (profiles ??= loadColourProfiles(documentSource()));

// The library closes a document through the task that opened it, which frees its parsed state.
export const closeDocument = (doc) => doc.loadingTask.destroy();

// The document's bytes, copied a piece at a time, each piece in a turn of its own: copying a large file
// at once held the page up (0.8 s a GiB here), so the window froze and the bar never showed while it opened.
const COPY_PIECE = 64 * 2 ** 20;
export async function copyOfBytes(data, ticket) {
  if (data.length <= COPY_PIECE) return data.slice();
  const copy = new Uint8Array(data.length);
  for (let at = 0; at < data.length && ticket === view.loads; at += COPY_PIECE) {
    copy.set(data.subarray(at, at + COPY_PIECE), at);
    await nextTurn();
  }
  return copy;
}

// A file made of bytes the page already holds. A web File would copy them out of the page's process
// and back again when read, which for a large document costs two more copies of it.
export const bytesFile = (buffer, name, type = '') => ({ name, type, arrayBuffer: async () => buffer });
