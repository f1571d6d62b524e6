// What the PDF library draws: a function-based shading, Multiply in a group that is not isolated, black text
// in DeviceCMYK and a JPEG 2000 picture with its own alpha, each read back from page 1's canvas and held
// against the colours another renderer (poppler 22.12) draws for the same fixture, within a tolerance.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './harness.mjs';
import { withViewer, openFixture, pixels, pixelRows, luma, mean } from './viewer.mjs';

const { DRAWINGS } = createRequire(import.meta.url)('../fixtures/make.js');

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Each channel within this of the expected value: room for anti-aliasing and colour rounding, none for a
// wrong colour.
const TOLERANCE = 14;
const near = (got, want, tol = TOLERANCE) => got.every((v, c) => Math.abs(v - want[c]) <= tol);
const rounded = (rgb) => rgb.map(Math.round);

// The mean colour of a 6 × 6 unit square centred on a point of the page.
const spotColour = async (page, [x, y]) => mean(await pixels(page, [x - 3, y - 3, 6, 6]));

// A point at fractions (fx, fy) of a box [x, y, w, h].
const within = ([x, y, w, h], fx, fy) => [x + fx * w, y + fy * h];

// The stand-in pink a library paints for a shading it cannot draw, and its brighter cousin.
const PLACEHOLDERS = [
  [255, 105, 180],
  [255, 0, 255],
];
const placeholderPixels = (px) => px.filter((p) => PLACEHOLDERS.some((pink) => near(p, pink, 40))).length;

// Pixels that stand out of a smooth drawing: some channel more than 48 from both neighbours in its row. A
// gradient changes by a fraction of a level from one pixel to the next; a seam between the pieces a shading
// is drawn in does not.
function seamPixels(rows) {
  let count = 0;
  for (const row of rows) {
    for (let i = 1; i + 1 < row.length; i++) {
      const jumps = (q) => row[i].some((v, c) => Math.abs(v - q[c]) > 48);
      if (jumps(row[i - 1]) && jumps(row[i + 1])) count++;
    }
  }
  return count;
}

const { shading, blend, cmyk, jpx } = DRAWINGS;
const cmykText = [cmyk.x, cmyk.top - cmyk.gap * (cmyk.lines.length - 1), 5 * cmyk.size * 0.72, cmyk.gap + cmyk.size];

// spots: points with the colour poppler draws there (sampled at 144 dpi). placeholderFree: a box with none of
// the stand-in pink. ink: a box whose dark pixels (luma under 128) are of this colour, and at least share of
// the box.
const ROWS = [
  {
    file: 'shading-function.pdf',
    what: 'a function-based shading: red with x, green with y',
    spots: [
      { at: within(shading.box, 0.1, 0.1), rgb: [25, 25, 51] },
      { at: within(shading.box, 0.9, 0.1), rgb: [229, 25, 51] },
      { at: within(shading.box, 0.1, 0.9), rgb: [25, 229, 51] },
      { at: within(shading.box, 0.9, 0.9), rgb: [229, 229, 51] },
      { at: within(shading.box, 0.5, 0.5), rgb: [128, 128, 51] },
    ],
    placeholderFree: shading.box,
  },
  {
    file: 'blend-group.pdf',
    what: 'Multiply in a group that is not isolated: green on the yellow backdrop, cyan on the paper',
    spots: [
      { at: within(blend.box, 0.25, 0.5), rgb: [0, 255, 0] },
      { at: within(blend.box, 0.75, 0.5), rgb: [0, 255, 255] },
      { at: within(blend.backdrop, 0.2, 0.1), rgb: [255, 255, 0] },
    ],
  },
  {
    file: 'cmyk-text.pdf',
    what: 'black text in DeviceCMYK: near black ink, not a bluish grey',
    spots: [],
    ink: { box: cmykText, rgb: [35, 31, 32], share: 0.2 },
  },
  {
    // poppler 22.12 does not apply SMaskInData (it reads the four samples as three and draws stripes), so these
    // colours are the picture's own and the backdrop's, as the fixture writes them.
    file: 'jpx-alpha.pdf',
    what: 'a JPEG 2000 picture with its own alpha: blue where opaque, the orange backdrop where clear',
    spots: [
      { at: within(jpx.image, 0.25, 0.5), rgb: [20, 90, 200] },
      { at: within(jpx.image, 0.75, 0.5), rgb: rounded(jpx.orange.map((v) => v * 255)) },
      { at: within(jpx.backdrop, 0.05, 0.5), rgb: rounded(jpx.orange.map((v) => v * 255)) },
    ],
  },
];

describe('what the library draws', () => {
  for (const { file, what, spots, placeholderFree, ink } of ROWS) {
    test(`${file}: ${what}`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, file);
        const wrong = [];
        for (const { at, rgb } of spots) {
          const got = await spotColour(page, at);
          if (!near(got, rgb)) wrong.push(`at ${rounded(at)}: ${rounded(got)}, not ${rgb}`);
        }
        assert.deepEqual(wrong, [], 'every spot in its colour');
        if (placeholderFree) {
          const pink = placeholderPixels(await pixels(page, placeholderFree, 1));
          assert.equal(pink, 0, `${pink} pixels of the stand-in pink`);
        }
        if (ink) {
          const px = await pixels(page, ink.box);
          const dark = px.filter((p) => luma(p) < 128);
          assert.ok(dark.length >= ink.share * px.length, `ink on ${dark.length} of ${px.length} pixels`);
          // The solid inside of the strokes: anti-aliased edges are lighter and would pull the mean up.
          const solid = dark.filter((p) => luma(p) < luma(ink.rgb) + 20);
          assert.ok(solid.length >= dark.length / 2, `solid ink on ${solid.length} of ${dark.length} dark pixels`);
          const got = mean(solid);
          assert.ok(near(got, ink.rgb), `ink ${rounded(got)}, not ${ink.rgb}`);
          assert.ok(got[2] - got[0] < 8, `ink ${rounded(got)} is bluish`);
        }
      }));
  }

  // Poppler draws the shading smooth; the library draws it in pieces with dark seams between them (some 300
  // pixels of the box at every scale tried). Kept as a known fault of the library, reported, not failed.
  test(
    'shading-function.pdf: no seams between the pieces the shading is drawn in',
    { todo: 'the library leaves seams between the pieces of a function-based shading' },
    () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, 'shading-function.pdf');
        const seams = seamPixels(await pixelRows(page, shading.box));
        assert.equal(seams, 0, `${seams} pixels of seams`);
      }),
  );
});
