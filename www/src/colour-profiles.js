// Colour profiles for the library's worker code running on the page's thread. The library (pdf.js 6) reads
// its CMYK profile (iccUrl) and its colour engine's wasm (wasmUrl) with a synchronous XMLHttpRequest that
// asks for an ArrayBuffer; a window refuses a synchronous request a response type (InvalidAccessError), and
// the library then draws every ICC colour and DeviceCMYK with its rough approximation. So the page reads
// those files first, asynchronously, and answers the library's synchronous requests for exactly those
// addresses from the bytes it holds; every other request goes to the web view as before.

// The files the library reads synchronously, by the option that names their folder.
export const SYNC_FILES = {
  iccUrl: ['CGATS001Compat-v2-micro.icc'],
  wasmUrl: ['qcms_bg.wasm'],
};

// The absolute addresses of those files for a document's options (each folder ends in "/", as the library
// requires), resolved against the page's base address as a request from the page is.
export function syncFileUrls(options, base) {
  const urls = [];
  for (const [option, names] of Object.entries(SYNC_FILES)) {
    const folder = options[option];
    if (typeof folder !== 'string') continue;
    for (const name of names) urls.push(new URL(`${folder}${name}`, base).href);
  }
  return urls;
}

// The address of a request the held bytes answer, or null: a synchronous GET of exactly a held address. A
// query or a fragment makes it another address, so it goes to the web view.
export function heldAddress(held, method, url, async, base) {
  if (async !== false || String(method).toUpperCase() !== 'GET') return null;
  let href;
  try {
    href = new URL(String(url), base).href;
  } catch {
    return null;
  }
  return held.has(href) ? href : null;
}

// A request class that answers the held addresses itself, completed at send() as a synchronous request is,
// and hands everything else to Base untouched.
export function answeringRequest(Base, held, base) {
  return class ColourProfileRequest extends Base {
    #bytes = null;
    #type = '';
    open(...args) {
      const [method, url, async] = args;
      const href = heldAddress(held, method, url, async, base());
      this.#bytes = href ? held.get(href) : null;
      if (!this.#bytes) super.open(...args);
    }
    set responseType(type) {
      if (this.#bytes) this.#type = type;
      else super.responseType = type;
    }
    get responseType() {
      return this.#bytes ? this.#type : super.responseType;
    }
    send(body) {
      if (!this.#bytes) super.send(body);
    }
    get readyState() {
      return this.#bytes ? 4 : super.readyState;
    }
    get status() {
      return this.#bytes ? 200 : super.status;
    }
    get response() {
      // A copy each time: the library may hand its buffer on (to a wasm compile, a typed array), and the
      // held bytes serve every document after this one.
      return this.#bytes ? this.#bytes.slice(0) : super.response;
    }
  };
}

// The bytes at url, read by an asynchronous request: the way the page has read the library's data files on
// every origin it is served from, a custom scheme included.
const readBytes = (Request, url) =>
  new Promise((resolve, reject) => {
    const xhr = new Request();
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    // A custom scheme answers with status 0.
    xhr.onload = () =>
      (xhr.status === 200 || xhr.status === 0) && xhr.response
        ? resolve(xhr.response)
        : reject(new Error(`${url}: ${xhr.status}`));
    xhr.onerror = () => reject(new Error(`${url}: not read`));
    xhr.send();
  });

// Reads the files for a document's options and, when every one came, puts the answering request class in
// place of the page's XMLHttpRequest. Call it before the first document opens: the library decides once per
// page whether its colour engine is usable. A file that does not come leaves the page as it was (the library
// then uses its approximation), so opening never waits on more than the reads.
export async function loadColourProfiles(options, { win = window } = {}) {
  const base = () => win.document.baseURI;
  const Request = win.XMLHttpRequest;
  const held = new Map();
  try {
    await Promise.all(syncFileUrls(options, base()).map(async (url) => held.set(url, await readBytes(Request, url))));
  } catch (error) {
    console.warn('colour profiles not loaded:', error);
    return false;
  }
  if (held.size === 0) return false;
  win.XMLHttpRequest = answeringRequest(Request, held, base);
  return true;
}
