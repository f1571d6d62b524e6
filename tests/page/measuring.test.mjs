// Pages measured after the first layout: the first page is drawn while the others are measured, and once
// they all are the column is the layout of the measured sizes, with the page field, scroll tracking and zoom
// as for any layout; a jump or a zoom made while measuring lands where it would have landed after it.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import { withViewer, openFixture, settle, state, waitForTitle } from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const steps = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];

// Every page's size at scale 1, as the library reports it.
const pageSizes = (page) =>
  page.evaluate(async () => {
    const d = window.__hooks.doc;
    const sizes = [];
    for (let i = 1; i <= d.numPages; i++) {
      const { width: w, height: h } = (await d.getPage(i)).getViewport({ scale: 1 });
      sizes.push({ w, h });
    }
    return sizes;
  });

function fitScale(sizes, clientWidth) {
  const w = Math.max(...sizes.map((s) => s.w));
  return Math.min(Math.max(0.1, (clientWidth - 24) / w), Math.max(1, 900 / w));
}

// The column a layout at scale s makes of these sizes: each slot floor(size × s), in page order, 16 px
// apart, centred on one line.
function assertColumn(s, sizes, scale) {
  assert.equal(s.slots.length, sizes.length);
  const centre = s.slots[0].left + s.slots[0].w / 2;
  s.slots.forEach((el, i) => {
    const want = { n: i + 1, w: Math.floor(sizes[i].w * scale), h: Math.floor(sizes[i].h * scale) };
    assert.deepEqual({ n: el.n, w: el.w, h: el.h }, want, `slot ${i + 1}`);
    if (i) assert.equal(el.top, s.slots[i - 1].top + s.slots[i - 1].h + 16, `slot ${i + 1}'s top`);
    assert.ok(Math.abs(el.left + el.w / 2 - centre) <= 1, `slot ${i + 1} centred`);
  });
  assert.equal(s.zl, `${Math.round(scale * 100)}%`);
}

// Opens file with page `held` held, so the measuring stops before it with the first layout shown.
async function openHeld(page, file, held) {
  await page.evaluate((n) => window.__hooks.holdPages.add(n), held);
  await openFixture(page, file, { wait: false });
  await page.waitForFunction(() => window.__hooks.heldPages.length > 0);
}

const release = (page) => page.evaluate(() => window.__hooks.releasePages());

// The reading line's place on page n, as a fraction of its height.
const readingFrac = (s, n) => (s.scrollTop + 12 - s.slots[n - 1].top) / s.slots[n - 1].h;

// Waits for a smooth scroll to end: the position unchanged over a few frames.
async function scrollEnded(page) {
  await page.waitForFunction(
    () =>
      new Promise((resolve) => {
        const main = document.getElementById('main');
        const at = main.scrollTop;
        setTimeout(() => resolve(main.scrollTop === at), 200);
      }),
  );
}

describe('measuring pages after the first layout', () => {
  const files = [
    { file: 'mixed-80.pdf', what: 'the widest page late: the fit scale changes at the end' },
    { file: 'mixed-widest-first-80.pdf', what: 'the widest page first: the scale stays' },
  ];

  for (const { file, what } of files) {
    test(`${what}: the column, the controls and the view are those of the measured pages`, () =>
      withViewer(browser, { width: 1024, height: 800 }, async (page) => {
        await openFixture(page, file);
        // Measuring ends with a jump that keeps the reading place; a scroll while it settles is not tracked.
        await waitForTitle(page, file);
        await settle(page);
        const sizes = await pageSizes(page);
        const s = await state(page);
        const scale = fitScale(sizes, s.clientWidth);
        assertColumn(s, sizes, scale);
        assert.equal(s.scrollTop, s.slots[0].top - 12, 'page 1 at the top');
        assert.deepEqual([s.pg, s.count, s.disabled.prev, s.disabled.next], ['1', '/ 80', true, false]);
        // Scroll tracking: the page under the line 35 % down the view.
        for (const n of [10, 37, 64]) {
          await page.evaluate(
            ([top, h]) => {
              document.getElementById('main').scrollTop = top - 0.35 * h + 1;
            },
            [s.slots[n - 1].top, s.clientHeight],
          );
          await page.waitForFunction((want) => document.getElementById('pg').value === want, String(n));
        }
        // Zoom: the next step, every slot at its own size.
        await page.click('#zin');
        await settle(page);
        assertColumn(
          await state(page),
          sizes,
          steps.find((z) => z > scale + 0.001),
        );
      }));
  }

  test('the first page is drawn while later pages are still to be measured', () =>
    withViewer(browser, {}, async (page) => {
      await openHeld(page, 'mixed-80.pdf', 50);
      await page.waitForFunction(() => document.querySelector('#pages .page[data-n="1"] > canvas'));
      const s = await state(page);
      assert.equal(s.slots.length, 80);
      assert.equal(s.title, 'Ovelo', 'the title comes once every page is measured');
      assert.equal(s.fname, 'mixed-80.pdf');
      assert.equal(s.disabled.zin, false);
      await release(page);
      await waitForTitle(page, 'mixed-80.pdf');
    }));

  // What is done while page 50 is held, and where the view must be once every page is measured.
  const actions = [
    {
      what: 'a jump with the page field lands on the top of its page',
      act: async (page) => {
        await page.fill('#pg', '70');
        await page.press('#pg', 'Enter');
      },
      check: (s) => {
        assert.equal(s.pg, '70');
        assert.equal(s.scrollTop, s.slots[69].top - 12);
      },
    },
    {
      what: 'End lands at the end',
      act: (page) => page.keyboard.press('End'),
      check: (s) => {
        assert.equal(s.pg, '80');
        assert.equal(s.scrollTop, Math.min(s.slots[79].top - 12, s.maxScroll));
      },
    },
    {
      what: 'a zoom keeps the reading line on its place in the page',
      act: async (page) => {
        await page.fill('#pg', '30');
        await page.press('#pg', 'Enter');
        await scrollEnded(page);
        await page.evaluate(() => {
          document.getElementById('main').scrollTop += 200;
        });
        await page.click('#zin');
        const s = await state(page);
        return { frac: readingFrac(s, 30), zl: s.zl };
      },
      check: (s, sizes, before) => {
        assert.equal(s.pg, '30');
        assert.equal(s.zl, before.zl, 'the zoom stays');
        assertColumn(s, sizes, Number(before.zl.slice(0, -1)) / 100);
        assert.ok(
          Math.abs(readingFrac(s, 30) - before.frac) <= 1 / s.slots[29].h,
          `${readingFrac(s, 30)} vs ${before.frac}`,
        );
      },
    },
  ];
  for (const { what, act, check } of actions) {
    test(`while pages are measured, ${what}`, () =>
      withViewer(browser, { width: 1024, height: 800 }, async (page) => {
        await openHeld(page, 'mixed-80.pdf', 50);
        const before = await act(page);
        await release(page);
        await waitForTitle(page, 'mixed-80.pdf');
        await scrollEnded(page);
        await settle(page);
        check(await state(page), await pageSizes(page), before);
      }));
  }

  // Wide enough for the header to stay on one line when the file's name comes, which would lay the column out again.
  test('a smooth jump that measuring corrects on its way goes on smoothly to its page', () =>
    withViewer(browser, { width: 1280, height: 800 }, async (page) => {
      const file = 'mixed-widest-first-80.pdf'; // the scale stays: the slots are corrected, not laid out again
      // A jump is smooth only when short: to page 3, whose place moves once page 2 (A4) has its size.
      await openHeld(page, file, 2);
      // Each frame's scroll position and column height, from before the jump until the view is at rest.
      await page.evaluate(() => {
        const main = document.getElementById('main');
        window.__frames = [];
        const tick = () => {
          window.__frames.push({ top: main.scrollTop, height: main.scrollHeight });
          if (window.__frames.length < 600) requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
      await page.fill('#pg', '3');
      await page.press('#pg', 'Enter');
      await release(page);
      await waitForTitle(page, file);
      const s = await state(page);
      const end = s.slots[2].top - 12;
      await page.waitForFunction((top) => document.getElementById('main').scrollTop === top, end);
      assert.equal((await state(page)).pg, '3');
      const frames = await page.evaluate(() => window.__frames);
      const corrected = frames.findIndex((f) => f.height !== frames[0].height);
      assert.ok(corrected > 0, 'the column changed height while the view was watched');
      const arrived = frames.findIndex((f, i) => i >= corrected && f.top === end);
      const onTheWay = new Set(frames.slice(corrected, arrived).map((f) => f.top));
      assert.ok(onTheWay.size >= 3, `after the correction the view passed ${onTheWay.size} places before its page`);
    }));
});
