// Page colours' pixel rules, with no page around them: sRGB to OKLab and back, turning a canvas's pixels to a
// tone outside the areas where the page paints pictures, and finding those areas in a page's operator list.
// oklab, packedSrgb and turnPixels stand alone: the colour workers get their source.

// What black ink and white paper become in each turned tone; every other colour goes between by its lightness.
export const TONE_COLOURS = {
  dark: { ink: [224, 224, 224], paper: [34, 34, 34] },
  sepia: { ink: [91, 70, 54], paper: [244, 236, 216] },
};

// sRGB (0 to 255 a channel) to OKLab [L, a, b]. Stands alone: the workers get its source.
export function oklab(r, g, b) {
  const lin = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  const [R, G, B] = [lin(r), lin(g), lin(b)];
  const l = Math.cbrt(0.4122214708 * R + 0.5363325363 * G + 0.0514459929 * B);
  const m = Math.cbrt(0.2119034982 * R + 0.6806995451 * G + 0.1073969566 * B);
  const s = Math.cbrt(0.0883024619 * R + 0.2817188376 * G + 0.6299787005 * B);
  return [
    0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
    1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
    0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s,
  ];
}

// OKLab to sRGB packed as 0xRRGGBB. A colour outside sRGB loses chroma, not hue, until it fits.
export function packedSrgb(L, a, b) {
  const linear = (k) => {
    const l = (L + k * (0.3963377774 * a + 0.2158037573 * b)) ** 3;
    const m = (L - k * (0.1055613458 * a + 0.0638541728 * b)) ** 3;
    const s = (L - k * (0.0894841775 * a + 1.291485548 * b)) ** 3;
    return [
      4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
      -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
      -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
    ];
  };
  const fits = (c) => c.every((v) => v >= -1e-4 && v <= 1.0001);
  let rgb = linear(1);
  if (!fits(rgb)) {
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 10; i++) {
      const k = (lo + hi) / 2;
      if (fits(linear(k))) lo = k;
      else hi = k;
    }
    rgb = linear(lo);
  }
  const enc = (v) => {
    const c = Math.min(1, Math.max(0, v));
    return Math.round(255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055));
  };
  return (enc(rgb[0]) << 16) | (enc(rgb[1]) << 8) | enc(rgb[2]);
}

// Turns the RGBA pixels px, rows of width pixels from row top of the canvas on, to the tone {ink, paper}
// (OKLab colours), in place, except inside areas, a flat list of [x0, y0, x1, y1) boxes in the canvas's
// pixels. A page has few colours (paper, ink and their blends along glyph edges), so each is worked out once;
// a pixel is read and written as one word (the channels in memory order: red lowest on the little-endian
// machines the web views run on). Stands alone: the workers get its source.
export function turnPixels(px, width, top, areas, { ink, paper }) {
  const words = new Uint32Array(px.buffer, px.byteOffset, px.length >> 2);
  const known = new Uint8Array(1 << 16);
  const keys = new Uint32Array(1 << 16);
  const values = new Uint32Array(1 << 16);
  const skip = new Uint8Array(width);
  const height = words.length / width;
  let lastWord = -1;
  let last = 0;
  for (let y = 0; y < height; y++) {
    let skipping = false;
    for (let k = 0; k < areas.length; k += 4) {
      if (areas[k + 1] > y + top || y + top >= areas[k + 3]) continue;
      if (!skipping) skip.fill(0);
      skipping = true;
      skip.fill(1, areas[k], areas[k + 2]);
    }
    for (let x = 0, i = y * width; x < width; x++, i++) {
      if (skipping && skip[x]) continue;
      const word = words[i];
      if (word !== lastWord) {
        const slot = (word ^ (word >>> 16)) & 0xffff;
        if (!known[slot] || keys[slot] !== word) {
          const [L, a, b] = oklab(word & 0xff, (word >>> 8) & 0xff, (word >>> 16) & 0xff);
          const rgb = packedSrgb(
            ink[0] + (paper[0] - ink[0]) * L,
            a + ink[1] + (paper[1] - ink[1]) * L,
            b + ink[2] + (paper[2] - ink[2]) * L,
          );
          known[slot] = 1;
          keys[slot] = word;
          values[slot] = ((word & 0xff000000) | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >>> 16)) >>> 0;
        }
        lastWord = word;
        last = values[slot];
      }
      words[i] = last;
    }
  }
}

export const TONES = Object.fromEntries(
  Object.entries(TONE_COLOURS).map(([t, { ink, paper }]) => [t, { ink: oklab(...ink), paper: oklab(...paper) }]),
);

// Where the page paints images, as [x0, y0, x1, y1) boxes in the pixels of a canvas drawn with viewport:
// each image fills the unit square of the transform in force when it is painted. Image masks are not
// among them: they paint in the fill colour, as text does.
export function imageAreas({ fnArray, argsArray }, viewport, width, height) {
  const { OPS, Util } = pdfjsLib;
  const areas = [];
  const stack = [];
  let m = [1, 0, 0, 1, 0, 0];
  const add = (unit) => {
    const t = Util.transform(viewport.transform, unit);
    const xs = [t[4], t[0] + t[4], t[2] + t[4], t[0] + t[2] + t[4]];
    const ys = [t[5], t[1] + t[5], t[3] + t[5], t[1] + t[3] + t[5]];
    // The library paints an image at whole pixels, its corners rounded.
    const x0 = Math.max(0, Math.round(Math.min(...xs)));
    const y0 = Math.max(0, Math.round(Math.min(...ys)));
    const x1 = Math.min(width, Math.round(Math.max(...xs)));
    const y1 = Math.min(height, Math.round(Math.max(...ys)));
    if (x1 > x0 && y1 > y0) areas.push(x0, y0, x1, y1);
  };
  const push = (next) => {
    stack.push(m);
    if (next?.length === 6) m = Util.transform(m, next); // an array, or the typed array the library sends
  };
  for (let i = 0; i < fnArray.length; i++) {
    const args = argsArray[i];
    switch (fnArray[i]) {
      case OPS.save:
        stack.push(m);
        break;
      case OPS.restore:
      case OPS.paintFormXObjectEnd:
      case OPS.endGroup:
      case OPS.endAnnotation:
        m = stack.pop() ?? m;
        break;
      case OPS.transform:
        m = Util.transform(m, args);
        break;
      case OPS.paintFormXObjectBegin:
        push(args[0]);
        break;
      case OPS.beginGroup:
        push(args[0] && args[0].matrix);
        break;
      case OPS.beginAnnotation:
        // An annotation is drawn in its own space on the page: its transform, then its appearance's matrix.
        stack.push(m);
        m = Util.transform(args[2] || [1, 0, 0, 1, 0, 0], args[3] || [1, 0, 0, 1, 0, 0]);
        break;
      case OPS.paintImageXObject:
      case OPS.paintInlineImageXObject:
        add(m);
        break;
      case OPS.paintInlineImageXObjectGroup:
        for (const entry of args[1]) add(Util.transform(m, entry.transform));
        break;
      case OPS.paintImageXObjectRepeat:
        for (let k = 0; k < args[3].length; k += 2)
          add(Util.transform(m, [args[1], 0, 0, args[2], args[3][k], args[3][k + 1]]));
        break;
      default:
    }
  }
  return areas;
}
