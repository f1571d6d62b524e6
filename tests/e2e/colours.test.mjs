// Dark pages in the real program: the page colour menu turns the page's paper and text while its photograph
// keeps its colours on screen, and the choice is still there at the next start with the same profile.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  closeWindow,
  screenOnFailure,
  screenPixel,
  screenshotScreen,
  startOvelo,
  waitFor,
  workDir,
} from './harness.mjs';
import { chooseTone, waitForDrawn, waitForTitle } from './viewer-helpers.mjs';

const { COLOUR_PAGE } = createRequire(import.meta.url)('../fixtures/make.js');
const results = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', 'test-results');

// Where on the screen a point of page 1 (PDF units from its bottom left) shows; the window sits at 0,0.
const onScreen = (app, [x, y]) =>
  app.exec(
    ([px, py]) => {
      const box = document.querySelector('#pages > .page').getBoundingClientRect();
      return [Math.round(box.left + (px / 612) * box.width), Math.round(box.top + ((792 - py) / 792) * box.height)];
    },
    [x, y],
  );

const [px, py, pw, ph] = COLOUR_PAGE.photo.box;
const POINTS = { margin: [30, 760], photo: [px + pw * 0.3, py + ph * 0.6], heading: [76, 708] };

async function screenColours(app) {
  const out = {};
  for (const [name, point] of Object.entries(POINTS)) out[name] = await screenPixel(...(await onScreen(app, point)));
  return out;
}

const luma = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;

const running = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Closes the window as a person does and waits for the program to end: the web engine writes what the page
// stored some moments later, and the program's end has it written, where stopping the whole session at once
// would not.
async function closeAsAPersonDoes(app) {
  await closeWindow(await app.windowId());
  await waitFor(() => !running(app.pid), { what: 'the program to end after its window closed' });
}

test('Dark in the real program: dark paper, light text, the photograph as it is; remembered at the next start', async () => {
  const work = await workDir({ 'colours.pdf': 'colours.pdf' });
  const data = await mkdtemp(join(tmpdir(), 'ovelo-e2e-profile-')); // one web view profile for both starts
  const env = { XDG_DATA_HOME: data };
  const file = join(work.dir, 'colours.pdf');
  try {
    let app = await startOvelo({ args: [file], env });
    try {
      await screenOnFailure('page colours dark', async () => {
        await waitForTitle(app, 'colours.pdf · Ovelo');
        await waitForDrawn(app, 1);
        const paper = await screenColours(app);
        await chooseTone(app, 'dark');
        await waitFor(async () => luma((await screenColours(app)).margin) < 60, { what: 'the dark page on screen' });
        const dark = await screenColours(app);
        await mkdir(results, { recursive: true });
        await screenshotScreen(join(results, 'e2e-page-colours-dark.png'));
        assert.ok(luma(dark.margin) > 15, `dark grey, not black: ${dark.margin}`);
        assert.ok(luma(dark.heading) > 160 && luma(paper.heading) < 60, `heading ${paper.heading} -> ${dark.heading}`);
        assert.ok(
          dark.photo.every((v, i) => Math.abs(v - paper.photo[i]) <= 3),
          `photograph ${paper.photo} -> ${dark.photo}`,
        );
      });
      await closeAsAPersonDoes(app);
    } finally {
      await app.quit();
    }
    app = await startOvelo({ args: [file], env });
    try {
      await screenOnFailure('page colours remembered', async () => {
        await waitForTitle(app, 'colours.pdf · Ovelo');
        await waitFor(() => app.exec(() => document.body.dataset.tone === 'dark'), { what: 'Dark at the next start' });
      });
    } finally {
      await app.quit();
    }
  } finally {
    await rm(data, { recursive: true, force: true });
    await work.remove();
  }
});
