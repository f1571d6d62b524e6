// Helpers for the viewer tests: opening fixtures, a scriptable fake host bridge, hooks into the PDF
// library (held or failing renders, held opens) and readers of what the page shows.
import { readFileSync } from 'node:fs';
import { openPage, fixture } from './harness.mjs';
import { readView } from '../view-state.mjs';

export const MSG = {
  engine: 'The PDF engine could not load. Check your connection and reload.',
  notPdf: 'That file is not a PDF.',
  locked: 'This PDF is password protected.',
  open: 'Could not open this PDF.',
};

// A host bridge whose calls wait until the test answers them (answer()), recorded in order. Its events
// (hostEvent()) reach the listeners as the real bridge's do, as {event, payload}.
function fakeHostBridge() {
  const calls = [];
  const listeners = {};
  const emit = (event, payload) => {
    for (const handler of listeners[event] || []) handler({ event, payload });
  };
  window.__host = { calls, listeners, emit };
  window.hostBridge = {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => calls.push({ cmd, args, resolve, reject, answered: false }));
    },
    listen(event, handler) {
      (listeners[event] ||= []).push(handler);
      return Promise.resolve(() => {});
    },
  };
}

// Wraps the PDF library as it is defined, so tests can hold or fail renders of given pages and
// hold the opening of documents and the fetching of given pages. Every render is recorded with its page number and scale, every
// opening and every destroying of a document is counted, and the latest document opened is kept as hooks.doc.
function libraryHooks() {
  const hooks = {
    renders: [],
    inFlight: 0,
    maxInFlight: 0,
    fail: new Set(),
    hold: new Set(),
    held: [],
    opens: 0,
    destroyed: 0,
    holdOpens: 0,
    heldOpens: [],
    doc: null,
    holdPages: new Set(),
    heldPages: [],
    release() {
      for (const go of this.held.splice(0)) go();
    },
    releaseOpens() {
      for (const go of this.heldOpens.splice(0)) go();
    },
    releasePages() {
      this.holdPages.clear();
      for (const go of this.heldPages.splice(0)) go();
    },
  };
  window.__hooks = hooks;
  const wrapPage = (page) => {
    if (page.__wrapped) return page;
    page.__wrapped = true;
    const render = page.render.bind(page);
    page.render = (params) => {
      const n = page.pageNumber;
      hooks.renders.push({ n, scale: params.viewport.scale });
      hooks.inFlight++;
      hooks.maxInFlight = Math.max(hooks.maxInFlight, hooks.inFlight);
      const gate = hooks.hold.has(n) ? new Promise((go) => hooks.held.push(go)) : Promise.resolve();
      const promise = gate
        .then(() => {
          if (hooks.fail.has(n)) throw new Error(`render of page ${n} fails in this test`);
          return render(params).promise;
        })
        .finally(() => {
          hooks.inFlight--;
        });
      return { promise, cancel() {} };
    };
    return page;
  };
  let lib;
  Object.defineProperty(window, 'pdfjsLib', {
    configurable: true,
    get: () => lib,
    set(real) {
      lib = { ...real };
      lib.getDocument = (src) => {
        hooks.opens++;
        const task = real.getDocument(src);
        const gate = hooks.holdOpens > 0 ? (hooks.holdOpens--, new Promise((go) => hooks.heldOpens.push(go))) : null;
        const promise = task.promise.then(async (doc) => {
          if (gate) await gate;
          hooks.doc = doc;
          const destroy = task.destroy.bind(task);
          task.destroy = () => {
            hooks.destroyed++;
            return destroy();
          };
          const getPage = doc.getPage.bind(doc);
          doc.getPage = async (i) => {
            if (hooks.holdPages.has(i)) await new Promise((go) => hooks.heldPages.push(go));
            return wrapPage(await getPage(i));
          };
          return doc;
        });
        return { promise, destroy: () => task.destroy() };
      };
    },
  });
}

export const hostBridge = `(${fakeHostBridge})();`;
export const hooks = `(${libraryHooks})();`;

// Opens the page with the library hooks, and the fake host bridge when host is set.
export async function viewer(browser, { host = false, init = '', ...options } = {}) {
  return openPage(browser, { bridge: host ? hostBridge : null, init: hooks + init, ...options });
}

export async function withViewer(browser, options, fn) {
  const { context, page, requests } = await viewer(browser, options);
  try {
    return await fn(page, requests);
  } finally {
    await context.close();
  }
}

// The number of the latest layout, as the page shows it: every layout replaces every slot, and each
// new slot element gets a fresh mark from this counter.
export async function trackLayouts(page) {
  await page.evaluate(() => {
    window.__layouts = 0;
    new MutationObserver((records) => {
      if (records.some((r) => r.removedNodes.length && r.addedNodes.length === 0)) window.__layouts++;
    }).observe(document.getElementById('pages'), { childList: true });
  });
}
export const layouts = (page) => page.evaluate(() => window.__layouts);

// Opens a fixture through the file input and waits until its first page is drawn.
export async function openFixture(page, file, { wait = true } = {}) {
  await markSlots(page);
  await page.setInputFiles('#fi', fixture(file));
  if (wait) await waitForLoad(page, file);
}

// Marks the slots shown now, so waitForLoad can tell the next document's slots from them.
export const markSlots = (page) =>
  page.evaluate(() => {
    for (const el of document.querySelectorAll('#pages .page')) el.__old = true;
  });

// Waits for the title the page takes once a document named file is shown and all its pages are measured.
// Unlike waitForLoad it waits for no drawing, so it also serves a page whose clock is paused.
export const waitForTitle = (page, file) => page.waitForFunction((n) => document.title === `${n} · Ovelo`, file);

// Waits for a document named file to be shown with its first page drawn.
export async function waitForLoad(page, file) {
  await page.waitForFunction((n) => {
    const first = document.querySelector('#pages .page');
    return document.title === `${n} · Ovelo` && first && !first.__old && first.querySelector('canvas');
  }, file);
  await settle(page);
}

// Waits until no render is under way and two frames have passed (observer reports arrive on frames).
export async function settle(page) {
  for (let i = 0; i < 3; i++) {
    await page.waitForFunction(() => window.__hooks.inFlight === 0);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
}

export const fixtureBytes = (name) => readFileSync(fixture(name));

// A file made in the page from bytes, e.g. for drops and blob addresses.
export function filePayload(name, type, bytes) {
  return { name, type, b64: Buffer.from(bytes).toString('base64') };
}

export async function dropFiles(page, files) {
  await page.evaluate((list) => {
    const dt = new DataTransfer();
    for (const f of list) {
      const bin = Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0));
      dt.items.add(new File([bin], f.name, { type: f.type }));
    }
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true, bubbles: true }));
  }, files);
}

// Waits for the next unanswered call of a host command and returns its arguments.
export async function nextCall(page, cmd) {
  const handle = await page.waitForFunction((c) => {
    const call = window.__host.calls.find((x) => x.cmd === c && !x.seen);
    if (!call) return null;
    call.seen = true;
    return { args: call.args, index: window.__host.calls.indexOf(call) };
  }, cmd);
  return handle.jsonValue();
}

// Sends the host event `event` with its payload to the page's listeners.
export const hostEvent = (page, event, payload) =>
  page.evaluate(([e, p]) => window.__host.emit(e, p), [event, payload]);

// Answers a recorded call: {value}, {bytes: Buffer} or {error}.
export async function answer(page, index, { value = null, bytes, error } = {}) {
  await page.evaluate(
    ({ i, value, b64, error }) => {
      const call = window.__host.calls[i];
      if (error !== undefined) call.reject(error);
      else if (b64 !== undefined) call.resolve(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)).buffer);
      else call.resolve(value);
    },
    { i: index, value, b64: bytes && Buffer.from(bytes).toString('base64'), error },
  );
}

// What the viewer shows: title, messages, controls and slots.
export const state = (page) => page.evaluate(readView);

export const renders = (page) => page.evaluate(() => window.__hooks.renders);

// Returns once a task queued in the page now has run. Promise reactions all run before the next task, so
// whatever chain of them an answer or an event set off has run to its end by then. The task is a message
// channel's, which a test's clock does not hold.
export const nextTask = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(null);
      }),
  );

// Gives the page a clock of its own, stopped: its timers fire only as the test moves it on (runFor).
export async function pauseClock(page) {
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
}

// Scrolls the main area to top and returns once the page has handled the scroll (at once when the position
// stays): scroll events come on frames, and a listener added now runs after the page's own.
export const scrollMain = (page, top) =>
  page.evaluate(
    (t) =>
      new Promise((resolve) => {
        const main = document.getElementById('main');
        const from = main.scrollTop;
        main.scrollTop = t;
        if (main.scrollTop === from) resolve();
        else main.addEventListener('scroll', () => resolve(), { once: true });
      }),
    top,
  );

// Runs act and returns once the page's size observers have seen the main area's new size (observers are
// told in the order they were made, so the page's come first).
export async function resizeBy(page, act) {
  await page.evaluate(() => {
    const main = document.getElementById('main');
    const from = [main.offsetWidth, main.offsetHeight];
    window.__resized = new Promise((resolve) => {
      const watch = new ResizeObserver(() => {
        if (main.offsetWidth === from[0] && main.offsetHeight === from[1]) return;
        watch.disconnect();
        resolve();
      });
      watch.observe(main);
    });
  });
  await act();
  await page.evaluate(() => window.__resized);
}
export const resize = (page, size) => resizeBy(page, () => page.setViewportSize(size));

// Scrolls the main area so that fraction f of page n's height lies on a line `line` px below the top of
// its view (12: the reading line), and returns once the page has handled the scroll.
export const scrollToPoint = async (page, n, f, line = 12) =>
  scrollMain(
    page,
    await page.evaluate(
      ([i, frac, y]) => {
        const slot = document.querySelector(`#pages > .page[data-n="${i}"]`);
        return slot.offsetTop + frac * slot.offsetHeight - y;
      },
      [n, f, line],
    ),
  );

// Waits until the view rests with fraction f of page n on the reading line, or as near as the
// scrollable range allows, and the page field shows n. With f = 0: at rest at the top of page n.
export const waitForPoint = (page, n, f) =>
  page.waitForFunction(
    ([i, frac]) => {
      const main = document.getElementById('main');
      const slot = document.querySelector(`#pages > .page[data-n="${i}"]`);
      const want = Math.min(slot.offsetTop + frac * slot.offsetHeight - 12, main.scrollHeight - main.clientHeight);
      return Math.abs(main.scrollTop - want) < 2 && document.getElementById('pg').value === String(i);
    },
    [n, f],
  );

// The pixels of page 1's canvas inside box [x, y, w, h] (PDF units from the page's bottom left of a Letter
// page, turned a quarter clockwise when rotated), inset by inset canvas pixels on each side, as [[r, g, b], ...].
export function pixels(page, [x, y, w, h], inset = 0, rotated = false) {
  return page.evaluate(
    ({ box: [bx, by, bw, bh], inset: k, rotated: turn }) => {
      const canvas = document.querySelector('#pages > .page > canvas');
      // A quarter turn clockwise puts the page's bottom edge on the left: x from its y, y from its x.
      const [cx, cy, cw, ch] = turn ? [by, bx, bh, bw] : [bx, 792 - by - bh, bw, bh];
      const f = canvas.width / (turn ? 792 : 612);
      const data = canvas
        .getContext('2d')
        .getImageData(
          Math.round(cx * f) + k,
          Math.round(cy * f) + k,
          Math.round(cw * f) - 2 * k,
          Math.round(ch * f) - 2 * k,
        ).data;
      const out = [];
      for (let i = 0; i < data.length; i += 4) out.push([data[i], data[i + 1], data[i + 2]]);
      return out;
    },
    { box: [x, y, w, h], inset, rotated },
  );
}

export const luma = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
export const mean = (px) => [0, 1, 2].map((c) => px.reduce((s, p) => s + p[c], 0) / px.length);

// The same pixels of an upright page as rows, top row first: [[[r, g, b], ...], ...].
export async function pixelRows(page, box) {
  const px = await pixels(page, box);
  const f = await page.evaluate(() => document.querySelector('#pages > .page > canvas').width / 612);
  const width = Math.round(box[2] * f);
  return Array.from({ length: px.length / width }, (_, i) => px.slice(i * width, (i + 1) * width));
}
