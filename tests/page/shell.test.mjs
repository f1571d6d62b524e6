// The Viewer page's shell: head, markup, artwork and the style rules, checked in headless Chromium.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, origin } from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// Opens the page, runs fn(page) and always closes the context.
async function withPage(options, fn) {
  const { context, page } = await openPage(browser, options);
  try {
    return await fn(page);
  } finally {
    await context.close();
  }
}

const style = (page, selector, props) => page.$eval(selector, (el, names) => {
  const cs = getComputedStyle(el);
  return Object.fromEntries(names.map((n) => [n, cs.getPropertyValue(n)]));
}, props);

describe('document head', () => {
  test('holds its elements in order, with the exact texts', () => withPage({}, async (page) => {
    const head = await page.evaluate(() => ({
      doctype: document.doctype?.name,
      lang: document.documentElement.lang,
      children: [...document.head.children].map((el) => {
        const a = (n) => el.getAttribute(n);
        switch (el.tagName) {
          case 'META': return a('charset') ? `meta charset=${a('charset')}` : `meta ${a('name')}=${a('content')}`;
          case 'TITLE': return `title ${el.textContent}`;
          case 'LINK': return `link ${a('rel')} ${a('href').slice(0, 22)}`;
          case 'STYLE': return el.textContent.includes('@font-face') ? 'style fonts' : 'style rules';
          case 'SCRIPT': return `script ${a('src')} ${[...el.attributes].map((x) => x.name).join(',')}`;
          default: return el.tagName;
        }
      }),
    }));
    assert.equal(head.doctype, 'html');
    assert.equal(head.lang, 'en');
    assert.deepEqual(head.children, [
      'meta charset=utf-8',
      'meta viewport=width=device-width, initial-scale=1, viewport-fit=cover',
      'title Ovelo',
      'link icon data:image/png;base64,',
      'style fonts',
      'style rules',
      'script pdf.min.js src',
      'script pdf.worker.min.js src',
    ]);
  }));

  test('the icon is a 64x64 8-bit RGBA non-interlaced PNG', () => withPage({}, async (page) => {
    const href = await page.$eval('link[rel="icon"]', (el) => el.getAttribute('href'));
    const png = Buffer.from(href.slice('data:image/png;base64,'.length), 'base64');
    assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
    assert.equal(png.subarray(12, 16).toString('latin1'), 'IHDR');
    assert.deepEqual(
      { width: png.readUInt32BE(16), height: png.readUInt32BE(20), depth: png[24], colour: png[25], interlace: png[28] },
      { width: 64, height: 64, depth: 8, colour: 6, interlace: 0 });
    // The cut corners are transparent, the middle of the square is not.
    const alpha = await page.evaluate(async (url) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      const ctx = Object.assign(document.createElement('canvas'), { width: 64, height: 64 }).getContext('2d');
      ctx.drawImage(img, 0, 0);
      return [ctx.getImageData(0, 0, 1, 1).data[3], ctx.getImageData(32, 32, 1, 1).data[3]];
    }, href);
    assert.deepEqual(alpha, [0, 255]);
  }));

  test('three Manrope faces with only family, weight and source; all three load', () => withPage({}, async (page) => {
    const faces = await page.evaluate(() => [...document.styleSheets[0].cssRules].map((r) => ({
      descriptors: [...r.style].join(','),
      family: r.style.getPropertyValue('font-family'),
      weight: r.style.getPropertyValue('font-weight'),
      src: r.style.getPropertyValue('src'),
    })));
    assert.deepEqual(faces, ['500', '700', '800'].map((weight) => ({
      descriptors: 'font-family,font-weight,src',
      family: 'Manrope',
      weight,
      src: `url("manrope-${weight}.woff2") format("woff2")`,
    })));
    const loaded = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.weight).sort();
    });
    assert.deepEqual(loaded, ['500', '700', '800']);
  }));

  test('the page fetches only its own files', async () => {
    const { context, page, requests } = await openPage(browser);
    try {
      await page.evaluate(() => document.fonts.ready);
      const names = [...new Set(requests.map((u) => u.replace(`${origin}/`, '')))].sort();
      assert.deepEqual(names, ['index.html', 'manrope-500.woff2', 'manrope-700.woff2', 'manrope-800.woff2',
        'pdf.min.js', 'pdf.worker.min.js']);
    } finally {
      await context.close();
    }
  });
});
