// Fit mode with scroll bars that take space, as on desktops whose web view does not overlay them: a bar
// that comes or goes changes the main area's width, and the fit must settle instead of following it back
// and forth. Each size below puts the page's height between its heights at the two fit widths.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import { withViewer, openFixture, settle, state, trackLayouts, layouts } from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch({ scrollbars: true });
});
after(async () => {
  await browser?.close();
});

const barWidth = (page) =>
  page.evaluate(() => {
    const probe = document.createElement('div');
    probe.style.cssText = 'position:absolute;overflow:scroll;width:100px;height:100px';
    document.body.append(probe);
    const width = probe.offsetWidth - probe.clientWidth;
    probe.remove();
    return width;
  });

// Moves the page's clock on by ms, a step at a time, letting a frame be drawn after each step: a layout that
// a timer makes shows or hides a bar, which the page's size observer hears only on the next frame, and which
// may start the next timer. A size observer of our own is told on that frame after the page's.
async function runWithFrames(page, ms, step = 50) {
  for (let t = 0; t < ms; t += step) {
    await page.clock.runFor(step);
    await page.evaluate(
      () =>
        new Promise((resolve) => {
          const probe = document.body.appendChild(document.createElement('div'));
          const watch = new ResizeObserver(() => {
            watch.disconnect();
            probe.remove();
            resolve();
          });
          watch.observe(probe);
        }),
    );
  }
}

describe('fit mode with scroll bars that take space', () => {
  // Every case ends in a viewport 1000 wide. pageWidth: the page's width at scale 1; own: the layouts the
  // action makes itself that the tracker counts (the first layout, into an empty column, is not counted);
  // act: what follows the opening, if anything.
  const cases = [
    { what: 'opening a page 1000 wide', file: 'wide-1000.pdf', pageWidth: 1000, size: [1000, 948], own: 0 },
    {
      what: 'Fit on a letter page',
      file: 'letter.pdf',
      pageWidth: 612,
      size: [1000, 1430],
      own: 1,
      act: (page) => page.click('#fit'),
    },
    {
      what: 'resizing into the band',
      file: 'wide-1000.pdf',
      pageWidth: 1000,
      size: [1100, 800],
      own: 1,
      act: (page) => page.setViewportSize({ width: 1000, height: 948 }),
    },
  ];
  for (const {
    what,
    file,
    pageWidth,
    size: [width, height],
    own,
    act,
  } of cases) {
    test(`${what} settles after at most one more layout`, () =>
      withViewer(browser, { width, height }, async (page) => {
        if (act) await openFixture(page, file);
        await trackLayouts(page);
        await page.clock.install();
        if (act) await act(page);
        else await openFixture(page, file);
        await runWithFrames(page, 1500); // ten times the resize delay
        const settled = await layouts(page);
        assert.ok(settled - own <= 1, `${settled - own} more layouts`);
        await runWithFrames(page, 1000);
        assert.equal(await layouts(page), settled, 'no layout once settled');
        await settle(page);
        // The page fits the main area, at the fit scale of its width with or without the bar.
        const bar = await barWidth(page);
        assert.ok(bar > 0, 'scroll bars take space in this browser');
        const s = await state(page);
        const fits = [1000, 1000 - bar].map((cw) => Math.floor(pageWidth * ((cw - 24) / pageWidth)));
        assert.ok(fits.includes(s.slots[0].w), `slot ${s.slots[0].w} wide, fit widths ${fits}`);
        assert.ok(s.slots[0].w + 24 <= s.clientWidth, 'no sideways scrolling');
        assert.ok(s.slots[0].canvas, 'the page is drawn');
      }));
  }
});
