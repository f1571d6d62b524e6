// The canvas budget's rules, with no page around them: how much the drawn canvases may hold, and which go
// when they hold more.

// Canvas memory: keep drawn canvases until their pixels pass a few screens' worth, then let the farthest go.
// A fixed 256 MiB held some 30 pages at 150 % on any screen, and the web view keeps what it once took. The
// floor still holds the last half dozen pages read on a small screen, so going back to them shows them drawn.
const BUDGET_SCREENS = 4;
const BUDGET_FLOOR = 64 * 2 ** 20;
export const budgetFor = (width, height, ratio) =>
  Math.max(BUDGET_FLOOR, BUDGET_SCREENS * width * height * ratio ** 2 * 4);

// Of the drawn slots [{item, distance, bytes}] (distance: how far outside the band, 0 inside), which to let
// go, in order, for total bytes to come within budget: the farthest first, never one within the band.
export function toRelease(slots, total, budget) {
  const out = [];
  if (total <= budget) return out;
  const far = slots.filter((s) => s.distance > 0).sort((a, b) => b.distance - a.distance);
  for (const s of far) {
    if (total <= budget) break;
    total -= s.bytes;
    out.push(s.item);
  }
  return out;
}
