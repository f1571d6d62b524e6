// The text layer of the drawn pages: made and released with each canvas, where the page shows its
// text at every scale, never printed; the mouse and Ctrl+A select the pages' text, and a copy is plain text.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './harness.mjs';
import { withViewer, settle, state, waitForPoint } from './viewer.mjs';
import { FIND_PAGES, LINE, PAGE, linesDoc, openDoc } from './text-docs.mjs';

const { buildPdf, numberedDoc } = createRequire(import.meta.url)('../fixtures/make.js');

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const FIND_DOC = linesDoc(FIND_PAGES);

// Waits until every drawn page's text layer is complete.
async function layersDone(page) {
  await settle(page);
  await page.waitForFunction(() =>
    [...document.querySelectorAll('#pages > .page')].every(
      (el) => !el.querySelector('canvas') || el.querySelector('.tl > .tl-end'),
    ),
  );
}

// Per slot: whether it holds a canvas and whether it holds a text layer.
const holdings = (page) =>
  page.$$eval('#pages > .page', (els) =>
    els.map((el) => [!!el.querySelector(':scope > canvas'), el.querySelectorAll(':scope > .tl').length]),
  );

// The box of line `line` of page n's text layer and of its slot, and the layer's scale, in CSS pixels.
const lineBox = (page, n, line) =>
  page.evaluate(
    ([i, k]) => {
      const slot = document.querySelector(`#pages > .page[data-n="${i}"]`);
      const layer = slot.querySelector('.tl');
      const s = slot.getBoundingClientRect();
      const r = [...layer.querySelectorAll(':scope > span')][k].getBoundingClientRect();
      const l = layer.getBoundingClientRect();
      return {
        scale: Number(layer.style.getPropertyValue('--scale-factor')),
        slotWidth: s.width,
        span: { left: r.left - s.left, top: r.top - s.top, bottom: r.bottom - s.top, width: r.width },
        layer: [l.left - s.left, l.top - s.top, l.width - s.width, l.height - s.height],
      };
    },
    [n, line],
  );

// Drags the mouse over line `line` of page n's text layer from character a to character b (both included).
async function dragOver(page, n, line, a, b) {
  const [from, to] = await page.evaluate(
    ([i, k, x, y]) => {
      const span = [...document.querySelectorAll(`#pages > .page[data-n="${i}"] .tl > span`)][k];
      const at = (c) => {
        const range = document.createRange();
        range.setStart(span.firstChild, c);
        range.setEnd(span.firstChild, c + 1);
        const r = range.getBoundingClientRect();
        return [r.left, r.width, r.top + r.height / 2];
      };
      const [l1, w1, y1] = at(x);
      const [l2, w2, y2] = at(y);
      return [
        [l1 + 0.25 * w1, y1],
        [l2 + 0.75 * w2, y2],
      ];
    },
    [n, line, a, b],
  );
  await page.mouse.move(...from);
  await page.mouse.down();
  await page.mouse.move(...to, { steps: 8 });
  await page.mouse.up();
}

const selection = (page) => page.evaluate(() => getSelection().toString());

// Goes to page n through the page field and waits until the view rests at its top.
async function toPage(page, n) {
  await page.fill('#pg', String(n));
  await page.press('#pg', 'Enter');
  await waitForPoint(page, n, 0);
}

describe('text layer', () => {
  test('each drawn page carries its text where the page shows it, at every scale', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      const width = await page.evaluate(
        async () => (await (await window.__hooks.doc.getPage(2)).getTextContent()).items[0].width,
      );
      for (const change of [null, '#zin', '#zin', '#fit', '#zout']) {
        if (change) await page.click(change);
        await toPage(page, 2); // whose first line is "A lantern hangs on page two,"
        await page.waitForFunction(() => document.querySelector('#pages > .page[data-n="2"] .tl > .tl-end'));
        await layersDone(page);
        const { scale, slotWidth, span, layer } = await lineBox(page, 2, 0);
        assert.ok(
          Math.abs(scale - slotWidth / PAGE.w) < 0.01,
          `${change}: layer at ${scale}, slot ${slotWidth / PAGE.w}`,
        );
        layer.forEach((d) => assert.ok(Math.abs(d) <= 1, `${change}: the layer covers its slot (${layer})`));
        const baseline = (PAGE.h - LINE.top) * scale;
        assert.ok(Math.abs(span.left - LINE.x * scale) <= 1, `${change}: left ${span.left}, want ${LINE.x * scale}`);
        assert.ok(Math.abs(span.width - width * scale) <= 1.5, `${change}: width ${span.width}, want ${width * scale}`);
        assert.ok(
          span.top < baseline && span.bottom > baseline - 2 && span.bottom - span.top <= LINE.size * scale * 1.3,
          `${change}: from ${span.top} to ${span.bottom} around the baseline ${baseline}`,
        );
        const held = await holdings(page);
        assert.ok(
          held.every(([canvas, layers]) => layers === (canvas ? 1 : 0)),
          `${change}: a layer with each canvas: ${held}`,
        );
      }
    }));

  test('the text layers count against the canvas budget and go with their canvases', () =>
    withViewer(browser, {}, async (page) => {
      // Seven pages of 19,900 text items each (a hundred rows of a hundred words, and the spaces between them):
      // at a couple of kilobytes a span their layers pass the 256 MiB budget together, though their canvases
      // are small.
      const row = (r) =>
        `BT /F1 3 Tf 10 ${780 - r * 7.5} Td ${Array.from({ length: 100 }, () => '(ab) Tj 6 0 Td').join(' ')} ET`;
      const content = Array.from({ length: 100 }, (_, r) => row(r)).join('\n');
      await openDoc(page, 'dense.pdf', buildPdf(Array.from({ length: 7 }, () => ({ ...PAGE, content }))));
      for (let top = 0; ; top += 1000) {
        await page.evaluate((t) => {
          document.getElementById('main').scrollTop = t;
        }, top);
        await layersDone(page);
        const s = await state(page);
        if (s.scrollTop >= s.maxScroll) break;
      }
      const s = await state(page);
      const held = await holdings(page);
      assert.ok(
        held.every(([canvas, layers]) => layers === (canvas ? 1 : 0)),
        `a layer with each canvas: ${held}`,
      );
      assert.equal(s.slots[0].canvas, null, 'the farthest page let go');
      assert.equal(s.slots[0].done, null);
      assert.ok(held.filter(([canvas]) => canvas).length >= 3);
      await page.evaluate(() => {
        document.getElementById('main').scrollTop = 0;
      });
      await layersDone(page);
      assert.deepEqual((await holdings(page))[0], [true, 1]);
    }));

  test('the text layer and the find bar are never printed', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      await page.click('#find');
      await layersDone(page);
      await page.emulateMedia({ media: 'print' });
      const shown = await page.evaluate(() =>
        ['.tl', '.findbox'].map((sel) => getComputedStyle(document.querySelector(sel)).display),
      );
      assert.deepEqual(shown, ['none', 'none']);
    }));

  test('a page without text is a picture as before', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(
        page,
        'blank.pdf',
        numberedDoc([
          [150, 150],
          [150, 150],
        ]),
      );
      await layersDone(page);
      const first = await page.$eval('#pages > .page', (el) => [
        el.firstChild.tagName,
        el.querySelectorAll('.tl span').length,
      ]);
      assert.deepEqual(first, ['CANVAS', 0]);
      await page.keyboard.press('Control+a');
      assert.equal(await selection(page), '');
    }));
});

describe('selecting and copying', () => {
  test('a drag selects a phrase, a double click a word, a triple click a line', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      await toPage(page, 2);
      await page.waitForFunction(() => document.querySelector('#pages > .page[data-n="2"] .tl > .tl-end'));
      await layersDone(page);
      await dragOver(page, 2, 0, 2, 14); // "A lantern hangs on page two,"
      assert.equal(await selection(page), 'lantern hangs');
      const middle = await page.evaluate(() => {
        const r = document.querySelectorAll('#pages > .page[data-n="2"] .tl > span')[1].getBoundingClientRect();
        return [r.left + r.width * 0.2, r.top + r.height / 2]; // in "LANTERN", of "and a LANTERN in capitals below it."
      });
      await page.mouse.dblclick(...middle);
      assert.equal(await selection(page), 'LANTERN');
      await page.mouse.click(...middle, { clickCount: 3 });
      assert.equal((await selection(page)).trim(), 'and a LANTERN in capitals below it.');
    }));

  test('a layer joins its page complete, and is painted only while it holds a selection or a find match', () =>
    withViewer(browser, {}, async (page) => {
      await page.evaluate(() => {
        window.layersJoined = [];
        new MutationObserver((changes) => {
          for (const { addedNodes } of changes) {
            for (const node of addedNodes) {
              if (node.classList?.contains('tl')) window.layersJoined.push(!!node.querySelector(':scope > .tl-end'));
            }
          }
        }).observe(document.getElementById('pages'), { childList: true, subtree: true });
      });
      await openDoc(page, 'find.pdf', FIND_DOC);
      await toPage(page, 2);
      await layersDone(page);
      const joined = await page.evaluate(() => window.layersJoined);
      assert.ok(joined.length >= 2 && joined.every(Boolean), `complete when joined: ${joined}`);
      // Per drawn page: its layer's opacity.
      const lit = () =>
        page.$$eval('#pages > .page .tl', (els) =>
          els.map((el) => `${el.closest('.page').dataset.n}:${getComputedStyle(el).opacity}`).join(' '),
        );
      const unlit = (await lit()).replaceAll(/:1\b/g, ':0');
      assert.equal(await lit(), unlit);
      await dragOver(page, 2, 0, 2, 14);
      await page.waitForFunction(() => document.querySelector('#pages > .page[data-n="2"] .tl.lit'));
      assert.equal(await lit(), unlit.replace('2:0', '2:1'));
      await page.evaluate(() => getSelection().removeAllRanges());
      await page.waitForFunction(() => !document.querySelector('.tl.lit'));
      await page.keyboard.press('Control+f');
      await page.fill('#findq', 'lantern');
      await page.waitForFunction(() => document.querySelector('#pages > .page[data-n="2"] .tl .hit'));
      const marked = await page.$$eval('#pages > .page .tl', (els) =>
        els.map((el) => [!!el.querySelector('.hit'), el.classList.contains('lit')]),
      );
      assert.ok(
        marked.every(([hit, on]) => hit === on),
        `lit where marked: ${marked}`,
      );
      await page.fill('#findq', '');
      await page.waitForFunction(() => !document.querySelector('.tl .hit'));
      assert.equal(await lit(), unlit);
    }));

  test('a selection runs over pages; a copy is its plain text, a line break after each line', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      while ((await state(page)).zl !== '50%') await page.click('#zout');
      await layersDone(page);
      // From "first" on page 1 to "two" on page 2.
      const [from, to] = await page.evaluate(() => {
        const point = (n, k, c, f) => {
          const span = document.querySelectorAll(`#pages > .page[data-n="${n}"] .tl > span`)[k];
          const range = document.createRange();
          range.setStart(span.firstChild, c);
          range.setEnd(span.firstChild, c + 1);
          const r = range.getBoundingClientRect();
          return [r.left + f * r.width, r.top + r.height / 2];
        };
        return [point(1, 0, 4, 0.25), point(2, 0, 26, 0.75)];
      });
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.move(...to, { steps: 12 });
      await page.mouse.up();
      assert.match(await selection(page), /^first page names no target at all\.\n+A lantern hangs on page two$/);
      await page.evaluate(() =>
        window.addEventListener(
          'copy',
          (e) => {
            window.__copied = {
              types: [...e.clipboardData.types],
              text: e.clipboardData.getData('text/plain'),
              cancelled: e.defaultPrevented,
            };
          },
          { once: true },
        ),
      );
      await page.keyboard.press('Control+c');
      const copied = await page.waitForFunction(() => window.__copied).then((h) => h.jsonValue());
      assert.deepEqual(copied.types, ['text/plain']);
      assert.equal(copied.cancelled, true);
      assert.equal(copied.text, await selection(page));
    }));

  test('Ctrl+A selects the text of the drawn pages, not the toolbar; in a field it selects the field', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      while ((await state(page)).zl !== '50%') await page.click('#zout');
      await layersDone(page);
      await page.keyboard.press('Control+a');
      const seen = await page.evaluate(() => {
        const sel = getSelection();
        return {
          text: sel.toString(),
          header: sel.containsNode(document.querySelector('header'), true),
          drawn: [...document.querySelectorAll('#pages > .page')].filter((el) => el.querySelector('canvas')).length,
        };
      });
      assert.equal(seen.header, false);
      const lines = FIND_PAGES.slice(0, seen.drawn).flat();
      assert.deepEqual(seen.text.split('\n').filter(Boolean), lines);
      await page.focus('#pg');
      await page.keyboard.press('Control+a');
      const field = await page.evaluate(() => {
        const pg = document.getElementById('pg');
        return [
          pg.selectionStart,
          pg.selectionEnd,
          pg.value.length,
          getSelection().containsNode(document.getElementById('pages'), true),
        ];
      });
      assert.deepEqual(field, [0, 1, 1, false]);
    }));
});
