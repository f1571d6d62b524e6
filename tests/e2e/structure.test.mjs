// The document's own structure in the real program: a link inside the document moves the view and the page
// field, a link to the web goes to the default browser while the window stays, the outline panel beside and
// over the pages, and a file that needs a password opens once it is given.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { pressKeys, run, searchWindows, startOvelo, typeText, waitFor, workDir, xdotool } from './harness.mjs';
import { standInBrowser } from './default-browser.mjs';
import { clickInPage, waitForDrawn, waitForScrolledTo, waitForTitle, waitForView } from './viewer-helpers.mjs';

const { STRUCTURE_LINKS } = createRequire(import.meta.url)('../fixtures/make.js');
const APP_PAGE = 'ovelo://localhost/index.html';
// Where the pictures of the window go, beside those kept when a test fails.
const shots = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'test-results');

// A picture of the window once the web view has painted what the page shows, the pointer (and any
// tooltip) out of the way: two frames of the page have passed since, and the second one starts only once
// the first was drawn.
async function pictureOf(app, win, name) {
  await xdotool('mousemove', 1590, 1190);
  await app.exec(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await mkdir(shots, { recursive: true });
  await run('import', ['-window', String(win), join(shots, name)], { timeout: 20_000 });
}

// Names each link area of page 1 after the label drawn under it, so a test can pick one by it.
const nameLinks = (app) =>
  waitFor(
    () =>
      app.exec(
        (labels) => {
          const areas = [...document.querySelectorAll('[data-n="1"] .links > a')];
          if (!areas.length) return false;
          areas.forEach((a, i) => {
            a.dataset.label = labels[i];
          });
          return true;
        },
        STRUCTURE_LINKS.filter((l) => l.goes !== null).map((l) => l.label),
      ),
    { what: 'the link areas of page 1' },
  );

describe('links and the outline', () => {
  let app;
  let work;
  let browser;
  before(
    async () => {
      browser = await standInBrowser();
      work = await workDir({ 'structure.pdf': 'structure.pdf' });
      app = await startOvelo({ args: ['structure.pdf'], cwd: work.dir, env: browser.env });
      await waitForTitle(app, 'structure.pdf · Ovelo');
      await waitForDrawn(app, 1);
      await nameLinks(app);
      await app.exec(() => {
        window.e2eSamePage = true;
      });
    },
    { timeout: 120_000 },
  );
  after(
    async () => {
      await app?.quit();
      await work?.remove();
      await browser?.remove();
    },
    { timeout: 60_000 },
  );

  const where = () => app.exec(() => [location.href, window.e2eSamePage === true]);
  const top = async () => {
    await pressKeys(await app.windowId(), 'Home');
    await waitForView(app, (s) => s.pg, '1');
    await waitForScrolledTo(app, 1);
  };
  // What the stand-in browser was handed since `before`, the record read at a test's start.
  const handedSince = async (before) => (await browser.opened()).slice(before.length);

  test('a link inside the document moves the view and the page field', { timeout: 60_000 }, async () => {
    await top();
    await clickInPage(app, '[data-label="Page 3, halfway down"]');
    await waitForView(app, (s) => s.pg, '3');
    // The link's place, halfway down page 3, comes to rest on the reading line.
    await waitFor(
      () =>
        app.exec(() => {
          const main = document.getElementById('main');
          const slot = document.querySelector('[data-n="3"]');
          return Math.abs(main.scrollTop - (slot.offsetTop + 0.5 * slot.offsetHeight - 12)) < 2;
        }),
      { what: 'the middle of page 3 on the reading line' },
    );
    assert.deepEqual(await where(), [APP_PAGE, true]);
  });

  test('web and mail links go to the default handler; the window never navigates', { timeout: 60_000 }, async () => {
    await top();
    const before = await browser.opened();
    const handed = STRUCTURE_LINKS.filter((l) => typeof l.goes === 'string');
    assert.ok(handed.length > 0, 'the document has links that go outside');
    for (const { label } of handed) await clickInPage(app, `[data-label="${label}"]`);
    const want = handed.map((l) => `${l.goes}\n`).join('');
    await waitFor(async () => (await handedSince(before)) === want, {
      timeout: 20_000,
      what: `the handler to get ${want}`,
    }).catch(async (e) => {
      e.message += ` (got ${JSON.stringify(await handedSince(before))})`;
      throw e;
    });
    assert.deepEqual(await where(), [APP_PAGE, true]);
    assert.equal((await searchWindows({ pid: app.pid })).length, 1, 'no second window');
  });

  test(
    'the outline panel: entries go to their place or outside; beside the pages wide, over them narrow',
    { timeout: 120_000 },
    async () => {
      await top();
      const before = await browser.opened();
      const win = await app.windowId();
      await clickInPage(app, '#toc');
      // Beside the pages: the main area starts where the panel ends, and the fit pages are laid out for it.
      const beside = () =>
        app.exec(() => {
          const panel = document.getElementById('side');
          const main = document.getElementById('main');
          return (
            !panel.classList.contains('hide') &&
            Math.round(main.getBoundingClientRect().left) === Math.round(panel.getBoundingClientRect().right) &&
            main.offsetWidth === innerWidth - panel.offsetWidth
          );
        });
      await waitFor(beside, { what: 'the panel beside the pages' });
      await waitForView(app, (s) => s.slots[0]?.w === s.clientWidth - 24, true, {
        what: 'the pages fitted to the narrower main area',
      });
      // An entry with a web address goes to the default browser too (through a request for a new window).
      await clickInPage(app, '#tree > li:nth-child(4) > .row'); // The project on the web
      await waitFor(async () => (await handedSince(before)) === 'https://example.com/\n', {
        timeout: 20_000,
        what: "the outline's web address handed to the browser",
      });
      assert.deepEqual(await where(), [APP_PAGE, true]);
      await clickInPage(app, '#tree li:nth-child(2) > ul > li:nth-child(2) > .row'); // Chapter 4
      await waitForView(app, (s) => s.pg, '4');
      await waitForDrawn(app, 4);
      await pictureOf(app, win, 'e2e-outline-wide.png');

      // Narrow, the open panel lies over the pages, which keep the whole width, and goes after a choice.
      await app.driver.cmd('POST', '/window/rect', { width: 420, height: 800 });
      await waitFor(
        () =>
          app.exec(() => {
            const main = document.getElementById('main');
            return (
              innerWidth === 420 &&
              main.offsetWidth === innerWidth &&
              main.getBoundingClientRect().left === 0 &&
              !document.getElementById('side').classList.contains('hide')
            );
          }),
        { what: 'the panel over the pages' },
      );
      await waitForDrawn(app, 4);
      await pictureOf(app, win, 'e2e-outline-narrow.png');
      await clickInPage(app, '#tree li:nth-child(1) > .row'); // Introduction
      await waitForView(app, (s) => s.pg, '1');
      assert.equal(await app.exec(() => document.getElementById('side').classList.contains('hide')), true);
      await app.driver.cmd('POST', '/window/rect', { width: 1100, height: 800 });
    },
  );
});

describe('a file that needs a password', () => {
  let app;
  let work;
  before(
    async () => {
      work = await workDir({ 'locked.pdf': 'locked.pdf' });
      app = await startOvelo({ args: ['locked.pdf'], cwd: work.dir });
    },
    { timeout: 120_000 },
  );
  after(
    async () => {
      await app?.quit();
      await work?.remove();
    },
    { timeout: 60_000 },
  );

  const promptSays = (message) =>
    waitFor(
      () =>
        app.exec(
          (m) =>
            document.getElementById('err').textContent === m &&
            document.activeElement?.type === 'password' &&
            document.activeElement.value === '',
          message,
        ),
      { timeout: 20_000, what: `"${message}" with the empty field focused` },
    );

  test('asks for it, refuses a wrong one, opens with the right one', { timeout: 120_000 }, async () => {
    await promptSays('This PDF is password protected.');
    const win = await app.windowId();
    await typeText(win, 'not it');
    await pressKeys(win, 'Return');
    await promptSays('Incorrect password.');
    await typeText(win, 'secret');
    // The keys travel through the X server and the click through WebDriver: the click must not overtake them.
    await waitFor(() => app.exec(() => document.activeElement?.value === 'secret'), {
      timeout: 20_000,
      what: 'the typed password in the field',
    });
    await clickInPage(app, '#drop button[type="submit"]');
    await waitForTitle(app, 'locked.pdf · Ovelo');
    await waitForDrawn(app, 1);
    const view = await waitForView(app, (s) => [s.slots.length, s.err, s.dropHidden], [3, '', true]);
    assert.equal(view.pg, '1');
    assert.equal(await app.exec(() => document.querySelector('#drop form')), null, 'the prompt is gone');
  });
});
