// Navigation, zoom and keys: zoom steps, the page field, scroll tracking, the navigation lock, the
// reading position, Fit and resizing.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import { createRequire } from 'node:module';
import {
  withViewer,
  openFixture,
  settle,
  state,
  trackLayouts,
  layouts,
  markSlots,
  dropFiles,
  filePayload,
  waitForLoad,
  pauseClock,
  scrollMain as scrollTo,
  scrollToPoint,
  resize,
  waitForPoint,
  renders,
} from './viewer.mjs';

const { numberedDoc } = createRequire(import.meta.url)('../fixtures/make.js');

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const slotTop = (page, n) => page.evaluate((i) => document.querySelector(`[data-n="${i}"]`).offsetTop, n);

// Commits text in the page field and waits until the smooth scroll has reached page n.
async function typePage(page, text, n) {
  await page.fill('#pg', text);
  await page.press('#pg', 'Enter');
  await waitForPoint(page, n, 0);
}
describe('zoom steps', () => {
  // start: how the scale is reached; in and out: the labels after zooming in and out from it.
  const cases = [
    { from: '147 %', file: 'letter.pdf', width: 1024, in: '150%', out: '125%' },
    { from: '1', file: 'letter.pdf', width: 1024, start: '#zl', in: '110%', out: '90%' },
    { from: '1.0005', file: 'wide-2000.pdf', width: 2025, start: '#fit', in: '110%', out: '90%' },
    { from: '0.329', file: 'wide-1000.pdf', width: 353, in: '50%', out: '25%' },
    { from: '0.1', file: 'wide-5000.pdf', width: 400, in: '25%', out: '25%' },
    { from: '9', file: 'square-100.pdf', width: 1024, in: '500%', out: '500%' },
  ];
  for (const c of cases) {
    test(`from ${c.from}: in ${c.in}, out ${c.out}`, () =>
      withViewer(browser, { width: c.width }, async (page) => {
        for (const [button, label] of [
          ['#zin', c.in],
          ['#zout', c.out],
        ]) {
          await openFixture(page, c.file); // a fresh fit view each time
          if (c.start) await page.click(c.start);
          await page.click(button);
          assert.equal((await state(page)).zl, label);
        }
      }));
  }

  test('zoom in at 500 % lays out again and leaves fit mode', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'square-100.pdf');
      await page.click('#zin');
      await trackLayouts(page);
      await page.click('#zin');
      await settle(page);
      const s = await state(page);
      assert.equal(s.zl, '500%');
      assert.equal(await layouts(page), 1);
      assert.ok(s.slots[0].canvas);
      await pauseClock(page);
      await resize(page, { width: 900, height: 800 });
      await page.clock.runFor(1000); // well past a fit layout's 150 ms
      assert.equal(await layouts(page), 1);
    }));

  test('the label returns to 100 % and the slots follow', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'letter.pdf');
      await page.click('#zl');
      const s = await state(page);
      assert.deepEqual([s.zl, s.slots[0].w, s.slots[0].h], ['100%', 612, 792]);
    }));
});

describe('page field', () => {
  const cases = [
    ['0', 4],
    ['abc', 4],
    ['', 4],
    ['-3', 1],
    ['999', 12],
    ['2.9', 2],
    ['   7', 7],
    ['12abc', 12],
  ];
  test('a jump beyond two heights of the view goes straight there, drawing nothing on the way', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      await page.evaluate(() => {
        window.__hooks.renders.length = 0;
      });
      await page.fill('#pg', '38');
      await page.press('#pg', 'Enter');
      // Straight there: in place at once, with the short lock of an instant jump.
      const s = await state(page);
      assert.equal(s.pg, '38');
      assert.equal(s.scrollTop, s.slots[37].top - 12);
      await settle(page);
      const drawn = [...new Set((await renders(page)).map((r) => r.n))].sort((a, b) => a - b);
      assert.ok(
        drawn.every((n) => n >= 36),
        `drawn on the way: ${drawn}`,
      );
    }));

  test('reads a decimal whole number and clamps it', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      for (const [text, want] of cases) {
        await typePage(page, '4', 4);
        await typePage(page, text, want);
        assert.equal(
          await page.evaluate(() => document.activeElement.id),
          'main',
          `${JSON.stringify(text)}: Enter hands the keys to the pages`,
        );
      }
    }));
});

describe('scroll tracking and the navigation lock', () => {
  test('the current page is the last one whose top reached 35 % of the view', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      const ch = (await state(page)).clientHeight;
      await page.clock.install();
      await resize(page, { width: 1100, height: 800 + 800 - ch }); // a main area 800 high
      await page.clock.runFor(150); // the fit layout for the new size
      await page.click('#zl'); // 100 %: page 2's top at 20 + 792 + 16 = 828
      await page.clock.runFor(50); // the zoom's navigation lock
      assert.equal((await state(page)).clientHeight, 800);
      for (const [top, want] of [
        [0, '1'],
        [547, '1'],
        [548, '2'],
        [547, '1'],
      ]) {
        await scrollTo(page, top);
        assert.equal((await state(page)).pg, want, `at ${top}`);
      }
    }));

  // After a jump the tracker ignores scrolling for 700 ms (smooth) or 50 ms (instant, e.g. a zoom).
  const locks = [
    { by: 'the next button', act: '#next', page: '2', ms: 700 },
    { by: 'a zoom', act: '#zl', page: '1', ms: 50 },
  ];
  for (const { by, act, page: held, ms } of locks) {
    test(`${by} holds the page number for ${ms} ms`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, 'pages-12.pdf');
        await pauseClock(page);
        await page.click(act);
        const far = await slotTop(page, 6);
        await scrollTo(page, far);
        await page.clock.runFor(ms - 5);
        await scrollTo(page, far + 1);
        assert.equal((await state(page)).pg, held);
        await page.clock.runFor(10);
        await scrollTo(page, far + 2);
        assert.equal((await state(page)).pg, '6');
      }));
  }

  test('repeated ArrowRight builds on the requested page', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
      assert.equal((await state(page)).pg, '4');
      await waitForPoint(page, 4, 0);
    }));
});

describe('keys', () => {
  // key -> the page afterwards (null: not acted on, left to the web view), or the zoom label.
  const cases = [
    { key: 'ArrowRight', page: '4' },
    { key: 'Shift+ArrowRight', page: '4' },
    { key: 'Control+PageDown', page: '4' },
    { key: 'ArrowLeft', page: '2' },
    { key: 'Home', page: '1' },
    { key: 'End', page: '12' },
    { key: '+', zl: '110%' },
    { key: '=', zl: '110%' },
    { key: '-', zl: '90%' },
    { key: 'PageDown', page: null },
    { key: 'Control+PageUp', page: null },
    { key: 'ArrowDown', page: null },
    { key: 'Space', page: null },
  ];
  test('act on their commands and leave the rest to the web view', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.click('#zl');
      await page.evaluate(() =>
        window.addEventListener('keydown', (e) => {
          window.__prevented = e.defaultPrevented;
        }),
      );
      for (const c of cases) {
        // From page 1, so the field's 3 is a change even where the key before left the field at 3.
        await page.keyboard.press('Home');
        await typePage(page, '3', 3);
        await page.keyboard.press(c.key);
        const s = await state(page);
        const prevented = await page.evaluate(() => window.__prevented);
        assert.equal(prevented, c.page !== null, `${c.key} prevented`);
        if (c.page) assert.equal(s.pg, c.page, c.key);
        if (c.zl) {
          assert.equal(s.zl, c.zl, c.key);
          await page.click('#zl');
        }
        await restingTop(page); // a key left to the web view scrolls smoothly, and a jump now would not stop it
      }
    }));

  // The scroll position once the keys' smooth scrolling has come to rest (unchanged over three frames).
  const restingTop = (page) =>
    page.evaluate(
      () =>
        new Promise((resolve) => {
          const main = document.getElementById('main');
          let last = -1;
          let same = 0;
          const look = () => {
            same = main.scrollTop === last ? same + 1 : 0;
            last = main.scrollTop;
            if (same >= 3) resolve(last);
            else requestAnimationFrame(look);
          };
          look();
        }),
    );

  // The keys left to the web view scroll the pages from the start, with no click in them, and after a
  // button pressed with the pointer, which does not keep the focus: Space does not press it again.
  const scrollKeys = [
    { key: 'PageDown', down: true },
    { key: 'Space', down: true },
    { key: 'ArrowDown', down: true },
    { key: 'ArrowUp', down: false },
    { key: 'Shift+Space', down: false },
    { key: 'PageUp', down: false },
  ];
  const pressed = [
    { what: 'right after the document opens' },
    { what: 'after Zoom in pressed with the pointer', button: '#zin', zl: '150%' },
    { what: 'after Next pressed with the pointer', button: '#next', zl: '147%' },
    { what: 'after a page entered in the page field', field: '5', zl: '147%' },
  ];
  for (const { what, button, field, zl } of pressed) {
    test(`scroll the pages ${what}`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, 'pages-12.pdf');
        if (button) {
          await page.click(button);
          await settle(page);
        }
        if (field) await typePage(page, field, Number(field));
        await scrollTo(page, 3000);
        for (const { key, down } of scrollKeys) {
          const from = await restingTop(page);
          await page.keyboard.press(key);
          const to = await restingTop(page);
          assert.ok(down ? to > from : to < from, `${key}: from ${from} to ${to}`);
        }
        if (zl) assert.equal((await state(page)).zl, zl, 'Space did not press the button again');
      }));
  }

  test('a button reached with Tab keeps the focus, and Space presses it', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.click('#pg');
      await page.keyboard.press('Tab'); // the next button
      assert.equal(await page.evaluate(() => document.activeElement.id), 'next');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => document.getElementById('pg').value === '2');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'next');
    }));

  test('typed in the page field they are text, not commands', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.click('#pg');
      for (const key of ['End', 'ArrowLeft', '+', '-', 'Home']) await page.keyboard.press(key);
      const s = await state(page);
      assert.equal(s.zl, '147%');
      assert.equal(s.pg, '+-1');
      assert.equal(s.scrollTop, 8);
    }));

  test('do nothing without a document', () =>
    withViewer(browser, {}, async (page) => {
      await page.evaluate(() =>
        window.addEventListener('keydown', (e) => {
          window.__prevented = e.defaultPrevented;
        }),
      );
      for (const key of ['ArrowRight', 'End', '+']) {
        await page.keyboard.press(key);
        assert.equal(await page.evaluate(() => window.__prevented), false, key);
      }
    }));

  test('End on a short last page scrolls as far as it can', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'short-last.pdf');
      await page.keyboard.press('End');
      assert.equal((await state(page)).pg, '6');
      await page.waitForFunction(() => {
        const m = document.getElementById('main');
        return Math.abs(m.scrollTop - (m.scrollHeight - m.clientHeight)) < 1;
      });
      // Once the lock is released, scrolling may name page 5: page 6's top never reaches the line.
    }));
});

describe('reading position, Fit and resizing', () => {
  test('zoom from 100 % to 200 % keeps the point 30 % down page 5', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.click('#zl');
      await page.clock.install();
      await typePage(page, '5', 5);
      await scrollTo(page, (await slotTop(page, 5)) + 0.3 * 792 - 12);
      await page.clock.runFor(700); // past the jump's navigation lock
      for (let i = 0; i < 5; i++) await page.click('#zin');
      const s = await state(page);
      assert.equal(s.zl, '200%');
      assert.equal(s.pg, '5');
      const slot = s.slots[4];
      assert.equal(slot.h, 1584);
      assert.ok(
        Math.abs((s.scrollTop + 12 - slot.top) / slot.h - 0.3) < 0.005,
        `at ${(s.scrollTop + 12 - slot.top) / slot.h}`,
      );
    }));

  test('zoom from a page with no height keeps that page', () =>
    withViewer(browser, {}, async (page) => {
      // Page 4 is 3 x 3: at 25 % its slot is 0 high.
      const letter = [612, 792];
      const doc = numberedDoc([letter, letter, letter, [3, 3], ...Array.from({ length: 8 }, () => letter)]);
      await markSlots(page);
      await dropFiles(page, [filePayload('dot.pdf', 'application/pdf', doc)]);
      await waitForLoad(page, 'dot.pdf');
      while ((await state(page)).zl !== '25%') await page.click('#zout');
      await typePage(page, '4', 4);
      assert.equal((await state(page)).slots[3].h, 0);
      await page.click('#zl');
      const s = await state(page);
      assert.equal(s.pg, '4');
      assert.equal(s.scrollTop, s.slots[3].top - 12);
    }));

  test('Fit in the middle of page 7 jumps to its top at the fit scale', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.click('#zl');
      await page.clock.install();
      await typePage(page, '7', 7);
      await scrollTo(page, (await slotTop(page, 7)) + 400);
      await page.clock.runFor(700); // past the jump's navigation lock
      await page.click('#fit');
      const s = await state(page);
      assert.equal(s.zl, '176%'); // (1100 - 24) / 612, no cap
      assert.equal(s.pg, '7');
      assert.equal(s.scrollTop, s.slots[6].top - 12);
    }));

  // Each size change re-lays out in fit mode; the point of page 5 on the reading line stays there, whether
  // the scale changes (the width) or not (the height alone).
  const sizeChanges = [
    { what: 'a lower window, the same scale', size: { width: 1100, height: 700 }, zl: '147%' },
    { what: 'a narrower window, a smaller scale', size: { width: 800, height: 800 }, zl: '127%' },
  ];
  for (const { what, size, zl } of sizeChanges) {
    test(`in fit mode ${what} keeps the point 70 % down page 5`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, 'pages-12.pdf');
        await trackLayouts(page);
        await page.clock.install();
        await typePage(page, '5', 5);
        await scrollToPoint(page, 5, 0.7);
        await page.clock.runFor(700); // past the jump's navigation lock
        await resize(page, size);
        await page.clock.runFor(200); // past the resize's 150 ms
        assert.equal(await layouts(page), 1);
        const s = await state(page);
        assert.equal(s.zl, zl);
        assert.equal(s.pg, '5');
        const slot = s.slots[4];
        assert.ok(
          Math.abs((s.scrollTop + 12 - slot.top) / slot.h - 0.7) < 0.005,
          `at ${(s.scrollTop + 12 - slot.top) / slot.h}`,
        );
      }));
  }

  test('in zoom mode a size change does nothing', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.click('#zin');
      await trackLayouts(page);
      await pauseClock(page);
      await resize(page, { width: 700, height: 700 });
      await page.clock.runFor(1000); // well past a fit layout's 150 ms
      assert.equal(await layouts(page), 0);
    }));

  test('in fit mode quick size changes give one layout, 150 ms after the last', () =>
    withViewer(browser, {}, async (page) => {
      await page.clock.install();
      await openFixture(page, 'pages-12.pdf');
      await page.clock.pauseAt(Date.now() + 1000); // the load's own timers have fired
      await trackLayouts(page);
      for (const width of [1000, 900, 800]) {
        await resize(page, { width, height: 800 });
        await page.clock.runFor(100);
      }
      assert.equal(await layouts(page), 0);
      await page.clock.runFor(45);
      assert.equal(await layouts(page), 0);
      await page.clock.runFor(10);
      assert.equal(await layouts(page), 1);
      const s = await state(page);
      assert.equal(s.slots[0].w, 776); // the fit scale for 800: cap 900/612 does not bind
      await page.clock.runFor(1000);
      assert.equal(await layouts(page), 1);
    }));
});
