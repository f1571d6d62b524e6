// The fit scale and the zoom's steps, as rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clampScale, fitScaleFor, stepDown, stepUp } from '../../www/src/scales.js';

test('the fit scale fills the width less the margin, capped near 100 % when asked', () => {
  const cases = [
    // [widest page, client width, capped, scale]
    [612, 1224, false, 1200 / 612],
    [612, 1224, true, 900 / 612], // a Letter page in a wide window stops at 900 pixels
    [612, 624, true, 600 / 612], // narrower than the cap: the width decides
    [200, 2000, true, 4.5], // a small page: 900 pixels across at most
    [1000, 700, true, 0.676], // a wide page below 100 %: the cap never pushes it wider than the window
    [612, 30, false, 0.1], // a sliver of a window: never below a tenth
  ];
  for (const [widest, width, capped, want] of cases) {
    assert.ok(Math.abs(fitScaleFor(widest, width, capped) - want) < 1e-9, `${widest} in ${width}, capped ${capped}`);
  }
});

test('zooming steps to the next step either way and stays within the bounds', () => {
  const cases = [
    // [scale, step up, step down]
    [1, 1.1, 0.9],
    [0.98, 1, 0.9], // a fit scale between steps goes to the nearest step that way
    [1.0005, 1.1, 0.9], // a scale a hair off a step counts as on it
    [1.47, 1.5, 1.25],
    [5, 5, 4],
    [0.25, 0.33, 0.25],
    [0.1, 0.25, 0.25], // below every step
    [7, 5, 5], // above every step
  ];
  for (const [scale, up, down] of cases) {
    assert.equal(stepUp(scale), up, `up from ${scale}`);
    assert.equal(stepDown(scale), down, `down from ${scale}`);
  }
});

test('a zoom to a fixed scale is held within 25 % and 500 %', () => {
  for (const [z, want] of [
    [0.1, 0.25],
    [1.3, 1.3],
    [7, 5],
  ])
    assert.equal(clampScale(z), want);
});
