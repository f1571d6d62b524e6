// Text in fonts the document does not embed: CJK text through predefined CMaps, and the standard fonts.
// The lines must be drawn where they stand, nothing elsewhere, and read back as the characters meant;
// renders by the bare library, with and without its data, show that the checks tell the difference.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, origin } from './harness.mjs';
import { withViewer, openFixture, settle, renders, fixtureBytes } from './viewer.mjs';
import {
  textLayout,
  readInk,
  pageAreas,
  inkProblems,
  cjkSquares,
  readText,
  expectedText,
  drawWithLibrary,
  symbolFontProblems,
  STANDARD_FONT_DATA,
} from '../fixtures/text-ink.mjs';

let browser;
let reference; // a plain page with the library, for renders of its own
before(async () => {
  browser = await launch();
  reference = await openPage(browser);
});
after(async () => {
  await reference?.context.close();
  await browser?.close();
});

// Runs a page function of text-ink.mjs with these arguments (page.evaluate passes only one).
const call = (page, fn, ...args) => page.evaluate(`(${fn})(...${JSON.stringify(args)})`);

const slotCanvas = (n) => `#pages > .page[data-n="${n}"] > canvas`;

// Brings page n into view and waits until it is drawn; returns the scale it was drawn at.
async function showPage(page, n) {
  await page.evaluate((n) => document.querySelector(`#pages > .page[data-n="${n}"]`).scrollIntoView(), n);
  await page.waitForFunction((css) => document.querySelector(css), slotCanvas(n));
  await settle(page);
  return (await renders(page)).filter((r) => r.n === n).at(-1).scale;
}

function viewerInk(page, name, n) {
  const { page: size, areas } = pageAreas(name, n);
  return call(page, readInk, slotCanvas(n), size, areas);
}

// Page n of a fixture drawn by the bare library at a scale with the given options, read like the viewer's.
async function referenceInk(name, n, scale, options) {
  const { page } = reference;
  await call(page, drawWithLibrary, 'pdfjsLib', fixtureBytes(name).toString('base64'), n, scale, options, 'reference');
  const { page: size, areas } = pageAreas(name, n);
  return call(page, readInk, '#reference', size, areas);
}

const textOf = (page, n) => call(page, readText, '__hooks.doc', n);

describe('CJK text in non-embedded CID fonts with predefined CMaps', () => {
  const name = 'cjk.pdf';
  textLayout(name).forEach(({ lang }, i) => {
    const n = i + 1;
    test(`${lang} (page ${n}): every line drawn where it stands, each character its own glyph, read back`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, name);
        const scale = await showPage(page, n);
        const { lines } = pageAreas(name, n);
        const inks = await viewerInk(page, name, n);
        assert.deepEqual(inkProblems(lines, inks), []);
        lines.forEach((line, k) => assert.deepEqual(cjkSquares(inks[k], line), { empty: [], alike: [] }, line.text));
        assert.deepEqual(await textOf(page, n), expectedText(lines));

        // Without the CMaps the library draws none of it, and the same check says so.
        const bare = await referenceInk(name, n, scale, {});
        assert.deepEqual(
          inkProblems(lines, bare),
          lines.map((l) => `no ink where "${l.text}" stands`),
        );
      }));
  });

  test("the CMaps come from the page's own cmaps folder, and no font data with them", () =>
    withViewer(browser, {}, async (page, requests) => {
      await openFixture(page, name);
      for (let n = 1; n <= textLayout(name).length; n++) await showPage(page, n);
      assert.deepEqual(
        requests.filter((r) => !r.startsWith(`${origin}/`)),
        [],
      );
      const fetched = requests.map((r) => new URL(r).pathname);
      for (const cmap of [
        'UniJIS-UCS2-H',
        'Adobe-Japan1-UCS2',
        'UniGB-UCS2-H',
        'Adobe-GB1-UCS2',
        'UniCNS-UCS2-H',
        'Adobe-CNS1-UCS2',
        'UniKS-UCS2-H',
        'Adobe-Korea1-UCS2',
      ]) {
        assert.ok(fetched.includes(`/cmaps/${cmap}.bcmap`), `${cmap} in ${fetched.join(' ')}`);
      }
      assert.deepEqual(
        fetched.filter((p) => p.startsWith('/standard_fonts/')),
        [],
      );
    }));
});

describe('the standard fonts, not embedded', () => {
  const name = 'standard-fonts.pdf';

  test("every line drawn where it stands and read back; Symbol and ZapfDingbats in the library's own glyphs", () =>
    withViewer(browser, {}, async (page, requests) => {
      await openFixture(page, name);
      const scale = await showPage(page, 1);
      const { lines } = pageAreas(name, 1);
      const inks = await viewerInk(page, name, 1);
      assert.deepEqual(inkProblems(lines, inks), []);
      assert.deepEqual(await textOf(page, 1), expectedText(lines));

      const withData = await referenceInk(name, 1, scale, STANDARD_FONT_DATA);
      const without = await referenceInk(name, 1, scale, {});
      assert.deepEqual(symbolFontProblems(lines, inks, withData, without), []);
      const fonts = requests.map((r) => new URL(r).pathname).filter((p) => p.startsWith('/standard_fonts/'));
      assert.deepEqual(fonts.sort(), ['/standard_fonts/FoxitDingbats.pfb', '/standard_fonts/FoxitSymbol.pfb']);
    }));
});
