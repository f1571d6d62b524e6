// The outline: its toggle, the tree with its roles and keys, going to an entry's place, the section being
// read, and the panel beside the pages (which re-lays them out in fit mode) or over them when narrow.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './harness.mjs';
import {
  withViewer,
  openFixture,
  settle,
  state,
  trackLayouts,
  layouts,
  scrollToPoint,
  waitForPoint,
  pauseClock,
  resizeBy,
} from './viewer.mjs';

const { STRUCTURE_OUTLINE, CHAPTERS_OUTLINE } = createRequire(import.meta.url)('../fixtures/make.js');

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The tree as it stands: per entry, its nesting depth, title, whether it shows, its state and the marks.
const treeOf = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#tree [role="treeitem"]')].map((li) => {
      let depth = 0;
      for (let p = li.parentElement; p.id !== 'tree'; p = p.parentElement)
        if (p.getAttribute('role') === 'group') depth++;
      return {
        depth,
        title: li.querySelector('.ttl').textContent,
        shown: li.getBoundingClientRect().height > 0,
        expanded: li.getAttribute('aria-expanded'),
        current: li.getAttribute('aria-current'),
        focused: document.activeElement === li,
      };
    }),
  );

// The fixture's outline, flattened in document order: each entry with its depth, and whether it shows (all
// the parts around it are open).
const flat = (list, depth = 0, shown = true) =>
  list.flatMap((e) => [{ ...e, depth, shown }, ...(e.kids ? flat(e.kids, depth + 1, shown && e.open) : [])]);
const entries = flat(STRUCTURE_OUTLINE);

const focusedTitle = (page) =>
  page.evaluate(() => document.activeElement.closest('[role="treeitem"]')?.querySelector('.ttl').textContent);
const current = async (page) => (await treeOf(page)).filter((e) => e.current === 'location').map((e) => e.title);
const entry = (page, title) => page.locator('#tree .row', { hasText: title }).first();

async function openOutline(page, file = 'structure.pdf') {
  await openFixture(page, file);
  await page.waitForSelector('#toc:enabled');
  await page.click('#toc');
  await page.waitForSelector('#side:not(.hide)');
  // The pages laid out again for the narrower area are drawn, and the jump that kept the reading place has
  // ended: a scroll while it settles is not tracked.
  await settle(page);
}

const fracOf = (top) => (top === null ? 0 : (792 - top) / 792);

describe('the outline toggle', () => {
  test('comes with the first document: disabled without an outline, enabled with one', () =>
    withViewer(browser, {}, async (page) => {
      assert.equal(await page.$('#toc'), null, 'the header is as it was before any document');
      await openFixture(page, 'three.pdf');
      const toggle = await page.$eval('#toc', (b) => [
        b.disabled,
        b.title,
        b.getAttribute('aria-label'),
        b.getAttribute('aria-expanded'),
        b.parentElement.tagName,
        b.nextElementSibling.className,
      ]);
      assert.deepEqual(toggle, [true, 'Outline', 'Outline', 'false', 'HEADER', 'brand']);
      await openFixture(page, 'structure.pdf');
      await page.waitForSelector('#toc:enabled');
      await page.click('#toc');
      assert.equal(await page.$eval('#toc', (b) => b.getAttribute('aria-expanded')), 'true');
      assert.equal(await page.$eval('#side', (el) => getComputedStyle(el).display), 'block');
    }));

  test('a new document replaces the outline; one without an outline closes the panel', () =>
    withViewer(browser, {}, async (page) => {
      await openOutline(page);
      // What the tree held when the new document's name came up: the old outline must have gone by then.
      await page.evaluate(() => {
        new MutationObserver(() => {
          window.__treeAtSwitch ??= document.getElementById('tree').children.length;
        }).observe(document.getElementById('fname'), { childList: true, characterData: true, subtree: true });
      });
      await openFixture(page, 'chapters.pdf');
      assert.equal(await page.evaluate(() => window.__treeAtSwitch), 0, 'no entry of the old document');
      await page.waitForFunction(() => document.querySelector('#tree .ttl')?.textContent === 'Chapter One');
      assert.deepEqual(
        (await treeOf(page)).map((e) => e.title),
        CHAPTERS_OUTLINE.map((e) => e.title),
      );
      assert.equal(
        await page.$eval('#side', (el) => el.classList.contains('hide')),
        false,
        'the open panel stays open',
      );
      await openFixture(page, 'three.pdf');
      await page.waitForSelector('#toc:disabled');
      assert.deepEqual(
        await page.evaluate(() => [
          document.getElementById('side').classList.contains('hide'),
          document.body.classList.contains('side-open'),
          document.getElementById('tree').children.length,
        ]),
        [true, false, 0],
      );
    }));
});

describe('the tree', () => {
  test('nests the entries with the roles of a tree; closed parts hide their kids; long titles are cut', () =>
    withViewer(browser, {}, async (page) => {
      await openOutline(page);
      assert.deepEqual(
        await treeOf(page),
        entries.map((e, i) => ({
          depth: e.depth,
          title: e.title,
          shown: e.shown,
          expanded: e.kids ? String(e.open) : null,
          current: i === 0 ? 'location' : null, // page 1 is being read
          focused: false,
        })),
      );
      const roles = await page.evaluate(() => ({
        tree: [
          document.getElementById('tree').getAttribute('role'),
          document.getElementById('tree').getAttribute('aria-label'),
        ],
        groups: [...document.querySelectorAll('#tree ul')].map((ul) => ul.getAttribute('role')),
        tabStops: [...document.querySelectorAll('#tree [tabindex="0"]')].length,
      }));
      assert.deepEqual(roles, { tree: ['tree', 'Outline'], groups: ['group', 'group', 'group'], tabStops: 1 });
      const long = entries.find((e) => e.title.length > 60).title;
      const cut = await entry(page, long).evaluate((row) => {
        const t = row.querySelector('.ttl');
        return [getComputedStyle(t).textOverflow, t.scrollWidth > t.clientWidth, row.title];
      });
      assert.deepEqual(cut, ['ellipsis', true, long]);
    }));

  test('keys: arrows move and open or close, Home and End, Enter goes; the page keys stay out', () =>
    withViewer(browser, {}, async (page) => {
      await openOutline(page);
      await page.focus('#tree [tabindex="0"]');
      // key, then the focused entry and the titles of the closed parts
      const steps = [
        ['ArrowDown', 'Part one'],
        ['ArrowRight', 'Chapter 3, whose title is far too long to fit on one line of the outline panel'],
        ['ArrowDown', 'Chapter 4'],
        ['ArrowLeft', 'Chapter 4', ['Chapter 4', 'Part two']],
        ['ArrowDown', 'Part two', ['Chapter 4', 'Part two']],
        ['ArrowUp', 'Chapter 4', ['Chapter 4', 'Part two']],
        ['ArrowRight', 'Chapter 4'],
        ['ArrowRight', 'Section 4.1'],
        ['ArrowLeft', 'Chapter 4'],
        ['ArrowLeft', 'Chapter 4', ['Chapter 4', 'Part two']],
        ['ArrowLeft', 'Part one', ['Chapter 4', 'Part two']],
        ['End', 'The project on the web', ['Chapter 4', 'Part two']],
        ['ArrowUp', 'Part two', ['Chapter 4', 'Part two']],
        ['ArrowRight', 'Part two', ['Chapter 4']],
        ['ArrowRight', 'Chapter 6', ['Chapter 4']],
        ['ArrowLeft', 'Part two', ['Chapter 4']],
        ['Home', 'Introduction', ['Chapter 4']],
        ['ArrowLeft', 'Introduction', ['Chapter 4']],
        ['ArrowUp', 'Introduction', ['Chapter 4']],
      ];
      for (const [key, focused, closed = ['Part two']] of steps) {
        await page.keyboard.press(key);
        const tree = await treeOf(page);
        assert.deepEqual(
          [await focusedTitle(page), tree.filter((e) => e.expanded === 'false').map((e) => e.title)],
          [focused, closed],
          `after ${key}`,
        );
        assert.equal((await state(page)).pg, '1', `${key} in the tree turns no page`);
      }
      assert.equal(await page.evaluate(() => document.querySelectorAll('#tree [tabindex="0"]').length), 1);
      // Enter on Chapter 6 goes there.
      await page.keyboard.press('End');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      await waitForPoint(page, 6, 0);
    }));
});

describe('choosing an entry', () => {
  for (const e of entries.filter((x) => typeof x.goes !== 'string')) {
    const { n, top } = e.goes;
    test(`"${e.title.slice(0, 24)}" goes to page ${n}${top === null ? '' : `, y ${top}`} and is marked`, () =>
      withViewer(browser, {}, async (page) => {
        await openOutline(page);
        if (!e.shown) await page.click('#tree [aria-expanded="false"] .twist');
        await page.clock.install();
        await entry(page, e.title).click();
        await waitForPoint(page, n, fracOf(top));
        await page.clock.runFor(700); // past the jump's lock: the mark stays on the chosen entry
        assert.deepEqual(await current(page), [e.title]);
        assert.equal((await state(page)).pg, String(n));
      }));
  }

  test('an entry with a web address opens it in a new browsing context', () =>
    withViewer(browser, {}, async (page, requests) => {
      await openOutline(page);
      const opened = page.waitForEvent('popup');
      await entry(page, 'The project on the web').click();
      await (await opened).waitForLoadState().catch(() => {});
      assert.ok(requests.includes('https://example.com/'));
      assert.equal((await state(page)).pg, '1');
    }));

  test('the mark follows the reading; inside a closed part the part is marked', () =>
    withViewer(browser, {}, async (page) => {
      await openOutline(page);
      // The tracking line lies 35 % down the view.
      const readAt = async (n, f) => scrollToPoint(page, n, f, 0.35 * (await state(page)).clientHeight);
      const cases = [
        [2, 0.1, 'Part one'],
        [3, 0.4, 'Part one'], // Chapter 3 starts halfway down page 3
        [3, 0.6, 'Chapter 3, whose title is far too long to fit on one line of the outline panel'],
        [4, 0.2, 'Chapter 4'],
        [4, 0.7, 'Section 4.1'],
        [6, 0.1, 'Part two'], // Chapter 6 lies in the closed part two
      ];
      for (const [n, f, title] of cases) {
        await readAt(n, f);
        assert.deepEqual(await current(page), [title], `reading page ${n} at ${f}`);
      }
      await page.click('#tree [aria-expanded="false"] .twist');
      assert.deepEqual(await current(page), ['Chapter 6']);
    }));
});

// Jumps are not scrolling the tracker follows, yet once one has settled the mark names the section shown.
describe('the mark after a jump', () => {
  const jumps = [
    {
      how: 'the page field',
      act: async (page) => (await page.fill('#pg', '4'), page.press('#pg', 'Enter')),
      marks: 'Chapter 4',
    },
    { how: 'End', act: (page) => page.keyboard.press('End'), marks: 'Part two' }, // Chapter 6, in the closed part
    { how: 'Home', act: (page) => page.keyboard.press('Home'), marks: 'Introduction' },
    {
      how: 'a link',
      act: (page) => page.click('#pages > .page[data-n="1"] .links a[href="#page=3"]'),
      marks: 'Chapter 3, whose title is far too long to fit on one line of the outline panel',
    },
    { how: 'the next button', act: (page) => page.click('#next'), marks: 'Chapter 4' },
  ];
  test('names the section of the page shown: page field, End, Home, a link, the next button', () =>
    withViewer(browser, {}, async (page) => {
      await openOutline(page);
      await page.waitForSelector('#pages > .page[data-n="1"] .links a[href="#page=3"]');
      for (const { how, act, marks } of jumps) {
        await act(page);
        await page
          .waitForFunction((t) => document.querySelector('#tree .cur .ttl')?.textContent === t, marks, {
            timeout: 5000,
          })
          .catch(async () => assert.fail(`${how}: marked ${await current(page)}, not ${marks}`));
      }
    }));
});

describe('the panel', () => {
  // Where the reading line lies on page n, as a fraction of its height.
  const reading = (page, n) =>
    page.evaluate((i) => {
      const main = document.getElementById('main');
      const slot = document.querySelector(`[data-n="${i}"]`);
      return (main.scrollTop + 12 - slot.offsetTop) / slot.offsetHeight;
    }, n);

  test('beside the pages in fit mode: they are laid out again at once for the new width, reading kept', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'structure.pdf');
      await page.waitForSelector('#toc:enabled');
      await page.click('#fit'); // fit mode without the cap, so the width tells
      await settle(page);
      await scrollToPoint(page, 3, 0.37);
      await trackLayouts(page);
      const before = await state(page);
      await pauseClock(page);
      await resizeBy(page, () => page.click('#toc'));
      const open = await state(page);
      const panel = await page.$eval('#side', (el) => el.getBoundingClientRect().toJSON());
      const mainBox = await page.$eval('#main', (el) => el.getBoundingClientRect().toJSON());
      assert.equal(Math.round(panel.right), Math.round(mainBox.left), 'the main area starts where the panel ends');
      assert.deepEqual(
        [Math.round(panel.top), Math.round(panel.height)],
        [Math.round(mainBox.top), Math.round(mainBox.height)],
      );
      assert.equal(open.clientWidth, before.clientWidth - Math.round(panel.width));
      assert.equal(open.slots[0].w, Math.floor(612 * ((open.clientWidth - 24) / 612)));
      assert.equal(open.pg, '3');
      assert.ok(Math.abs((await reading(page, 3)) - 0.37) < 0.005);
      await page.clock.runFor(1000); // no second layout after the size change was reported
      assert.equal(await layouts(page), 1);
      await resizeBy(page, () => page.click('#toc'));
      const closed = await state(page);
      assert.equal(closed.slots[0].w, before.slots[0].w);
      assert.ok(Math.abs((await reading(page, 3)) - 0.37) < 0.005);
      await page.clock.runFor(1000);
      assert.equal(await layouts(page), 2);
    }));

  test('beside zoomed pages it only narrows the main area', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'structure.pdf');
      await page.waitForSelector('#toc:enabled');
      await page.click('#zin');
      await trackLayouts(page);
      await pauseClock(page);
      await resizeBy(page, () => page.click('#toc'));
      await page.clock.runFor(1000);
      assert.equal(await layouts(page), 0);
      assert.equal((await state(page)).zl, '150%');
    }));

  test('narrow: it lies over the pages and makes way after a choice', () =>
    withViewer(browser, { width: 420 }, async (page) => {
      await openFixture(page, 'structure.pdf');
      await page.waitForSelector('#toc:enabled');
      await trackLayouts(page);
      const before = await state(page);
      await page.click('#toc');
      const over = await page.evaluate(() => {
        const panel = document.getElementById('side').getBoundingClientRect();
        const hit = document.elementFromPoint(panel.left + panel.width / 2, panel.top + 10);
        return [Math.round(panel.left), Math.round(panel.width), document.getElementById('side').contains(hit)];
      });
      assert.deepEqual(over, [0, 320, true]);
      assert.equal((await state(page)).clientWidth, before.clientWidth, 'the pages keep their width');
      await page.clock.install();
      await page.focus('#tree [tabindex="0"]');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter'); // Part one
      await waitForPoint(page, 2, fracOf(entries.find((e) => e.title === 'Part one').goes.top));
      assert.equal(await page.$eval('#side', (el) => el.classList.contains('hide')), true);
      assert.deepEqual(
        await page.$eval('#toc', (b) => [b.getAttribute('aria-expanded'), document.activeElement.id]),
        ['false', 'main'],
        'the focus goes to the pages',
      );
      await page.clock.runFor(800); // past the jump's lock
      assert.equal(await layouts(page), 0);
      await page.keyboard.press('ArrowRight'); // the page keys work again
      await page.waitForFunction(() => document.getElementById('pg').value === '3');
    }));

  test('never prints', () =>
    withViewer(browser, {}, async (page) => {
      await openOutline(page);
      await page.emulateMedia({ media: 'print' });
      assert.deepEqual(
        await page.evaluate(() => [
          getComputedStyle(document.getElementById('side')).display,
          getComputedStyle(document.getElementById('main')).marginLeft,
        ]),
        ['none', '0px'],
      );
    }));
});
