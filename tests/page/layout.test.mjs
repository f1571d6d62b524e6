// Layout and lazy drawing: fit scale, slot sizes, canvas resolution, the drawing band, outdated and
// failing renders, and the canvas memory budget.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import { withViewer, openFixture, settle, state, renders, trackLayouts, layouts } from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

describe('fit scale and slot sizes', () => {
  // first: the view after opening (auto cap); fit: after the Fit button (no cap); [label, slot w, slot h].
  const cases = [
    { file: 'letter.pdf', width: 1024, first: ['147%', 900, 1164], fit: ['163%', 1000, 1294] },
    { file: 'a4.pdf', width: 1024, first: ['151%', 900, 1272], fit: ['168%', 1000, 1414] },
    { file: 'wide-1224.pdf', width: 1024, first: ['82%', 1000, 647], fit: ['82%', 1000, 647] },
    { file: 'square-100.pdf', width: 1024, first: ['900%', 900, 900], fit: ['1000%', 1000, 1000] },
    { file: 'wide-5000.pdf', width: 400, first: ['10%', 500, 100], fit: ['10%', 500, 100] },
  ];
  for (const { file, width, first, fit } of cases) {
    test(`${file} in a main area ${width} wide`, () =>
      withViewer(browser, { width }, async (page) => {
        await openFixture(page, file);
        let s = await state(page);
        assert.equal(s.clientWidth, width);
        assert.deepEqual([s.zl, s.slots[0].w, s.slots[0].h], first);
        await page.click('#fit');
        await settle(page);
        s = await state(page);
        assert.deepEqual([s.zl, s.slots[0].w, s.slots[0].h], fit);
      }));
  }

  test('pages of different widths share one scale and are centred', () =>
    withViewer(browser, { width: 1024 }, async (page) => {
      await openFixture(page, 'mixed.pdf');
      const { slots, clientWidth } = await state(page);
      // The widest page (918) sets the scale; the cap, max(1, 900/918) = 1, keeps it at 100 %.
      assert.deepEqual(
        slots.map((x) => x.w),
        [612, 400, 918],
      );
      await page.click('#fit'); // 1000/918 without the cap
      const fitted = (await state(page)).slots;
      assert.deepEqual(
        fitted.map((x) => x.w),
        [666, 435, 1000],
      );
      for (const x of [...slots, ...fitted])
        assert.ok(Math.abs(x.left + x.w / 2 - clientWidth / 2) <= 1, `slot ${x.n} centred`);
    }));
});

describe('canvas resolution', () => {
  const ratio0 = "Object.defineProperty(window, 'devicePixelRatio', { get: () => 0 });";
  const cases = [
    { what: 'ratio 1', deviceScaleFactor: 1, canvas: [900, 1164] },
    { what: 'ratio 2', deviceScaleFactor: 2, canvas: [1800, 2329] },
    { what: 'ratio 4, capped at 3', deviceScaleFactor: 4, canvas: [2700, 3494] },
    { what: 'no ratio reported', deviceScaleFactor: 2, init: ratio0, canvas: [900, 1164] },
  ];
  for (const { what, deviceScaleFactor, init, canvas } of cases) {
    test(`${what}: a 612 x 792 page at 900/612 has a ${canvas.join(' x ')} canvas`, () =>
      withViewer(browser, { width: 1024, deviceScaleFactor, init }, async (page) => {
        await openFixture(page, 'letter.pdf');
        const [slot] = (await state(page)).slots;
        assert.deepEqual([slot.w, slot.h], [900, 1164]);
        assert.deepEqual(slot.canvas, canvas);
      }));
  }
});

describe('lazy drawing', () => {
  const drawnAre = (s) =>
    assert.deepEqual(
      s.slots.filter((x) => x.done !== null).map((x) => x.n),
      s.slots.filter((x) => x.inBand).map((x) => x.n),
    );

  test('only the slots within 600 px of the view are drawn, also after scrolling', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      let s = await state(page);
      drawnAre(s);
      assert.ok(s.slots.filter((x) => x.inBand).length < 5);
      await page.evaluate(() => {
        document.getElementById('main').scrollTop = 20 * 1180;
      });
      await settle(page);
      s = await state(page);
      assert.ok(s.slots[20].canvas && s.slots[39].done === null);
      // Slots that left the band keep their canvases.
      assert.ok(s.slots[0].canvas);
    }));

  test('the slots in view are drawn before the rest of the band', () =>
    withViewer(browser, { width: 1024, height: 800 }, async (page) => {
      await page.evaluate(() => window.__hooks.hold.add(1));
      await openFixture(page, 'pages-12.pdf', { wait: false });
      await page.waitForFunction(() => window.__hooks.held.length === 1);
      // Frames pass with page 1 held: page 2, in the band below the view, waits for it.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual(
        (await renders(page)).map((r) => r.n),
        [1],
      );
      assert.ok((await state(page)).slots[1].inBand);
      await page.evaluate(() => {
        window.__hooks.hold.clear();
        window.__hooks.release();
      });
      await settle(page);
      const s = await state(page);
      drawnAre(s);
      assert.deepEqual((await renders(page)).map((r) => r.n).slice(0, 2), [1, 2]);
    }));

  test('a band slot the view has left before its turn is drawn only when it comes near again', () =>
    withViewer(browser, { width: 1024, height: 800 }, async (page) => {
      await page.evaluate(() => window.__hooks.hold.add(1));
      await openFixture(page, 'pages-12.pdf', { wait: false });
      await page.waitForFunction(() => window.__hooks.held.length === 1);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.ok((await state(page)).slots[1].inBand);
      // The view leaves for the end while page 2 waits for page 1.
      await page.evaluate(() => {
        const main = document.getElementById('main');
        main.scrollTop = main.scrollHeight;
      });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await page.evaluate(() => {
        window.__hooks.hold.clear();
        window.__hooks.release();
      });
      await settle(page);
      assert.ok(!(await renders(page)).some((r) => r.n === 2), 'page 2 was not drawn far from the view');
      assert.equal((await state(page)).slots[1].canvas, null);
      await page.evaluate(() => {
        document.getElementById('main').scrollTop = 0;
      });
      await settle(page);
      const s = await state(page);
      assert.ok(s.slots[0].canvas && s.slots[1].canvas, 'pages 1 and 2 drawn on coming back');
    }));

  test('a render finished after a layout never shows', () =>
    withViewer(browser, { width: 1024 }, async (page) => {
      await openFixture(page, 'three.pdf');
      await page.evaluate(() => {
        window.__hooks.hold.add(1);
        window.__added = [];
        new MutationObserver((rs) =>
          rs.forEach((r) =>
            r.addedNodes.forEach((n) => {
              if (n.tagName === 'CANVAS' && r.target.dataset.n === '1') window.__added.push(n.width);
            }),
          ),
        ).observe(document.getElementById('pages'), { childList: true, subtree: true });
      });
      await page.click('#zin'); // 150 %: page 1 is held
      await page.waitForFunction(() => window.__hooks.held.length === 1);
      await page.click('#zin'); // 175 %: page 1 is held again
      await page.waitForFunction(() => window.__hooks.held.length === 2);
      await page.evaluate(() => {
        window.__hooks.hold.clear();
        window.__hooks.release();
      });
      await settle(page);
      const added = await page.evaluate(() => window.__added);
      assert.deepEqual(added, [1071], 'page 1 got only its 175 % canvas (612 x 1.75)');
      assert.equal((await state(page)).slots[0].canvas[0], 1071);
    }));

  test('a page that fails to render stays blank until the next layout', () =>
    withViewer(browser, {}, async (page) => {
      await page.evaluate(() => window.__hooks.fail.add(2));
      await openFixture(page, 'pages-12.pdf');
      const tries = async () => (await renders(page)).filter((r) => r.n === 2).length;
      let s = await state(page);
      assert.equal(s.slots[1].child, null);
      assert.notEqual(s.slots[1].done, null);
      assert.equal(await tries(), 1);
      await page.evaluate(() => {
        document.getElementById('main').scrollTop = 10 * 1180;
      });
      await settle(page);
      await page.evaluate(() => {
        document.getElementById('main').scrollTop = 0;
      });
      await settle(page);
      assert.equal(await tries(), 1);
      await page.click('#fit');
      await page.evaluate(() => {
        document.getElementById('main').scrollTop = document.querySelector('[data-n="2"]').offsetTop;
      });
      await settle(page);
      assert.equal(await tries(), 2);
      s = await state(page);
      assert.equal(s.slots[1].child, null);
    }));

  // A new document's column shows with its first drawing, and the slots' shadows come a frame later; a first
  // drawing that takes long shows the empty slots after a while. Recorded: whether the column is shown when its
  // slots arrive, and whether it is shown and page 1 casts its shadow in the frame after page 1's canvas arrives.
  const watchColumn = (page) =>
    page.evaluate(() => {
      const pages = document.getElementById('pages');
      const shown = () => getComputedStyle(pages).visibility === 'visible';
      window.__column = {};
      new MutationObserver((rs) => {
        for (const r of rs) {
          for (const n of r.addedNodes) {
            if (n.className === 'page' && !('slots' in window.__column)) window.__column.slots = shown();
            if (n.tagName === 'CANVAS' && r.target.dataset.n === '1' && !('canvas' in window.__column)) {
              window.__column.canvas = null;
              requestAnimationFrame(() => {
                window.__column.canvas = shown();
                window.__column.shadow = getComputedStyle(r.target).boxShadow !== 'none';
              });
            }
          }
        }
      }).observe(pages, { childList: true, subtree: true });
    });
  for (const { what, fail = false, media = 'screen', want } of [
    { what: 'shows with page 1 drawn', want: { slots: false, canvas: true, shadow: false } },
    { what: 'shows when page 1 fails to draw', fail: true, want: { slots: false } },
    { what: 'never waits in a printout', media: 'print', want: { slots: true, canvas: true, shadow: false } },
  ]) {
    test(`a new document's column ${what}`, () =>
      withViewer(browser, {}, async (page) => {
        await page.emulateMedia({ media });
        if (fail) await page.evaluate(() => window.__hooks.fail.add(1));
        await watchColumn(page);
        await openFixture(page, 'three.pdf', { wait: false });
        await page.waitForFunction(() => window.__hooks.renders.length > 0);
        await settle(page);
        assert.deepEqual(await page.evaluate(() => window.__column), want);
        assert.equal(
          await page.evaluate(() => getComputedStyle(document.getElementById('pages')).visibility),
          'visible',
        );
        const shadow = await page.evaluate(() => getComputedStyle(document.querySelector('.page')).boxShadow);
        assert.equal(shadow !== 'none', media === 'screen', shadow);
      }));
  }

  test("a new document's slow first page shows its empty slots meanwhile", () =>
    withViewer(browser, {}, async (page) => {
      await page.evaluate(() => window.__hooks.hold.add(1));
      await watchColumn(page);
      await openFixture(page, 'three.pdf', { wait: false });
      await page.waitForFunction(() => window.__hooks.held.length === 1);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('pages')).visibility === 'visible');
      assert.equal((await state(page)).slots[0].child, null, 'page 1 is still being drawn');
      assert.deepEqual(await page.evaluate(() => window.__column), { slots: false });
      await page.evaluate(() => window.__hooks.release());
      await settle(page);
      assert.ok((await state(page)).slots[0].canvas);
    }));

  test('every layout redraws the pages near the view, and only them', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await trackLayouts(page);
      const before = (await renders(page)).length;
      await page.click('#fit');
      await settle(page);
      const s = await state(page);
      assert.equal(await layouts(page), 1);
      assert.equal((await renders(page)).length - before, s.slots.filter((x) => x.inBand).length);
    }));
});

describe('the first document', () => {
  // Its outline and find buttons and its name join the header, which at these widths takes a second line.
  for (const width of [900, 1024]) {
    test(`at ${width} px the column is laid out once, under the header it grew`, () =>
      withViewer(browser, { width }, async (page) => {
        const headerHeight = () => page.evaluate(() => document.querySelector('header').offsetHeight);
        const before = await headerHeight();
        await trackLayouts(page);
        await page.clock.install(); // its timers run on, and runFor moves them on at once
        await openFixture(page, 'mixed-widest-first-80.pdf'); // a long name; measuring keeps the scale
        await settle(page);
        await page.clock.runFor(500); // past the delay after which a resize lays the column out again
        await settle(page);
        assert.ok((await headerHeight()) > before, `the header took another line: ${before}, ${await headerHeight()}`);
        assert.equal(await layouts(page), 0);
      }));
  }
});

describe('canvas memory', () => {
  // The budget is four screens of pixels, at least 64 MiB; one canvas more may be placed before the farthest
  // is let go. At 250 % a page is 1530 x 1980, some 12 MiB a canvas.
  const screens = [
    { width: 1100, height: 800, budget: 64 },
    { width: 3840, height: 2160, budget: (4 * 3840 * 2160 * 4) / 2 ** 20 },
  ];
  for (const { width, height, budget } of screens) {
    test(`on a ${width} x ${height} screen far canvases are released past ${budget.toFixed(0)} MiB and drawn again when near`, () =>
      withViewer(browser, { width, height }, async (page) => {
        await openFixture(page, 'pages-40.pdf');
        for (let i = 0; i < 4; i++) await page.click('#zin'); // 147 % -> 250 %
        await settle(page);
        const held = async () => (await state(page)).slots.filter((x) => x.canvas);
        const mb = (slots) => slots.reduce((t, x) => t + x.canvas[0] * x.canvas[1] * 4, 0) / 2 ** 20;
        let most = 0;
        for (let top = 0; ; top += 1500) {
          await page.evaluate((t) => {
            document.getElementById('main').scrollTop = t;
          }, top);
          await settle(page);
          const s = await state(page);
          most = Math.max(most, mb(s.slots.filter((x) => x.canvas)));
          if (s.scrollTop >= s.maxScroll) break;
        }
        assert.ok(most <= budget + 12, `at most ${most} MiB of canvases`);
        assert.ok(most > budget - 12, `the budget is used: ${most} MiB of canvases`);
        const s = await state(page);
        assert.equal(s.slots[0].canvas, null);
        assert.equal(s.slots[0].done, null); // released: drawn again when it comes near
        assert.ok((await held()).length >= Math.floor(budget / 12), `${(await held()).length} canvases kept`);
        await page.evaluate(() => {
          document.getElementById('main').scrollTop = 0;
        });
        await settle(page);
        assert.ok((await state(page)).slots[0].canvas);
      }));
  }
});
