// The text layer of the drawn pages: made and released with each canvas, where the page shows its
// text at every scale, never printed; the mouse and Ctrl+A select the pages' text, and a copy is plain text.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './harness.mjs';
import { withViewer, settle, state, waitForPoint } from './viewer.mjs';
import { FIND_PAGES, LINE, PAGE, holdText, linesDoc, muchTextDoc, openDoc } from './text-docs.mjs';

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
        scale: Number(layer.style.getPropertyValue('--total-scale-factor')),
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

// The point f of the way across character c of line `line` of page n's text layer.
const charPoint = (page, n, line, c, f) =>
  page.evaluate(
    ([i, k, x, frac]) => {
      const span = document.querySelectorAll(`#pages > .page[data-n="${i}"] .tl > span`)[k];
      const range = document.createRange();
      range.setStart(span.firstChild, x);
      range.setEnd(span.firstChild, x + 1);
      const r = range.getBoundingClientRect();
      return [r.left + frac * r.width, r.top + r.height / 2];
    },
    [n, line, c, f],
  );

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
      const from = await charPoint(page, 1, 0, 4, 0.25);
      const to = await charPoint(page, 2, 0, 26, 0.75);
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

  // Twenty pages of three numbered lines each: at the fit width only the first few are drawn.
  const LONG_PAGES = Array.from({ length: 20 }, (_, p) =>
    ['one', 'two', 'three'].map((w) => `Line ${w} of page ${p + 1}.`),
  );
  const LONG_TEXT = LONG_PAGES.map((lines) => lines.join('\n')).join('\n\n');
  const copies = [
    {
      what: 'a copy made before the text is read waits for it, its progress on the header bar',
      before: (page) => holdText(page, 15),
      between: async () => {},
      after: async (page) => {
        const bar = await page.waitForFunction(() => {
          const el = document.getElementById('progress');
          return el && !el.classList.contains('hide') && el.getAttribute('aria-valuetext')
            ? [el.getAttribute('aria-label'), el.getAttribute('aria-valuetext')]
            : null;
        });
        assert.deepEqual(await bar.jsonValue(), ['Copying the text of the document', '14 of 20 pages']);
        await page.evaluate(() => window.__releaseText());
      },
    },
    {
      what: 'Ctrl+C after going to the last page',
      before: async () => {},
      between: async (page) => {
        await page.keyboard.press('End');
        await page.waitForFunction(() => document.querySelector('[data-n="20"] .tl'));
      },
      after: async () => {},
    },
  ];
  for (const { what, before: beforeSelect, between, after: afterCopy } of copies) {
    test(`Ctrl+A then Ctrl+C copies the whole document's text in page order: ${what}`, () =>
      withViewer(browser, {}, async (page) => {
        await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
        await openDoc(page, 'long.pdf', linesDoc(LONG_PAGES));
        await layersDone(page);
        const drawn = (await state(page)).slots.filter((s) => s.canvas).length;
        assert.ok(drawn < LONG_PAGES.length, `only ${drawn} pages drawn`);
        await beforeSelect(page);
        await page.keyboard.press('Control+a');
        await between(page);
        await page.keyboard.press('Control+c');
        await afterCopy(page);
        await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Copied'));
        assert.equal((await state(page)).toast, 'Copied the text of all 20 pages.');
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), LONG_TEXT);
      }));
  }

  test('a document text too long to copy at once is copied up to the last page that fits, and says so', () =>
    withViewer(browser, {}, async (page) => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      // Eighteen pages of about a million characters: sixteen fit in the 16 Mi characters a copy takes.
      await openDoc(page, 'much.pdf', muchTextDoc(18, 10));
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Control+c');
      await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Copied'), null, {
        timeout: 120_000,
      });
      assert.equal(
        (await state(page)).toast,
        'Copied the text of pages 1 to 16 of 18: the rest is too long to copy at once.',
      );
      const pages = await page.evaluate(() =>
        navigator.clipboard.readText().then((text) => text.split('\n\n').map((p) => p.length)),
      );
      assert.equal(pages.length, 16);
      assert.ok(
        pages.every((length) => length === pages[0] && length > 990_000),
        `page lengths ${pages}`,
      );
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

// Three lines of text on one page; in the linked copy the first line is a link to the web, whose area lies
// over the page's text layer.
const LINKED_LINES = [['Read the manual first.', 'Then choose a chapter to study.', 'Every page has its links.']];
const LINK_URL = 'https://example.com/manual';

describe('selecting on a page with links', () => {
  const ways = [
    {
      what: 'a double click on a word of line two',
      act: async (page) => page.mouse.dblclick(...(await charPoint(page, 1, 1, 7, 0.5))),
      want: 'choose',
    },
    {
      what: 'a drag from line three up into the first line',
      act: async (page) => {
        await page.mouse.move(...(await charPoint(page, 1, 2, 4, 0.75)));
        await page.mouse.down();
        await page.mouse.move(...(await charPoint(page, 1, 0, 5, 0.25)), { steps: 12 });
        await page.mouse.up();
      },
      want: 'the manual first.\nThen choose a chapter to study.\nEvery',
    },
  ];
  for (const linked of [false, true]) {
    for (const { what, act, want } of ways) {
      test(`${what} selects as on a page without links (${linked ? 'a link over line one' : 'no link'})`, () =>
        withViewer(browser, {}, async (page) => {
          await openDoc(page, 'linked.pdf', linesDoc(LINKED_LINES, linked ? [{ 0: LINK_URL }] : []));
          await layersDone(page);
          if (linked) await page.waitForSelector('[data-n="1"] .links > a');
          await act(page);
          assert.equal((await selection(page)).replace(/\n+/g, '\n'), want);
        }));
    }
  }

  test('the link over line one still opens when clicked', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'linked.pdf', linesDoc(LINKED_LINES, [{ 0: LINK_URL }]));
      await layersDone(page);
      await page.waitForSelector('[data-n="1"] .links > a');
      const opened = page.waitForEvent('popup');
      await page.mouse.click(...(await charPoint(page, 1, 0, 9, 0.5)));
      await opened;
      assert.equal(await selection(page), '');
    }));
});
