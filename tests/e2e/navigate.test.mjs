// Paging and zooming in the real program: keys pressed on its X window reach the web view and move
// the view, and resizing the window re-fits the pages only while the view is in fit mode.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pressKeys,
  screenOnFailure,
  settledWindows,
  sleep,
  startOvelo,
  waitFor,
  workDir,
  xdotool,
} from './harness.mjs';
import {
  clickElement,
  clickInPage,
  pageBandIn,
  pageBandInView,
  viewState,
  waitForDrawn,
  waitForScrolledTo,
  waitForTitle,
  waitForView,
  withoutWebDriver,
} from './viewer-helpers.mjs';

// Opens twelve.pdf from the command line and waits until page 1 is on screen.
async function openTwelve() {
  const work = await workDir({ 'twelve.pdf': 'pages-12.pdf' });
  const app = await startOvelo({ args: ['twelve.pdf'], cwd: work.dir });
  await waitForTitle(app, 'twelve.pdf · Ovelo');
  await waitForDrawn(app, 1);
  return { app, work };
}

// Opens twelve.pdf before the tests of the enclosing block, hands the program to `use`, and ends it after them.
function withTwelve(use) {
  let opened;
  before(
    async () => {
      opened = await openTwelve();
      use(opened.app);
    },
    { timeout: 120_000 },
  );
  after(
    async () => {
      await opened?.app.quit();
      await opened?.work.remove();
    },
    { timeout: 60_000 },
  );
}

// The web view's own context menu offers Back, Forward, Stop and Reload over the pages, and a reload brings the
// empty page back, losing the document. The web view shows no context menu to a session under WebDriver.
describe('the context menu, without WebDriver', () => {
  let app;
  let win;
  withoutWebDriver('twelve.pdf', 'pages-12.pdf', (opened) => ({ app, win } = opened));

  test('none of its items takes the document away', { timeout: 120_000 }, () =>
    screenOnFailure('context-menu', async () => {
      await pageBandInView(win, 'cyan');
      const known = await settledWindows(app.pid);
      for (let item = 1; item <= 4; item++) {
        await xdotool('mousemove', 600, 500);
        await xdotool('click', 3);
        const shown = (await settledWindows(app.pid)).filter((id) => !known.includes(id));
        if (shown.length) await xdotool('key', ...Array(item).fill('Down'), 'Return');
        await waitFor(async () => (await settledWindows(app.pid)).length === known.length, {
          what: `the menu gone after item ${item}`,
        });
        await sleep(1000); // a reload, had one started, has shown the empty page by now
        assert.equal(await pageBandIn(win, 'cyan'), true, `the document is still shown after item ${item}`);
      }
    }),
  );
});

describe('keys on the window', () => {
  let app;
  withTwelve((opened) => {
    app = opened;
  });

  test('page keys move the view and the page field, zoom keys step the zoom', { timeout: 120_000 }, async () => {
    const win = await app.windowId();
    // The pages are 612 units wide (w: the slot width). In a 1100 px window the first view is
    // capped at 900 px: 147 %. Each row builds on the one before; zoom keeps the page, page
    // keys keep the zoom.
    const presses = [
      { key: 'Right', pg: '2', zl: '147%', w: 900 },
      { key: 'Right', pg: '3', zl: '147%', w: 900 },
      { key: 'ctrl+Next', pg: '4', zl: '147%', w: 900 },
      { key: 'Left', pg: '3', zl: '147%', w: 900 },
      { key: 'End', pg: '12', zl: '147%', w: 900 },
      { key: 'Right', pg: '12', zl: '147%', w: 900 },
      { key: 'Home', pg: '1', zl: '147%', w: 900 },
      { key: 'Left', pg: '1', zl: '147%', w: 900 },
      { key: 'plus', pg: '1', zl: '150%', w: 918 },
      { key: 'equal', pg: '1', zl: '175%', w: 1071 },
      { key: 'minus', pg: '1', zl: '150%', w: 918 },
      { key: 'minus', pg: '1', zl: '125%', w: 765 },
      { key: 'Right', pg: '2', zl: '125%', w: 765 },
      { key: 'plus', pg: '2', zl: '150%', w: 918 },
    ];
    for (const { key, pg, zl, w } of presses) {
      await pressKeys(win, key);
      const view = await waitForView(app, (s) => [s.pg, s.zl], [pg, zl], {
        what: `${key} to show page ${pg} at ${zl}`,
      });
      assert.equal(view.slots[0].w, w, `${key}: slot width at ${zl}`);
      await waitForScrolledTo(app, Number(pg));
      await waitForDrawn(app, Number(pg));
    }
  });

  test('keys typed into the page field are not commands', { timeout: 60_000 }, async () => {
    const win = await app.windowId();
    await pressKeys(win, 'Home');
    await waitForView(app, (s) => s.pg, '1');
    await clickElement(app, '#pg');
    // End in the field moves its caret; the digits then commit with Enter.
    await pressKeys(win, 'End', 'BackSpace', '7', 'Return');
    await waitForView(app, (s) => s.pg, '7');
    await waitForScrolledTo(app, 7);
    assert.equal(await app.exec(() => document.activeElement.id), 'main', 'Enter handed the keys to the pages');
  });
});

// The keys left to the web view scroll the pages at once, with no click in them first, and after a toolbar
// button pressed with the pointer, which does not keep the focus: Space does not press it again.
describe('scrolling keys', () => {
  let app;
  withTwelve((opened) => {
    app = opened;
  });

  // A key, or a turn of the mouse wheel (X buttons 5 down, 4 up) with the pointer over the pages.
  const keys = [
    { key: 'Next', down: true },
    { key: 'space', down: true },
    { key: 'Down', down: true },
    { key: 'Up', down: false },
    { key: 'shift+space', down: false },
    { key: 'Prior', down: false },
    { key: 'wheel down', wheel: 5, down: true },
    { key: 'wheel up', wheel: 4, down: false },
  ];
  const turnWheel = async (button) => {
    const [x, y] = await app.exec(() => {
      const r = document.getElementById('main').getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    });
    await xdotool('mousemove', x, y);
    await xdotool('click', button);
  };
  const stages = [
    { what: 'right after start, with no click', zl: '147%' },
    { what: 'after Zoom in clicked with the pointer', click: '#zin', zl: '150%' },
    { what: 'after a page typed in the page field', click: '#pg', type: ['ctrl+a', '5', 'Return'], zl: '150%' },
  ];
  // The scroll position once the keys' smooth scrolling has come to rest (the same in two reads in a row),
  // away from `from` when given.
  const restingTop = async (from = null, what = 'the scrolling to rest') => {
    let last = null;
    const { top } = await waitFor(
      async () => {
        const now = await app.exec(() => document.getElementById('main').scrollTop);
        const rest = now === last && now !== from;
        last = now;
        return rest && { top: now };
      },
      { interval: 100, what },
    );
    return top;
  };

  test(
    'PageDown, Space, the arrows and the wheel scroll right after start and after a click on Zoom in',
    { timeout: 120_000 },
    () =>
      screenOnFailure('navigate-scroll-keys', async () => {
        const win = await app.windowId();
        for (const { what, click, type, zl } of stages) {
          if (click) {
            await clickInPage(app, click);
            if (type) await pressKeys(win, ...type);
            await waitForView(app, (s) => s.zl, zl);
          }
          for (const { key, wheel, down } of keys) {
            const from = await restingTop();
            if (wheel) await turnWheel(wheel);
            else await pressKeys(win, key);
            const to = await restingTop(from, `${key} ${what} to scroll from ${from}`);
            assert.ok(down ? to > from : to < from, `${key} ${what}: from ${from} to ${to}`);
          }
          assert.equal((await viewState(app)).zl, zl, `${what}: Space did not press a button`);
        }
      }),
  );
});

describe('resizing the window', () => {
  let app;
  withTwelve((opened) => {
    app = opened;
  });

  const setWidth = (width) => app.driver.cmd('POST', '/window/rect', { width, height: 800 });

  // The page's own count of layouts (each one replaces every slot). The wait is set up in the page
  // before the resize and awaited after it (WebDriver runs one command at a time); it lasts until the
  // web view has reported the new size and every timer the page set for it has fired.
  const countLayouts = () =>
    app.exec(() => {
      window.e2eLayouts = 0;
      new MutationObserver(() => {
        window.e2eLayouts += 1;
      }).observe(document.getElementById('pages'), { childList: true });
    });
  const watchNextResize = () =>
    app.exec(() => {
      const main = document.getElementById('main');
      const before = main.clientWidth;
      // The delays of the timers the page sets from now on: a re-fit it decides on waits for one.
      const delays = [];
      const setTimer = window.setTimeout;
      window.setTimeout = (fn, ms = 0, ...rest) => {
        delays.push(ms);
        return setTimer(fn, ms, ...rest);
      };
      window.e2eSettled = new Promise((resolve) => {
        // An observer reports the current size once when it starts watching; wait for a new one. The page's
        // own observer is told first, so whatever it decided is among the timers by then, and a timer set
        // now with the longest of their delays fires after all of them.
        const seen = new ResizeObserver(() => {
          if (main.clientWidth === before) return;
          seen.disconnect();
          window.setTimeout = setTimer;
          setTimer(() => resolve(window.e2eLayouts), Math.max(0, ...delays));
        });
        seen.observe(main);
      });
    });
  const layoutsOnceSettled = () => app.exec(() => window.e2eSettled);

  test(
    'in fit mode a new width re-fits the pages; zoomed, it does not; after Fit it fills the width',
    { timeout: 120_000 },
    async () => {
      // The pages fill the width less the column's 24 px padding, up to the cap of 900 px.
      const fits = [
        { width: 800, zl: '127%', w: 776 },
        { width: 520, zl: '81%', w: 496 },
        { width: 1100, zl: '147%', w: 900 },
      ];
      for (const { width, zl, w } of fits) {
        await setWidth(width);
        const view = await waitForView(app, (s) => s.zl, zl, { what: `${zl} at width ${width}` });
        assert.equal(view.slots[0].w, w, `slot width at ${width}`);
        await waitForDrawn(app, 1);
      }

      // A zoom leaves fit mode: a new width changes nothing.
      await pressKeys(await app.windowId(), 'plus');
      await waitForView(app, (s) => s.zl, '150%');
      await countLayouts();
      await watchNextResize();
      await setWidth(800);
      assert.equal(await layoutsOnceSettled(), 0, 'no layout after a resize while zoomed');
      await waitForView(app, (s) => [s.zl, s.clientWidth], ['150%', 800]);

      // Fit fills the width without the cap, and resizing follows it again.
      await clickElement(app, '#fit');
      await waitForView(app, (s) => s.zl, '127%');
      await setWidth(1100);
      const view = await waitForView(app, (s) => s.zl, '176%');
      assert.equal(view.slots[0].w, 1076);
      await waitForDrawn(app, 1);
    },
  );
});
