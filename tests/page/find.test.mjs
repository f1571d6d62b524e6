// Find in the document: the find button and Ctrl+F, the bar and its keys, matching over the whole
// document, stepping round its ends, dropping outdated searches, and the bar in the narrow layout.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import { withViewer, settle, state, nextCall, answer, trackLayouts, layouts, waitForPoint } from './viewer.mjs';
import { FIND_PAGES, holdText, linesDoc, openDoc } from './text-docs.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const FIND_DOC = linesDoc(FIND_PAGES);

const countText = (page) => page.$eval('#findn', (el) => el.textContent);
const barShown = (page) => page.$eval('#findbar', (el) => getComputedStyle(el).display !== 'none');
const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

// Waits until every page is searched: the count reads "N of M" or "No matches".
async function searched(page) {
  await page.waitForFunction(() => /^(\d+ of \d+|No matches)$/.test(document.getElementById('findn').textContent));
  return countText(page);
}

// The current match as the pages show it, once its page has its marks: the marked pieces, its page,
// whether it lies in the visible part of the main area, the page field, and the lighter marks on its page.
async function currentMatch(page) {
  await page.waitForFunction(() => document.querySelector('.hit.cur'));
  await settle(page);
  return page.evaluate(() => {
    const marks = [...document.querySelectorAll('.hit.cur')];
    const view = document.getElementById('main').getBoundingClientRect();
    return {
      text: marks.map((m) => m.textContent),
      n: Number(marks[0].closest('.page').dataset.n),
      inView: marks.every((m) => {
        const r = m.getBoundingClientRect();
        return r.top >= view.top && r.bottom <= view.bottom && r.left >= view.left && r.right <= view.right;
      }),
      pg: document.getElementById('pg').value,
      lighter: [...marks[0].closest('.page').querySelectorAll('.hit:not(.cur)')].map((m) => m.textContent),
    };
  });
}

// Searches for query from page 1, with an empty bar to begin with (it searches its text again on opening).
async function findFromTop(page, query) {
  if (await barShown(page)) {
    await page.fill('#findq', '');
    await page.keyboard.press('Escape');
  }
  await page.keyboard.press('Home');
  await waitForPoint(page, 1, 0);
  await page.keyboard.press('Control+f');
  await page.fill('#findq', query);
  return query.trim() ? searched(page) : countText(page);
}

describe('find bar', () => {
  test('the find button comes with the first document; it and Ctrl+F open the bar, its field focused', () =>
    withViewer(browser, {}, async (page) => {
      await page.keyboard.press('Control+f');
      assert.deepEqual(await page.evaluate(() => ['find', 'findbar'].map((id) => document.getElementById(id))), [
        null,
        null,
      ]);
      await openDoc(page, 'find.pdf', FIND_DOC);
      const button = await page.$eval('#find', (el) => [
        el.parentElement.firstElementChild.id,
        el.nextElementSibling.id,
        el.disabled,
        el.title,
        el.getAttribute('aria-label'),
      ]);
      assert.deepEqual(button, ['find', 'save', false, 'Find in document (Ctrl+F)', 'Find']);
      assert.equal(await barShown(page), false);
      await page.click('#find');
      assert.equal(await barShown(page), true);
      assert.equal(await focused(page), 'findq');
      await page.keyboard.press('Escape');
      assert.equal(await barShown(page), false);
      assert.equal(await focused(page), 'main', 'back to the pages: the button pressed with the pointer never had it');
      await page.keyboard.press('Control+f');
      assert.equal(await barShown(page), true);
      assert.equal(await focused(page), 'findq');
    }));

  test('keys typed in the field stay there; Ctrl+S and Ctrl+P work from it; Escape closes, clears and gives the focus back', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      await page.keyboard.press('Control+f');
      await page.keyboard.type('lantern');
      assert.equal(await searched(page), '1 of 4');
      assert.equal((await currentMatch(page)).pg, '2');
      const before = await state(page);
      for (const key of ['ArrowRight', 'ArrowLeft', 'Home', 'End', 'Control+PageDown', '+', '-'])
        await page.keyboard.press(key);
      const after = await state(page);
      assert.deepEqual([after.pg, after.zl, after.scrollTop], [before.pg, before.zl, before.scrollTop]);
      assert.equal(await page.inputValue('#findq'), 'lantern+-');
      assert.equal(await focused(page), 'findq');

      await page.keyboard.press('Control+s');
      const saved = await nextCall(page, 'save_pdf');
      assert.equal(saved.args.name, 'find.pdf');
      await answer(page, saved.index, { value: null });
      await page.keyboard.press('Control+p');
      await answer(page, (await nextCall(page, 'print_page')).index, { value: null });

      await page.fill('#findq', 'lantern');
      await searched(page);
      await page.keyboard.press('Escape');
      assert.equal(await barShown(page), false);
      assert.equal(await countText(page), '');
      assert.equal(await page.$$eval('.hit', (els) => els.length), 0);
      assert.equal(await focused(page), 'main');
    }));
});

describe('finding in the whole document', () => {
  test('a word first found on a later page: the page field follows; Enter, F3 and the buttons step round both ends', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      assert.equal(await findFromTop(page, 'lantern'), '1 of 4');
      const first = await currentMatch(page);
      assert.deepEqual([first.n, first.pg, first.inView, first.text], [2, '2', true, ['lantern']]);
      assert.deepEqual(first.lighter, ['LANTERN']); // the other match on the drawn page
      // how, then the count and the page of the current match (which the page field shows)
      const steps = [
        ['Enter', '2 of 4', 2],
        ['F3', '3 of 4', 3],
        ['Enter', '4 of 4', 5],
        ['Enter', '1 of 4', 2],
        ['Shift+Enter', '4 of 4', 5],
        ['Shift+F3', '3 of 4', 3],
        ['#findnext', '4 of 4', 5],
        ['#findprev', '3 of 4', 3],
      ];
      for (const [how, count, n] of steps) {
        if (how.startsWith('#')) await page.click(how);
        else await page.keyboard.press(how);
        await page.waitForFunction(
          ([c, i]) =>
            document.getElementById('findn').textContent === c &&
            document.querySelector(`.page[data-n="${i}"] .hit.cur`),
          [count, n],
        );
        const m = await currentMatch(page);
        assert.deepEqual([m.n, m.pg, m.inView, m.text.join('').toLowerCase()], [n, String(n), true, 'lantern'], how);
      }
    }));

  test('a match already in view, on a page below the one the field names: the field names its page', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      for (let i = 0; i < 8; i++) await page.click('#zout'); // 25 %: every page in view
      await settle(page);
      assert.equal((await state(page)).pg, '1');
      assert.equal(await findFromTop(page, 'lantern'), '1 of 4');
      const m = await currentMatch(page);
      assert.deepEqual([m.n, m.pg, m.inView], [2, '2', true]);
    }));

  test('case, accents and line breaks do not matter; white space matches any white space', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      // query, count, the current match's marked pieces (one a text item)
      const cases = [
        ['LanTern', '1 of 4', ['lantern']],
        ['brown fox', '1 of 1', ['brown', 'fox']],
        ['Brown \t  FOX', '1 of 1', ['brown', 'fox']],
        ['cafe', '1 of 2', ['CAFÉ']],
        ['cafe au', '1 of 1', ['CAFÉ au']],
        ['CAFÉ NOIR', '1 of 1', ['café noir']],
        ['page t', '1 of 2', ['page t']],
        ['zebra', 'No matches', null],
        ['   ', '', null],
      ];
      for (const [query, count, marked] of cases) {
        assert.equal(await findFromTop(page, query), count, query);
        if (marked) assert.deepEqual((await currentMatch(page)).text, marked, query);
        else assert.equal(await page.$$eval('.hit', (els) => els.length), 0, query);
      }
    }));

  test('a document opened with the bar open is searched where it opens; Enter goes to its match', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      assert.equal(await findFromTop(page, 'lantern'), '1 of 4');
      await openDoc(page, 'other.pdf', linesDoc([['Nothing here.'], ['No more.'], ['One lantern at last.']]));
      assert.equal(await searched(page), '1 of 1');
      await settle(page);
      const where = await page.evaluate(() => [
        document.getElementById('main').scrollTop < document.querySelector('#pages > .page[data-n="2"]').offsetTop,
        pg.value,
      ]);
      assert.deepEqual(where, [true, '1'], 'the new document stays at its first page');
      await page.focus('#findq');
      await page.keyboard.press('Enter');
      const m = await currentMatch(page);
      assert.deepEqual([m.n, m.pg, m.inView, m.text, await countText(page)], [3, '3', true, ['lantern'], '1 of 1']);
    }));

  // What comes while the search of "lantern" waits for page 3's text, and what is found in the end.
  const newer = [
    ['a newer query', (page) => page.fill('#findq', 'fox'), { count: '1 of 1', n: 2, marks: ['fox'] }],
    [
      'a newer document',
      (page) => openDoc(page, 'other.pdf', linesDoc([['A second document with one lantern.'], ['No more.']])),
      { count: '1 of 1', n: 1, marks: ['lantern'] },
    ],
  ];
  for (const [what, change, { count, n, marks }] of newer) {
    test(`${what} drops the search under way`, () =>
      withViewer(browser, {}, async (page) => {
        await openDoc(page, 'find.pdf', FIND_DOC);
        await holdText(page, 3);
        await page.keyboard.press('Control+f');
        await page.fill('#findq', 'lantern');
        await page.waitForFunction(() => document.getElementById('findn').textContent === '2 found…');
        await change(page);
        await page.evaluate(() => window.__releaseText());
        assert.equal(await searched(page), count);
        await settle(page);
        assert.equal(await countText(page), count);
        const m = await currentMatch(page);
        assert.deepEqual([m.n, m.pg], [n, String(n)]);
        assert.deepEqual(await page.$$eval('.hit', (els) => els.map((el) => el.textContent)), marks);
      }));
  }

  test('a screen reader hears the count once a search has settled, and at each step, not while it runs', () =>
    withViewer(browser, {}, async (page) => {
      await openDoc(page, 'find.pdf', FIND_DOC);
      await holdText(page, 3);
      await page.keyboard.press('Control+f');
      // What the bar's live regions say: each text they are given that is not empty.
      await page.evaluate(() => {
        window.__said = [];
        const bar = document.getElementById('findbar');
        new MutationObserver(() => {
          for (const el of bar.querySelectorAll('[role="status"], [aria-live]')) {
            if (el.textContent && el.textContent !== el.__last) window.__said.push(el.textContent);
            el.__last = el.textContent;
          }
        }).observe(bar, { childList: true, subtree: true, characterData: true });
      });
      await page.fill('#findq', 'lantern');
      await page.waitForFunction(() => document.getElementById('findn').textContent === '2 found…');
      await page.evaluate(() => window.__releaseText());
      assert.equal(await searched(page), '1 of 4');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('findn').textContent === '2 of 4');
      assert.deepEqual(await page.evaluate(() => window.__said), ['1 of 4', '2 of 4']);
    }));

  test('the page texts are read once per document, in slices that leave the event loop free', () =>
    withViewer(browser, {}, async (page) => {
      const pages = Array.from({ length: 300 }, (_, i) => [
        `Page ${i + 1} of a long document.`,
        i === 249 ? 'A needle in a haystack.' : 'Only hay on this page.',
      ]);
      await openDoc(page, 'long.pdf', linesDoc(pages));
      await page.evaluate(async () => {
        window.__textReads = 0;
        for (let i = 1; i <= 300; i++) {
          const p = await window.__hooks.doc.getPage(i);
          const read = p.getTextContent.bind(p);
          p.getTextContent = (...args) => {
            window.__textReads++;
            return read(...args);
          };
        }
      });
      await page.keyboard.press('Control+f');
      // A timer started with the search runs while the search is still under way.
      const early = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const field = document.getElementById('findq');
            field.value = 'needle';
            field.dispatchEvent(new Event('input'));
            setTimeout(() => resolve(document.getElementById('findn').textContent), 0);
          }),
      );
      assert.match(early, /^(Searching…|\d+ found…)$/);
      assert.equal(await searched(page), '1 of 1');
      assert.equal((await currentMatch(page)).n, 250);
      assert.equal(await page.evaluate(() => window.__textReads), 300);
      await page.fill('#findq', 'hay'); // from the needle on: its haystack, the 250th
      assert.equal(await searched(page), '250 of 300');
      assert.equal(await page.evaluate(() => window.__textReads), 300);
    }));
});

describe('the bar in the layouts', () => {
  // The bar lies over the main area just below the header, inside the window, with its controls side by
  // side and room to type; opening it lays nothing out again.
  for (const width of [420, 1100]) {
    test(`at ${width} px`, () =>
      withViewer(browser, { width }, async (page) => {
        await openDoc(page, 'find.pdf', FIND_DOC);
        await trackLayouts(page);
        const before = await state(page);
        await page.click('#find');
        await page.fill('#findq', 'lantern');
        await searched(page);
        const boxes = await page.evaluate(() =>
          Object.fromEntries(
            ['findbar', 'findq', 'findn', 'findprev', 'findnext', 'findclose', 'find', 'main'].map((id) => {
              const r = document.getElementById(id).getBoundingClientRect();
              return [id, { left: r.left, right: r.right, top: r.top, bottom: r.bottom }];
            }),
          ),
        );
        const { findbar: bar, main } = boxes;
        assert.ok(bar.left >= 0 && bar.right <= width, `bar ${bar.left}..${bar.right}`);
        assert.ok(
          bar.top >= main.top && bar.bottom < main.top + 80,
          `bar at ${bar.top} under the header ending at ${main.top}`,
        );
        const row = ['findq', 'findn', 'findprev', 'findnext', 'findclose'].map((id) => boxes[id]);
        row.forEach((b, i) => {
          assert.ok(b.left >= bar.left && b.right <= bar.right, `control ${i} inside the bar`);
          if (i) assert.ok(b.left >= row[i - 1].right, `control ${i} after the one before`);
        });
        assert.ok(boxes.findq.right - boxes.findq.left >= 150, 'room to type');
        assert.ok(boxes.find.right <= width && boxes.find.bottom <= main.top, 'the find button in the header');
        const after = await state(page);
        assert.equal(await layouts(page), 0);
        assert.deepEqual([after.clientWidth, after.clientHeight], [before.clientWidth, before.clientHeight]);
      }));
  }
});
