// The page's fixed elements, and the pixel ratio drawings are made at.

export const $ = (id) => document.getElementById(id);
export const main = $('main');
export const pagesEl = $('pages');
export const drop = $('drop');
export const fi = $('fi');

export function dpr() {
  return Math.min(3, window.devicePixelRatio || 1);
}
