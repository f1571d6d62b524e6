// Page colours' pixel rules: OKLab both ways, and a canvas's pixels turned outside its pictures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TONE_COLOURS, TONES, oklab, packedSrgb, turnPixels } from '../../www/src/colour-pixels.js';

const packed = ([r, g, b]) => (r << 16) | (g << 8) | b;

test('sRGB colours come back from OKLab as they went in', () => {
  for (const rgb of [
    [0, 0, 0],
    [255, 255, 255],
    [255, 0, 0],
    [12, 200, 90],
    [91, 70, 54],
  ]) {
    assert.equal(packedSrgb(...oklab(...rgb)), packed(rgb), rgb.join(' '));
  }
  const [L, a, b] = oklab(255, 255, 255);
  assert.ok(Math.abs(L - 1) < 1e-6 && Math.abs(a) < 1e-6 && Math.abs(b) < 1e-6);
});

test('a colour outside sRGB keeps its hue and loses chroma until it fits', () => {
  const [r, g, b] = [
    (packedSrgb(0.6, 0.4, 0) >> 16) & 0xff,
    (packedSrgb(0.6, 0.4, 0) >> 8) & 0xff,
    packedSrgb(0.6, 0.4, 0) & 0xff,
  ];
  assert.ok(r > g && r > b, `a strong red stays red: ${r} ${g} ${b}`);
});

// Pixels as a canvas holds them: RGBA bytes.
const pixels = (...colours) => Uint8ClampedArray.from(colours.flatMap(([r, g, b]) => [r, g, b, 255]));
const colourAt = (px, i) => [px[i * 4], px[i * 4 + 1], px[i * 4 + 2], px[i * 4 + 3]];

test('white paper and black ink take the tone, pixels inside a picture stay as drawn', () => {
  for (const tone of ['dark', 'sepia']) {
    const { ink, paper } = TONE_COLOURS[tone];
    // Two rows of three: white, black, red; the picture covers the second row's middle pixel.
    const px = pixels([255, 255, 255], [0, 0, 0], [255, 0, 0], [255, 255, 255], [0, 0, 0], [255, 0, 0]);
    turnPixels(px, 3, 10, [1, 11, 2, 12], TONES[tone]); // rows 10 and 11 of the canvas
    assert.deepEqual(colourAt(px, 0), [...paper, 255], `${tone}: paper`);
    assert.deepEqual(colourAt(px, 1), [...ink, 255], `${tone}: ink`);
    assert.deepEqual(colourAt(px, 3), [...paper, 255], `${tone}: paper on the second row`);
    assert.deepEqual(colourAt(px, 4), [0, 0, 0, 255], `${tone}: the picture's pixel as drawn`);
    const [r, g, b] = colourAt(px, 2);
    assert.ok(r > g && r > b, `${tone}: red stays red (${r} ${g} ${b})`);
  }
});
