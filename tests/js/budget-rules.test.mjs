// The canvas budget's rules: its size, and which canvases go when the drawn slots hold more.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { budgetFor, toRelease } from '../../www/src/budget-rules.js';

const MiB = 2 ** 20;

test('the budget is four screens of pixels, never below its floor', () => {
  assert.equal(budgetFor(1280, 800, 1), 64 * MiB); // four such screens are less than the floor
  assert.equal(budgetFor(2560, 1440, 2), 4 * 2560 * 1440 * 4 * 4);
  assert.equal(budgetFor(1920, 1080, 3), 4 * 1920 * 1080 * 9 * 4);
});

test('the canvases farthest from the view go first, until the rest fit; none within the band', () => {
  const slot = (item, distance, bytes) => ({ item, distance, bytes });
  const slots = [slot('near', 0, 40), slot('a', 100, 10), slot('b', 900, 10), slot('c', 500, 10), slot('in', 0, 40)];
  const cases = [
    // [total, budget, released]
    [110, 200, []], // within budget: nothing goes
    [110, 100, ['b']],
    [110, 95, ['b', 'c']],
    [110, 90, ['b', 'c']], // down to exactly the budget
    [110, 10, ['b', 'c', 'a']], // over budget with only the band left: the band stays
  ];
  for (const [total, budget, want] of cases) {
    assert.deepEqual(toRelease(slots, total, budget), want, `${total} over ${budget}`);
  }
});
