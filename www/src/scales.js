// The rules for scales, with no page around them: the fit scale for a width, and the zoom's steps and bounds.

export const MIN_SCALE = 0.25;
export const MAX_SCALE = 5;
const STEPS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];

// The scale at which the widest page, widest units wide, fills clientWidth pixels less a margin. Capped, it
// stops near 100 %: a small page is not blown up to a wide window's width, only to 900 pixels at most.
export function fitScaleFor(widest, clientWidth, capped) {
  const s = Math.max(0.1, (clientWidth - 24) / widest);
  return capped ? Math.min(s, Math.max(1, 900 / widest)) : s;
}

export const clampScale = (z) => Math.min(MAX_SCALE, Math.max(MIN_SCALE, z));

// The next step above or below scale; a scale between steps (a fit scale) goes to the nearest step that way.
export const stepUp = (scale) => STEPS.find((s) => s > scale + 0.001) ?? MAX_SCALE;
export const stepDown = (scale) => STEPS.findLast((s) => s < scale - 0.001) ?? MIN_SCALE;
