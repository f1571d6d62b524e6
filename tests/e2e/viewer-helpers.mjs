// What the viewer shows, read from the real web view, and small waits built on it for the
// end-to-end tests of opening, navigating, saving and printing.
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { basename } from 'node:path';
import {
  newWindow,
  pressKeys,
  run,
  searchWindows,
  settledWindows,
  typeText,
  waitFor,
  watchResident,
  xdotool,
} from './harness.mjs';
import { readView } from '../view-state.mjs';

// One snapshot of what the viewer shows, in the page tests' shape.
export const viewState = (app) => app.exec(readView);

// Polls viewState until pick(state) deep-equals-by-JSON `expected`; the error names the last state seen.
export async function waitForView(app, pick, expected, { timeout = 20_000, what } = {}) {
  let last;
  const want = JSON.stringify(expected);
  try {
    return await waitFor(
      async () => {
        last = await viewState(app);
        return JSON.stringify(pick(last)) === want ? last : null;
      },
      { timeout, interval: 100, what: what ?? want },
    );
  } catch (e) {
    e.message += `\nlast view: ${JSON.stringify(last)}`;
    throw e;
  }
}

export const waitForTitle = (app, title, options) =>
  waitForView(app, (s) => s.title, title, { what: `the title "${title}"`, ...options });

// Waits until slot n holds a canvas with something other than white drawn on it (the fixtures'
// pages carry a coloured band and dark digits), so a canvas that was never painted does not count.
export function waitForDrawn(app, n, { timeout = 20_000 } = {}) {
  return waitFor(
    () =>
      app.exec((n) => {
        const canvas = document.querySelector(`#pages > .page[data-n="${n}"] > canvas`);
        if (!canvas || !canvas.width || !canvas.height) return false;
        const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        for (let i = 0; i < data.length; i += 4 * 7) {
          if (data[i + 3] > 0 && data[i] + data[i + 1] + data[i + 2] < 600) return true;
        }
        return false;
      }, n),
    { timeout, interval: 100, what: `page ${n} to be drawn into a canvas` },
  );
}

// Waits until the main area has come to rest at the top of page n (less the 12 px reading gap),
// or at the end of the scrollable range when that top cannot be reached.
export function waitForScrolledTo(app, n, { timeout = 10_000 } = {}) {
  return waitFor(
    () =>
      app.exec((n) => {
        const main = document.getElementById('main');
        const slot = document.querySelector(`#pages > .page[data-n="${n}"]`);
        const target = Math.min(slot.offsetTop - 12, main.scrollHeight - main.clientHeight);
        return Math.abs(main.scrollTop - target) <= 1;
      }, n),
    { timeout, what: `the view to rest at the top of page ${n}` },
  );
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function element(app, css) {
  return (await app.driver.cmd('POST', '/element', { using: 'css selector', value: css }))[ELEMENT];
}

// A click on the element as a user's pointer would make it, through WebDriver.
export async function clickElement(app, css) {
  await app.driver.cmd('POST', `/element/${await element(app, css)}/click`, {});
}

// Clicks the middle of an element with the X pointer, as a user would. There is no window manager under
// Xvfb, so the window sits at 0,0 and page coordinates are screen coordinates.
export async function clickInPage(app, selector) {
  const [x, y] = await app.exec((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  }, selector);
  await xdotool('mousemove', x, y);
  await xdotool('click', 1);
}

// Gives the file input #fi a file the way the file picker does: WebDriver fills it and fires its change.
export async function chooseFile(app, path) {
  await app.driver.cmd('POST', `/element/${await element(app, '#fi')}/value`, { text: path });
}

// The program's own top-level windows, once the set is stable (dialogs not yet open).
export async function programWindows(app) {
  await waitFor(async () => (await searchWindows({ pid: app.pid })).length > 0, { what: "the program's window" });
  return settledWindows(app.pid);
}

// Records every text the toast shows from now on, so a test can tell which notices appeared.
export function recordToasts(app) {
  return app.exec(() => {
    window.e2eToasts = [];
    const t = document.getElementById('toast');
    new MutationObserver(() => {
      if (t.classList.contains('on')) window.e2eToasts.push(t.textContent);
    }).observe(t, {
      childList: true,
      characterData: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['class'],
    });
  });
}

// The distinct notices recorded since recordToasts, in the order they first showed.
export async function toastsSeen(app) {
  const all = await app.exec(() => window.e2eToasts);
  return all.filter((text, i) => text && all.indexOf(text) === i);
}

export const waitForToast = (app, text, timeout = 20_000) =>
  waitFor(async () => (await toastsSeen(app)).includes(text), { timeout, what: `the notice "${text}"` }).catch(
    async (e) => {
      e.message += ` (seen: ${JSON.stringify(await toastsSeen(app))})`;
      throw e;
    },
  );

// In the GTK save dialog: puts a full path into its location field, waits for the completion popup
// to settle (a key pressed while it appears can be lost) and confirms.
export async function chooseInSaveDialog(app, dialog, path) {
  await pressKeys(dialog, 'ctrl+l', 'ctrl+a');
  await typeText(dialog, path);
  await settledWindows(app.pid);
  await pressKeys(dialog, 'Return');
}

// Saves the open document to path with the Save button and the GTK dialog, watching the resident memory of
// the program's processes meanwhile. Answers how long the dialog took to come after the click (toDialog) and
// the notice after the dialog was confirmed (toSaved), in ms, and the memory at the click and at its peak.
export async function saveWatched(app, path, { timeout = 60_000 } = {}) {
  const known = await searchWindows({ pid: app.pid });
  await recordToasts(app);
  const resident = await watchResident(app.pid);
  const clicked = Date.now();
  await clickElement(app, '#save');
  const dialog = await newWindow(app.pid, known, { timeout });
  const toDialog = Date.now() - clicked;
  await chooseInSaveDialog(app, dialog, path);
  const confirmed = Date.now();
  await waitForToast(app, `Saved ${basename(path)}`, timeout);
  return { toDialog, toSaved: Date.now() - confirmed, ...(await resident()) };
}

export async function sha256File(path) {
  return createHash('sha256')
    .update(await readFile(path))
    .digest('hex');
}

// The pixels of one column of a window, top down from row 0, as [r, g, b] triples (8 bits each).
export async function windowColumn(windowId, x, height) {
  const stdout = await run(
    'import',
    ['-window', String(windowId), '-crop', `1x${height}+${x}+0`, '-depth', '8', 'rgb:-'],
    { timeout: 20_000, encoding: 'buffer' },
  );
  return Array.from({ length: stdout.length / 3 }, (_, i) => [stdout[3 * i], stdout[3 * i + 1], stdout[3 * i + 2]]);
}

// Chooses a page colour in the header's menu (Paper, Dark, Sepia or Auto by its data-tone) and waits until
// page 1's slot, or the slot in view, holds its drawing in it; choosing the colour in force draws nothing.
export async function chooseTone(app, tone) {
  const before = await app.exec(() => document.body.dataset.tone ?? 'paper');
  await clickElement(app, '#tone');
  await clickElement(app, `#tonemenu [data-tone="${tone}"]`);
  if (before === tone) return;
  await waitFor(
    () =>
      app.exec(() => {
        const el = document.querySelector(`#pages > .page[data-n="${document.getElementById('pg').value}"]`);
        return el && el.dataset.done !== undefined && el.querySelector(':scope > canvas') !== null;
      }),
    { what: `the page drawn in ${tone}` },
  );
}
