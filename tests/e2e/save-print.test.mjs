// Save and Print in the real program: Save and Ctrl+S go through the real GTK save dialog and write
// the document's exact bytes; Print draws every page, then the web view prints, and its print dialog
// leaves the window usable.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  fixturesDir,
  newWindow,
  pressKeys,
  screenOnFailure,
  searchWindows,
  startOvelo,
  waitFor,
  webProcesses,
  windowName,
  workDir,
} from './harness.mjs';
import {
  chooseInFileDialog,
  clickAt,
  clickElement,
  programWindows,
  pageBandInView,
  recordToasts,
  screenPlaceOf,
  sha256File,
  toastsSeen,
  waitForDrawn,
  waitForTitle,
  waitForToast,
  windowColumn,
  withoutWebDriver,
} from './viewer-helpers.mjs';

const windowGone = (app, id) =>
  waitFor(async () => !(await searchWindows({ pid: app.pid })).includes(id), { what: `window ${id} to close` });

describe('Save and Print under WebDriver', () => {
  // The document is opened from another folder, so a save into the program's folder (where the
  // dialog starts) never meets the document itself.
  let src;
  let out;
  let app;
  let mainWindows;
  before(
    async () => {
      src = await workDir({ 'b.pdf': 'b.pdf' });
      out = await workDir();
      app = await startOvelo({ args: [join(src.dir, 'b.pdf')], cwd: out.dir });
      await waitForTitle(app, 'b.pdf · Ovelo');
      await waitForDrawn(app, 1);
      mainWindows = await programWindows(app);
      await recordToasts(app);
    },
    { timeout: 120_000 },
  );
  after(
    async () => {
      await app?.quit();
      await src?.remove();
      await out?.remove();
    },
    { timeout: 60_000 },
  );

  test(
    'Save and Ctrl+S open the save dialog; the chosen file gets the exact bytes and is named in a notice',
    { timeout: 180_000 },
    () =>
      screenOnFailure('save-print-save', async () => {
        const original = await sha256File(join(fixturesDir, 'b.pdf'));
        // typed: a full path typed over the suggested name; null: Enter takes the suggestion
        // (the document's name) in the folder the dialog starts in; cancel: Escape.
        const cases = [
          { how: 'ctrl+s', cancel: true },
          { how: 'button', typed: 'copy.pdf', written: 'copy.pdf' },
          { how: 'ctrl+s', typed: 'without extension', written: 'without extension.pdf' },
          { how: 'ctrl+shift+s', typed: null, written: 'b.pdf' },
        ];
        const notices = [];
        for (const { how, cancel, typed, written } of cases) {
          const label = `${how} ${cancel ? 'cancelled' : written}`;
          if (how === 'button') await clickElement(app, '#save');
          else await pressKeys(mainWindows[0], how);
          const dialog = await newWindow(app.pid, mainWindows);
          if (cancel) {
            await pressKeys(dialog, 'Escape');
            await windowGone(app, dialog);
            assert.deepEqual(await readdir(out.dir), [], `${label}: nothing written`);
            continue;
          }
          if (typed === null) await pressKeys(dialog, 'Return');
          else await chooseInFileDialog(app, dialog, join(out.dir, typed));
          await waitForToast(app, `Saved ${written}`);
          notices.push(`Saved ${written}`);
          assert.equal(await sha256File(join(out.dir, written)), original, `${label}: the document's bytes`);
        }
        // The cancelled dialog showed no notice of its own: only the three saves were announced.
        assert.deepEqual(await toastsSeen(app), notices);
        assert.deepEqual((await readdir(out.dir)).sort(), ['b.pdf', 'copy.pdf', 'without extension.pdf']);
      }),
  );

  // Under WebDriver the web view swallows print requests (no dialog opens), so here the page's own
  // print function is watched; the dialog itself is opened below, without WebDriver.
  test('Print draws every page first, with its notice, then the host has the page print', { timeout: 120_000 }, () =>
    screenOnFailure('save-print-print', async () => {
      await app.exec(() => {
        window.e2ePrints = [];
        window.print = () => {
          const slots = [...document.querySelectorAll('#pages > .page')];
          window.e2ePrints.push(slots.map((el) => (el.querySelector('canvas, img') ? 'drawn' : 'blank')));
        };
      });
      // Page 3 lies far below the view and has not been drawn yet.
      assert.equal(await app.exec(() => document.querySelector('#pages > .page[data-n="3"]').childElementCount), 0);
      await clickElement(app, '#print');
      await waitForToast(app, 'Preparing 3 pages for printing…');
      const prints = await waitFor(() => app.exec(() => window.e2ePrints.length && window.e2ePrints), {
        timeout: 30_000,
        what: 'the page to print',
      });
      assert.deepEqual(prints, [['drawn', 'drawn', 'drawn']]);
    }),
  );
});

describe('the print dialog, without WebDriver', () => {
  let out;
  let app;
  let win;
  withoutWebDriver('b.pdf', 'b.pdf', (opened) => ({ app, win, out } = opened));

  const bandInView = (colour) => pageBandInView(win, colour);

  test('Ctrl+P opens the print dialog; after Escape the keys still turn pages and save', { timeout: 180_000 }, () =>
    screenOnFailure('save-print-dialog', async () => {
      await bandInView('cyan');
      const known = await searchWindows({ pid: app.pid });
      await pressKeys(win, 'ctrl+p');
      const dialog = await newWindow(app.pid, known, { timeout: 30_000 });
      assert.equal(await windowName(dialog), 'Print');
      await pressKeys(dialog, 'Escape');
      await windowGone(app, dialog);

      await pressKeys(win, 'End');
      await bandInView('yellow');

      await pressKeys(win, 'ctrl+s');
      const saveDialog = await newWindow(app.pid, known);
      await chooseInFileDialog(app, saveDialog, join(out.dir, 'after-print.pdf'));
      await windowGone(app, saveDialog);
      const written = join(out.dir, 'after-print.pdf');
      await waitFor(async () => (await readdir(out.dir)).includes('after-print.pdf'), { what: 'the saved copy' });
      assert.equal(await sha256File(written), await sha256File(join(fixturesDir, 'b.pdf')));
    }),
  );
});

// A print cancelled in the real dialog sends the page no afterprint; print_page's answer ends print mode
// instead. forty.pdf at 200 % is past the canvas budget, so the preparation let the far pages go and kept
// only their print pictures, which the screen never shows: after the cancel they are drawn again when
// jumped to, the memory goes back to the budget, and the next print opens its dialog again.
describe('a cancelled print, without WebDriver', () => {
  let app;
  let win;
  let printButton;
  before(async () => (printButton = await screenPlaceOf('#print', { args: [join(fixturesDir, 'pages-40.pdf')] })), {
    timeout: 120_000,
  });
  withoutWebDriver('forty.pdf', 'pages-40.pdf', (opened) => ({ app, win } = opened));

  // The longest run of a page band's colour down one column of the pages (the header left out): every page
  // of forty.pdf starts with a strongly coloured band, 6 % of its height; a page not drawn is white.
  const bandLength = async () => {
    let longest = 0;
    let run = 0;
    for (const [r, g, b] of (await windowColumn(win, 300, 800)).slice(80)) {
      run = Math.max(r, g, b) - Math.min(r, g, b) > 80 && Math.max(r, g, b) > 150 ? run + 1 : 0;
      longest = Math.max(longest, run);
    }
    return longest;
  };
  const bandAtLeast = (px, what) =>
    waitFor(async () => (await bandLength()) >= px, { timeout: 30_000, interval: 200, what });
  const webMemoryMb = async () => {
    let kb = 0;
    for (const pid of await webProcesses(app.pid))
      kb += Number((await readFile(`/proc/${pid}/status`, 'utf8')).match(/^VmRSS:\s+(\d+)/m)[1]);
    return kb / 1024;
  };
  const BUDGET_MB = 256;

  // Each way of asking for a print is used twice in a row, each print cancelled.
  const asks = [
    { way: 'Ctrl+P', ask: () => pressKeys(win, 'ctrl+p') },
    { way: 'the Print button', ask: () => clickAt(printButton) },
  ];

  test('Escape in the print dialog, then a jump: the pages are drawn; a second print works', { timeout: 480_000 }, () =>
    screenOnFailure('save-print-cancel', async () => {
      await bandAtLeast(60, 'page 1 drawn'); // 792 × 6 % at 147 %: 70 px
      for (let i = 0; i < 3; i++) await pressKeys(win, 'plus');
      await bandAtLeast(90, 'page 1 drawn at 200 %'); // 95 px
      const before = await webMemoryMb();
      for (const { way, ask } of asks) {
        for (const round of ['first', 'second']) {
          const known = await searchWindows({ pid: app.pid });
          await ask();
          const dialog = await newWindow(app.pid, known, { timeout: 120_000 }).catch((e) => {
            throw new Error(`no print dialog for the ${round} print by ${way}: ${e.message}`);
          });
          assert.equal(await windowName(dialog), 'Print', `${round} print by ${way}`);
          await pressKeys(dialog, 'Escape');
          await windowGone(app, dialog);
          for (const key of ['End', 'Home']) {
            await pressKeys(win, key);
            await bandAtLeast(90, `the page after ${key}, ${round} print by ${way} cancelled`);
          }
        }
      }
      const afterMb = await webMemoryMb();
      assert.ok(afterMb < before + BUDGET_MB + 128, `web process: ${before} MB before, ${afterMb} MB after`);
    }),
  );
});
