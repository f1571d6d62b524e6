// Page colours: Dark and Sepia turn the page's text, line art and paper by lightness with their hues kept,
// and leave its pictures as drawn; the choice is remembered where the page can store it, and Auto follows
// the system's preference.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './harness.mjs';
import { withViewer, openFixture, pixels, luma, mean } from './viewer.mjs';

const { COLOUR_PAGE } = createRequire(import.meta.url)('../fixtures/make.js');
const FILE = 'colours.pdf';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Chooses a page colour in the header's menu and waits for page 1 to be drawn in it.
async function chooseTone(page, tone) {
  await page.click('#tone');
  await page.click(`#tonemenu [data-tone="${tone}"]`);
  await drawnAgain(page);
}

// Page 1's canvas of the layout now in force, once its drawing (and turning) has completed.
const drawnAgain = (page) =>
  page.waitForFunction(() => {
    const el = document.querySelector('#pages > .page');
    return el && el.dataset.done !== undefined && el.querySelector(':scope > canvas');
  });

function hue([r, g, b]) {
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  if (!d) return 0;
  const h = max === r ? (g - b) / d : max === g ? 2 + (b - r) / d : 4 + (r - g) / d;
  return (h * 60 + 360) % 360;
}
const hueGap = (a, b) => Math.min(Math.abs(a - b), 360 - Math.abs(a - b));
// The largest difference of any channel of any pixel between two equally sized lists.
function largestDifference(a, b) {
  let most = 0;
  a.forEach((p, i) => p.forEach((v, c) => (most = Math.max(most, Math.abs(v - b[i][c])))));
  return most;
}

const MARGIN = [20, 740, 40, 40]; // paper only, at the top left
const photo = COLOUR_PAGE.photo.box;

// What page 1 shows in a tone: its margin, its heading's brightest and darkest, the rectangle's colour and
// the photograph's pixels (inset by 2 canvas pixels, away from its edges).
async function look(page) {
  const margin = await pixels(page, MARGIN);
  const heading = (await pixels(page, COLOUR_PAGE.heading)).map(luma);
  return {
    margin: mean(margin),
    headingLightest: Math.max(...heading),
    headingDarkest: Math.min(...heading),
    rect: mean(await pixels(page, COLOUR_PAGE.rect.box, 4)),
    photo: await pixels(page, photo, 2),
  };
}

describe('page colours on the fixture page', () => {
  // Dark on workers and, where the web view has none, on the page's own thread; Sepia alike.
  const cases = [
    { tone: 'dark', how: '' },
    { tone: 'dark', how: ' without workers', init: 'delete window.Worker;' },
    // Workers that never start (a web view that refuses the script): the page's thread turns the pages.
    { tone: 'dark', how: ' with workers that never start', init: 'window.Worker = class { postMessage() {} };' },
    { tone: 'sepia', how: '' },
  ];
  for (const { tone, how, init = '' } of cases) {
    test(`${tone}${how}: paper and text turned, the rectangle's hue kept, the photograph as drawn`, () =>
      withViewer(browser, { init }, async (page) => {
        await openFixture(page, FILE);
        const paper = await look(page);
        assert.ok(luma(paper.margin) > 250, `paper margin ${paper.margin}`);
        assert.ok(paper.headingDarkest < 40, 'black heading on Paper');
        await chooseTone(page, tone);
        const got = await look(page);
        if (tone === 'dark') {
          // A dark grey, not black, with light text on it.
          assert.ok(luma(got.margin) > 15 && luma(got.margin) < 60, `dark margin ${got.margin}`);
          assert.ok(got.headingLightest > 190, `heading's ink ${got.headingLightest}`);
          assert.ok(got.headingDarkest < 60, 'the heading stands on the dark paper');
        } else {
          // Warm paper (red above blue) with dark brown text.
          const [r, g, b] = got.margin;
          assert.ok(luma(got.margin) > 200 && r > b + 15 && r >= g, `sepia margin ${got.margin}`);
          assert.ok(got.headingDarkest < 110, `heading's ink ${got.headingDarkest}`);
        }
        assert.ok(
          hueGap(hue(got.rect), hue(paper.rect)) < 12,
          `rectangle hue ${hue(got.rect)} against ${hue(paper.rect)}`,
        );
        assert.notDeepEqual(got.rect.map(Math.round), paper.rect.map(Math.round), 'the rectangle is turned too');
        assert.ok(largestDifference(got.photo, paper.photo) <= 2, 'the photograph keeps its pixels');
      }));
  }

  // The photograph's place comes from the transforms in force where it is painted: a form's matrix and the
  // page's rotation move it, and a place missed would turn the photograph (or miss it and turn the paper).
  const placed = [
    { file: 'colours-form.pdf', how: 'drawn from a form' },
    { file: 'colours-rotated.pdf', how: 'on a rotated page', rotated: true },
  ];
  for (const { file, how, rotated = false } of placed) {
    test(`dark: a photograph ${how} keeps its pixels, the paper beside it is turned`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, file);
        const paperPhoto = await pixels(page, photo, 2, rotated);
        assert.ok(luma(mean(await pixels(page, MARGIN, 0, rotated))) > 250, 'white paper on Paper');
        await chooseTone(page, 'dark');
        assert.ok(
          largestDifference(await pixels(page, photo, 2, rotated), paperPhoto) <= 2,
          'the photograph keeps its pixels',
        );
        assert.ok(luma(mean(await pixels(page, MARGIN, 0, rotated))) < 60, 'the paper is dark');
        // Right beside the photograph, on each side, the paper is turned: the area is no larger than the picture.
        const [px, py, pw, ph] = photo;
        for (const beside of [
          [px - 6, py, 4, ph],
          [px + pw + 2, py, 4, ph],
          [px, py - 6, pw, 4],
          [px, py + ph + 2, pw, 4],
        ]) {
          assert.ok(
            luma(mean(await pixels(page, beside, 0, rotated))) < 60,
            `dark paper beside the photograph at ${beside}`,
          );
        }
      }));
  }

  test('back to Paper draws the page as it was', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, FILE);
      const paper = await pixels(page, [0, 0, 612, 792]);
      await chooseTone(page, 'dark');
      await chooseTone(page, 'paper');
      assert.equal(largestDifference(await pixels(page, [0, 0, 612, 792]), paper), 0);
    }));
});

describe('the page colour choice', () => {
  const checked = (page) => page.$$eval('#tonemenu [aria-checked="true"]', (items) => items.map((i) => i.dataset.tone));
  const marginLuma = async (page) => luma(mean(await pixels(page, MARGIN)));

  test('the choice is remembered at the next start', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, FILE);
      await chooseTone(page, 'sepia');
      await page.reload({ waitUntil: 'load' });
      await openFixture(page, FILE);
      await drawnAgain(page);
      assert.deepEqual(await checked(page), ['sepia']);
      const [r, , b] = mean(await pixels(page, MARGIN));
      assert.ok(r > b + 15, 'drawn in sepia at once');
    }));

  // Storage that refuses every use, as in a private window or a page without an origin.
  const NO_STORAGE = `Object.defineProperty(window, 'localStorage', {
    get() { throw new DOMException('refused', 'SecurityError'); } });`;
  test('without storage the page starts on Paper and a choice holds until the page closes', () =>
    withViewer(browser, { init: NO_STORAGE }, async (page) => {
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await openFixture(page, FILE);
      assert.deepEqual(await checked(page), ['paper']);
      await chooseTone(page, 'dark');
      assert.ok((await marginLuma(page)) < 60);
      await page.reload({ waitUntil: 'load' });
      await openFixture(page, FILE);
      assert.deepEqual(await checked(page), ['paper']);
      assert.ok((await marginLuma(page)) > 250);
      assert.deepEqual(errors, []);
    }));

  test('Auto is Dark while the system prefers dark, and follows it when it changes', () =>
    withViewer(browser, {}, async (page) => {
      await page.emulateMedia({ colorScheme: 'light' });
      await openFixture(page, FILE);
      await chooseTone(page, 'auto');
      assert.ok((await marginLuma(page)) > 250, 'light system: Paper');
      await page.emulateMedia({ colorScheme: 'dark' });
      await page.waitForFunction(() => document.body.dataset.tone === 'dark');
      await drawnAgain(page);
      assert.ok((await marginLuma(page)) < 60, 'dark system: Dark');
    }));

  test('the menu: keys move between the choices, Escape closes it and gives the focus back', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, FILE);
      await page.click('#tone');
      assert.equal(await page.getAttribute('#tone', 'aria-expanded'), 'true');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.tone), 'paper');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.tone), 'sepia');
      await page.keyboard.press('Escape');
      assert.equal(await page.isVisible('#tonemenu'), false);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'tone');
      assert.deepEqual(await checked(page), ['paper'], 'moving is not choosing');
    }));

  // The pointer leaves the keys with the pages, so Space scrolls instead of opening the menu again; Enter on a
  // choice hands the focus back to the button, as a menu does.
  for (const { how, choose, focused } of [
    { how: 'the pointer', choose: (page) => page.click('#tonemenu [data-tone="sepia"]'), focused: 'main' },
    { how: 'the keyboard', choose: (page) => page.keyboard.press('Enter'), focused: 'tone' },
  ]) {
    test(`a choice made with ${how} leaves the focus on ${focused === 'main' ? 'the pages' : 'the button'}`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, FILE);
        await page.click('#tone');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
        await choose(page);
        assert.deepEqual(await checked(page), ['sepia']);
        assert.equal(await page.evaluate(() => document.activeElement.id), focused);
        if (focused !== 'main') return;
        await page.keyboard.press('Space');
        assert.equal(await page.isVisible('#tonemenu'), false, 'Space did not open the menu again');
      }));
  }
});
