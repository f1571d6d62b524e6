// What the viewer shows, read from the real web view, and small waits built on it for the
// end-to-end tests of opening, navigating, saving and printing.
import { after, before } from 'node:test';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { basename, join } from 'node:path';
import {
  newWindow,
  pressKeys,
  run,
  runOvelo,
  searchWindows,
  settledWindows,
  startOvelo,
  typeText,
  waitFor,
  watchResident,
  workDir,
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

// The middle [x, y] of the element the selector names, in page coordinates (run in the page).
const middleOf = (sel) => {
  const r = document.querySelector(sel).getBoundingClientRect();
  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
};

// A click of the X pointer at [x, y] on the screen, as a user's.
export async function clickAt([x, y]) {
  await xdotool('mousemove', x, y);
  await xdotool('click', 1);
}

// Clicks the middle of an element with the X pointer, as a user would. There is no window manager under
// Xvfb, so the window sits at 0,0 and page coordinates are screen coordinates.
export async function clickInPage(app, selector) {
  await clickAt(await app.exec(middleOf, selector));
}

// Where on the screen the middle of an enabled element is when the program is started with `args`, read
// in a run of its own under WebDriver, for a session without it that presses the element with the
// pointer. Both windows have the configured size and sit at 0,0, so the layout is the same.
export async function screenPlaceOf(selector, { args = [] } = {}) {
  const app = await startOvelo({ args });
  try {
    await waitFor(() => app.exec((sel) => document.querySelector(sel)?.disabled === false, selector), {
      timeout: 30_000,
      what: `${selector} enabled`,
    });
    return await app.exec(middleOf, selector);
  } finally {
    await app.quit();
  }
}

// Runs the program without WebDriver, as a user starts it, for the tests of the enclosing block, from an
// empty folder `out`, with a copy of the fixture `fixture` named `name` in a folder of its own: opened
// from the command line, or with nothing open when `open` is false. Hands over {app, win, out, path}
// (path: the copy's) once its window is there, and ends it after the tests.
export function withoutWebDriver(name, fixture, use, { open = true } = {}) {
  let src;
  let out;
  let app;
  before(
    async () => {
      src = await workDir({ [name]: fixture });
      out = await workDir();
      const path = join(src.dir, name);
      app = await runOvelo({ args: open ? [path] : [], cwd: out.dir });
      use({ app, win: await app.windowId(), out, path });
    },
    { timeout: 120_000 },
  );
  after(
    async () => {
      await app?.kill();
      await src?.remove();
      await out?.remove();
    },
    { timeout: 60_000 },
  );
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

// In a GTK file dialog (save or open): puts a full path into its location field, waits for the completion
// popup to settle (a key pressed while it appears can be lost) and confirms.
export async function chooseInFileDialog(app, dialog, path) {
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
  await chooseInFileDialog(app, dialog, path);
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

// Without WebDriver the page is seen only on screen. Down one column of the window, left of the page's
// digits, the coloured band at the top of the page in view tells the page: b.pdf's page 1 has a cyan
// band, its page 3 a yellow one.
const BAND = {
  cyan: ([r, g, b]) => r < 100 && g > 180 && b > 180,
  yellow: ([r, g, b]) => r > 180 && g > 180 && b < 100,
};
export const pageBandIn = async (win, colour) => (await windowColumn(win, 300, 400)).some(BAND[colour]);
export const pageBandInView = (win, colour) =>
  waitFor(() => pageBandIn(win, colour), {
    timeout: 30_000,
    interval: 200,
    what: `a ${colour} page band in the window`,
  });
