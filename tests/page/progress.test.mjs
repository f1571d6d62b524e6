// The progress bar of long work: nothing for quick work, the bytes, the opening and the pages measured
// of a slow load, the pages drawn of a print preparation, and its end whichever way the work ends.
// The page's clock is paused, so the bar's delay passes only when a test moves the clock on; the library
// draws on animation frames, which then also come only as the clock moves.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import { withViewer, openFixture, nextCall, answer, fixtureBytes, MSG, pauseClock, waitForTitle } from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const DELAY = 300;
const MiB = 2 ** 20;

// The fake host bridge keeps the progress callback each call was given, which the desktop bridge
// calls as the pieces of a large answer arrive.
const keepProgress = `{
  const invoke = window.hostBridge.invoke;
  window.hostBridge.invoke = (cmd, args, options) => {
    const answer = invoke(cmd, args);
    window.__host.calls.at(-1).progress = options && options.progress;
    return answer;
  };
}`;
const host = { host: true, init: keepProgress };

// Reports that `received` of `total` bytes of call `index` have come.
const report = (page, index, received, total) =>
  page.evaluate(
    ({ index, received, total }) => {
      window.__host.calls[index].progress(received, total);
    },
    { index, received, total },
  );

// The bar as assistive technology reads it, or null while it is not shown (the page makes it when first needed).
const bar = (page, id = 'progress') =>
  page.evaluate((id) => {
    const el = document.getElementById(id);
    if (!el || !el.getClientRects().length) return null;
    const number = (name) => (el.hasAttribute(name) ? Number(el.getAttribute(name)) : null);
    return {
      label: el.getAttribute('aria-label'),
      now: number('aria-valuenow'),
      max: number('aria-valuemax'),
      text: el.getAttribute('aria-valuetext'),
    };
  }, id);

// From now on: whether the bar is ever shown, and every value its amount attributes take, in order.
const recordBar = (page, id = 'progress') =>
  page.evaluate((id) => {
    const seen = { shown: false, old: [] };
    window.__bar = seen;
    new MutationObserver((records) => {
      for (const r of records.filter((x) => x.target.id === id)) {
        if (r.attributeName === 'class') seen.shown ||= !r.target.classList.contains('hide');
        else seen.old.push([r.attributeName, r.oldValue]);
      }
    }).observe(document.body, {
      subtree: true,
      attributes: true,
      attributeOldValue: true,
      attributeFilter: ['class', 'aria-valuenow', 'aria-valuemax'],
    });
  }, id);
const recorded = (page, id = 'progress') =>
  page.evaluate((id) => {
    const el = document.getElementById(id);
    const values = (name) =>
      [...window.__bar.old.filter(([n]) => n === name).map(([, v]) => v), el && el.getAttribute(name)].filter(
        (v, i, all) => i === 0 || v !== all[i - 1],
      );
    return { shown: window.__bar.shown, now: values('aria-valuenow'), max: values('aria-valuemax') };
  }, id);

// Moves the clock on a frame at a time until check(arg) holds in the page.
async function framesUntil(page, check, arg) {
  for (let i = 0; i < 2000; i++) {
    if (await page.evaluate(check, arg)) return;
    await page.clock.runFor(16);
  }
  throw new Error(`the page never came to ${check}`);
}
const heldAt = (page, n) =>
  framesUntil(page, (p) => window.__hooks.held.length === 1 && window.__hooks.renders.at(-1).n === p, n);

// Holds the opening of the next document.
const holdOpen = (page) =>
  page.evaluate(() => {
    window.__hooks.holdOpens = 1;
  });
const openHeld = (page) => page.waitForFunction(() => window.__hooks.heldOpens.length === 1);
const releaseOpen = (page) => page.evaluate(() => window.__hooks.releaseOpens());

// Starts a load of `file` from the command line of the fake host and returns its read_pdf call.
async function hostLoad(page, file) {
  await answer(page, (await nextCall(page, 'pending_files')).index, { value: [`/docs/${file}`] });
  return (await nextCall(page, 'read_pdf')).index;
}

describe('the progress of a load', () => {
  test('loads under the threshold show no bar at any time', () =>
    withViewer(browser, host, async (page) => {
      await pauseClock(page);
      await recordBar(page);
      const bytes = fixtureBytes('pages-12.pdf');
      const read = await hostLoad(page, 'pages-12.pdf');
      await report(page, read, 0, bytes.length);
      await page.clock.runFor(DELAY - 1);
      assert.equal(await bar(page), null);
      await report(page, read, bytes.length, bytes.length);
      await answer(page, read, { bytes });
      await waitForTitle(page, 'pages-12.pdf');
      await openFixture(page, 'three.pdf', { wait: false }); // from the picker, also quick
      await waitForTitle(page, 'three.pdf');
      await page.clock.runFor(5000);
      assert.equal((await recorded(page)).shown, false);
    }));

  test('a slow load: bytes received of the size, then opening, then pages measured of the count, then gone', () =>
    withViewer(browser, host, async (page) => {
      await pauseClock(page);
      const bytes = fixtureBytes('pages-40.pdf');
      const half = Math.floor(bytes.length / 2);
      const read = await hostLoad(page, 'pages-40.pdf');
      await report(page, read, 0, bytes.length);
      await page.clock.runFor(DELAY - 1);
      assert.equal(await bar(page), null);
      await page.clock.runFor(2);
      assert.deepEqual(await bar(page), {
        label: 'Opening pages-40.pdf',
        now: 0,
        max: bytes.length,
        text: '0 of 0 MB',
      });
      await report(page, read, half, bytes.length);
      assert.equal((await bar(page)).now, half);
      // Reading the bytes is over; the library's opening has no amount, so the bar says only that it is busy.
      await holdOpen(page);
      await answer(page, read, { bytes });
      await openHeld(page);
      assert.deepEqual(await bar(page), { label: 'Opening pages-40.pdf', now: null, max: null, text: null });
      await recordBar(page);
      await releaseOpen(page);
      await waitForTitle(page, 'pages-40.pdf');
      assert.equal(await bar(page), null);
      const seen = await recorded(page);
      assert.deepEqual(seen.now, [null, ...Array.from({ length: 41 }, (_, i) => String(i))]);
      assert.deepEqual(seen.max, [null, '40']);
    }));

  // Each failure comes after the bar has been shown; the message stays the loader's own.
  const failures = [
    { name: 'read_pdf rejects', answer: { error: 'No such file or directory (os error 2)' } },
    { name: 'the bytes are no PDF', answer: { bytes: fixtureBytes('fake.pdf') } },
    { name: 'the document is damaged', answer: { bytes: fixtureBytes('damaged.pdf') } },
  ];
  for (const failure of failures) {
    test(`a failed load clears the bar: ${failure.name}`, () =>
      withViewer(browser, host, async (page) => {
        await pauseClock(page);
        const read = await hostLoad(page, 'broken.pdf');
        await report(page, read, 16 * MiB, 2048 * MiB);
        await page.clock.runFor(DELAY + 1);
        assert.deepEqual(await bar(page), {
          label: 'Opening broken.pdf',
          now: 16 * MiB,
          max: 2048 * MiB,
          text: '16 of 2,048 MB',
        });
        await answer(page, read, failure.answer);
        await page.waitForFunction((m) => document.getElementById('err').textContent === m, MSG.open);
        assert.equal(await bar(page), null);
      }));
  }

  test('a newer load takes the bar over; the older one, ending later, changes nothing', () =>
    withViewer(browser, host, async (page) => {
      await pauseClock(page);
      const older = fixtureBytes('pages-12.pdf');
      const read = await hostLoad(page, 'pages-12.pdf');
      await report(page, read, 0, older.length);
      await page.clock.runFor(DELAY + 1);
      assert.equal((await bar(page)).label, 'Opening pages-12.pdf');
      await holdOpen(page);
      await openFixture(page, 'three.pdf', { wait: false });
      await openHeld(page);
      // Shown at once, as the bar was already up, and it tells of the newer load.
      const newer = { label: 'Opening three.pdf', now: null, max: null, text: null };
      assert.deepEqual(await bar(page), newer);
      await report(page, read, older.length, older.length);
      await answer(page, read, { bytes: older });
      await page.clock.runFor(100);
      assert.deepEqual(await bar(page), newer);
      await releaseOpen(page);
      await waitForTitle(page, 'three.pdf');
      assert.equal(await bar(page), null);
    }));
});

describe('the progress of a print preparation', () => {
  test('pages drawn of the pages to draw; a new layout starts the count again; gone when printing is handed over', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      const drawnBefore = await page.evaluate(() => document.querySelectorAll('#pages canvas').length);
      const toDraw = 40 - drawnBefore;
      await pauseClock(page);
      await page.evaluate((n) => {
        window.__hooks.hold.add(n);
        window.__hooks.hold.add(10);
      }, drawnBefore + 1);
      await page.click('#print');
      await heldAt(page, drawnBefore + 1);
      assert.equal(await bar(page), null);
      await page.clock.runFor(DELAY + 1);
      const preparing = (now, max) => ({
        label: 'Preparing pages for printing',
        now,
        max,
        text: `${now} of ${max} pages`,
      });
      assert.deepEqual(await bar(page), preparing(0, toDraw));
      await page.evaluate((n) => {
        window.__hooks.hold.delete(n);
        window.__hooks.release();
      }, drawnBefore + 1);
      await heldAt(page, 10);
      assert.deepEqual(await bar(page), preparing(9 - drawnBefore, toDraw));
      // A zoom lays the pages out anew: the preparation starts again on the new slots, held at page 20 now.
      await page.evaluate(() => {
        window.__hooks.hold.delete(10);
        window.__hooks.hold.add(20);
      });
      await page.click('#zout');
      await page.evaluate(() => window.__hooks.release());
      await heldAt(page, 20);
      // The pages the view drew on its own are not among those to draw, and all of them lie before page 20.
      const again = await bar(page);
      assert.ok(again.max <= 40 && again.max >= 35, `${again.max} pages to draw`);
      assert.deepEqual(again, preparing(again.max - (40 - 19), again.max));
      await page.evaluate(() => {
        window.__hooks.hold.clear();
        window.__hooks.release();
      });
      await framesUntil(page, () => window.__host.calls.some((c) => c.cmd === 'print_page'));
      assert.equal(await bar(page), null);
    }));
});

describe('the progress of a search', () => {
  const searchBar = (page) => bar(page, 'findprogress');
  const searching = (now) => ({ label: 'Searching the document', now, max: 40, text: `${now} of 40 pages` });

  test("pages searched of the page count, on the find bar's own bar; closing the bar ends it", () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      // The text of page 20 is read only when the test lets it.
      await page.evaluate(async () => {
        const p = await window.__hooks.doc.getPage(20);
        const read = p.getTextContent.bind(p);
        p.getTextContent = (...a) =>
          new Promise((go) => {
            window.__readText = () => go(read(...a));
          });
      });
      await pauseClock(page);
      await page.keyboard.press('Control+F');
      await page.keyboard.type('x');
      await page.waitForFunction(() => window.__readText);
      assert.equal(await searchBar(page), null);
      await page.clock.runFor(DELAY + 1);
      assert.deepEqual(await searchBar(page), searching(19));
      assert.equal(await bar(page), null, "the header's bar is not the search's");
      await page.keyboard.press('Escape');
      await page.evaluate(() => window.__readText());
      await page.waitForFunction(() => document.getElementById('findprogress').classList.contains('hide'));
      // Open again: the texts are known now, so the search is quick and shows no bar at any time.
      await recordBar(page, 'findprogress');
      await page.keyboard.press('Control+F');
      await page.waitForFunction(() => document.getElementById('findn').textContent.includes('No matches'));
      await page.clock.runFor(DELAY + 1);
      assert.equal((await recorded(page, 'findprogress')).shown, false);
    }));
});

describe('the bar itself', () => {
  const mainBox = (page) =>
    page.evaluate(() => {
      const main = document.getElementById('main');
      return {
        top: main.getBoundingClientRect().top,
        h: main.clientHeight,
        w: main.clientWidth,
        scroll: main.scrollTop,
      };
    });

  // Shows the bar for a held opening of three.pdf over an open pages-12.pdf; run(page, the main area's box
  // before) looks at it.
  const whileShown = (options, run) =>
    withViewer(browser, options, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      const before = await mainBox(page);
      await pauseClock(page);
      await holdOpen(page);
      await openFixture(page, 'three.pdf', { wait: false });
      await openHeld(page);
      await page.clock.runFor(DELAY + 1);
      assert.notEqual(await bar(page), null);
      await run(page, before);
      await releaseOpen(page);
      await waitForTitle(page, 'three.pdf');
      assert.equal(await bar(page), null);
    });

  test('it lies under the header and moves nothing, takes neither pointer nor focus, and is not printed', () =>
    whileShown({}, async (shown, before) => {
      assert.deepEqual(await mainBox(shown), before);
      const seen = await shown.evaluate(() => {
        const el = document.getElementById('progress');
        const box = el.getBoundingClientRect();
        el.focus();
        el.firstElementChild.focus();
        const beneath = document.elementFromPoint(box.left + box.width / 2, box.top + 1);
        return {
          box: { top: box.top, height: box.height, width: box.width },
          headerBottom: document.querySelector('header').getBoundingClientRect().bottom,
          beneath: beneath && beneath.closest('#progress') === null,
          focused: [el, el.firstElementChild].includes(document.activeElement),
        };
      });
      assert.deepEqual(seen.box, { top: seen.headerBottom, height: 3, width: 1100 });
      assert.equal(seen.beneath, true, 'the pointer reaches what lies beneath the bar');
      assert.equal(seen.focused, false, 'the bar cannot take the focus');
      await shown.emulateMedia({ media: 'print' });
      assert.equal(await bar(shown), null);
      await shown.emulateMedia({ media: 'screen' });
    }));

  // An amount not known sweeps along, unless the user asks for reduced motion.
  for (const [reducedMotion, animation] of [
    ['no-preference', 'progress-sweep'],
    ['reduce', 'none'],
  ]) {
    test(`with reduced motion ${reducedMotion}, the busy bar's animation is ${animation}`, () =>
      whileShown({ reducedMotion }, async (page) => {
        assert.equal(
          await page.evaluate(() => getComputedStyle(document.querySelector('#progress > div')).animationName),
          animation,
        );
      }));
  }
});
