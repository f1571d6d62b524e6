// Opening documents in the real program: from its command line, with nothing to open, with files
// it cannot open, and through the page's file input as the system file picker would fill it.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  fixturesDir,
  newWindow,
  oveloBin,
  pressKeys,
  screenOnFailure,
  searchWindows,
  startOvelo,
  waitFor,
  windowName,
  workDir,
} from './harness.mjs';
import {
  chooseFile,
  chooseInFileDialog,
  clickAt,
  pageBandIn,
  pageBandInView,
  screenPlaceOf,
  viewState,
  waitForDrawn,
  waitForScrolledTo,
  waitForTitle,
  waitForView,
  withoutWebDriver,
} from './viewer-helpers.mjs';

const CONTROLS = ['prev', 'pg', 'next', 'zout', 'zl', 'zin', 'fit', 'save', 'print'];
// The view's `disabled` with the controls named disabled and the others enabled.
const disabledOnly = (...ids) => Object.fromEntries(CONTROLS.map((id) => [id, ids.includes(id)]));
const DOCUMENT_CONTROLS = disabledOnly(...CONTROLS);

// Starts the program in a folder holding copies of fixtures; run(app, dir) does the checks.
async function withProgram(t, { files = {}, args = [] }, run) {
  const work = await workDir(files);
  let app;
  t.after(async () => {
    await app?.quit();
    await work.remove();
  });
  app = await startOvelo({ args, cwd: work.dir });
  await run(app, work.dir);
}

describe('opening from the command line', () => {
  test('with a.pdf and b.pdf it opens b.pdf, one slot per page, page 1 drawn', { timeout: 120_000 }, (t) =>
    withProgram(t, { files: { 'a.pdf': 'a.pdf', 'b.pdf': 'b.pdf' }, args: ['a.pdf', 'b.pdf'] }, async (app) => {
      // a.pdf has two pages and b.pdf three, so the slot count also tells which one opened.
      const view = await waitForTitle(app, 'b.pdf · Ovelo');
      assert.equal(view.fname, 'b.pdf');
      assert.equal(view.slots.length, 3);
      assert.equal(view.count, '/ 3');
      assert.equal(view.pg, '1');
      assert.equal(view.dropHidden, true);
      assert.equal(view.err, '');
      // On page 1 of three only the previous button stays disabled.
      assert.deepEqual(view.disabled, disabledOnly('prev'));
      await waitForDrawn(app, 1);
    }),
  );

  // A file manager hands over a name as its bytes; this one is résumé.pdf in Latin-1, which is not UTF-8.
  // WebDriver passes only text, so a wrapper gives the program the bytes.
  test('with a name that is not UTF-8 it opens that file, shown by its Latin-1 text', { timeout: 120_000 }, (t) =>
    screenOnFailure('open-latin1-name', async () => {
      const work = await workDir();
      let app;
      t.after(async () => {
        await app?.quit();
        await work.remove();
      });
      await copyFile(join(fixturesDir, 'b.pdf'), Buffer.from(`${work.dir}/r\xE9sum\xE9.pdf`, 'latin1'));
      const wrapper = join(work.dir, 'latin1-argument.sh');
      await writeFile(wrapper, `#!/bin/sh\nexec "${oveloBin}" "$(printf 'r\\351sum\\351.pdf')" "$@"\n`, {
        mode: 0o755,
      });
      app = await startOvelo({ cwd: work.dir, bin: wrapper });
      const view = await waitForTitle(app, 'résumé.pdf · Ovelo');
      assert.deepEqual([view.fname, view.slots.length, view.err], ['résumé.pdf', 3, '']);
      await waitForDrawn(app, 1);
    }),
  );

  // Each start gets one argument; the window must end with the drop zone and this message.
  const failures = [
    { name: 'a missing file', files: {}, arg: 'missing.pdf', err: 'Could not open this PDF.' },
    {
      name: 'a text file named .pdf',
      files: { 'fake.pdf': 'fake.pdf' },
      arg: 'fake.pdf',
      err: 'Could not open this PDF.',
    },
    {
      name: 'a damaged file',
      files: { 'damaged.pdf': 'damaged.pdf' },
      arg: 'damaged.pdf',
      err: 'Could not open this PDF.',
    },
    {
      name: 'a password-protected file',
      files: { 'locked.pdf': 'locked.pdf' },
      arg: 'locked.pdf',
      err: 'This PDF is password protected.',
    },
  ];
  for (const { name, files, arg, err } of failures) {
    test(`started with ${name} it says "${err}"`, { timeout: 120_000 }, (t) =>
      withProgram(t, { files, args: [arg] }, async (app) => {
        const view = await waitForView(app, (s) => s.err, err);
        assert.equal(view.dropHidden, false);
        assert.equal(view.title, 'Ovelo');
        assert.equal(view.slots.length, 0);
        assert.deepEqual(view.disabled, DOCUMENT_CONTROLS);
      }),
    );
  }

  // Nothing to open: no argument, or only arguments that are not PDF paths.
  for (const args of [[], ['notes.txt']]) {
    test(`started with ${JSON.stringify(args)} it shows the drop zone without a message`, { timeout: 120_000 }, (t) =>
      withProgram(t, { files: { 'notes.txt': 'notes.txt' }, args }, async (app) => {
        // The page asks the host for its pending files at start; let that answer arrive.
        assert.deepEqual(await app.exec(() => window.hostBridge.invoke('pending_files', {})), []);
        const view = await viewState(app);
        assert.equal(view.title, 'Ovelo');
        assert.equal(view.dropHidden, false);
        assert.equal(view.err, '');
        assert.equal(view.slots.length, 0);
        assert.deepEqual(view.disabled, DOCUMENT_CONTROLS);
        assert.equal(
          await app.exec(() => {
            const zone = document.querySelector('#drop .zone');
            const box = zone.getBoundingClientRect();
            return `${zone.querySelector('h1').textContent} ${box.width > 0 && box.height > 0}`;
          }),
          'Drop a PDF here true',
        );
      }),
    );
  }
});

describe('opening through the file input', () => {
  test(
    'a chosen file opens, another replaces it, and the same file chosen again opens anew',
    { timeout: 180_000 },
    (t) =>
      withProgram(t, { files: { 'one.pdf': 'one.pdf', 'twelve.pdf': 'pages-12.pdf' } }, async (app, dir) => {
        await chooseFile(app, join(dir, 'one.pdf'));
        let view = await waitForTitle(app, 'one.pdf · Ovelo');
        assert.equal(view.slots.length, 1);
        assert.equal(view.dropHidden, true);
        // One page: both page buttons stay disabled, every other control is enabled.
        assert.deepEqual(view.disabled, disabledOnly('prev', 'next'));
        await waitForDrawn(app, 1);

        await chooseFile(app, join(dir, 'twelve.pdf'));
        view = await waitForTitle(app, 'twelve.pdf · Ovelo');
        assert.equal(view.slots.length, 12);
        assert.equal(view.count, '/ 12');
        // The input is cleared after each choice, so choosing the same file again is seen.
        assert.equal(await app.exec(() => document.getElementById('fi').value), '');

        // Move away from page 1; a fresh load of the same file brings the view back to it.
        await pressKeys(await app.windowId(), 'End');
        await waitForView(app, (s) => s.pg, '12');
        await waitForScrolledTo(app, 12);
        await chooseFile(app, join(dir, 'twelve.pdf'));
        view = await waitForView(app, (s) => [s.pg, s.scrollTop], ['1', 8]);
        assert.equal(view.title, 'twelve.pdf · Ovelo');
        await waitForDrawn(app, 1);
      }),
  );
});

// Presses the button at place until a new window of pid comes, as a person presses again when nothing happened:
// nothing on screen tells when the page's script has started to listen, and the window shows the page's markup
// before that, so a press in the first moments may go unheard.
async function pressUntilAWindowComes(place, pid, known) {
  for (let press = 1; ; press++) {
    await clickAt(place);
    try {
      return await newWindow(pid, known, { timeout: 10_000 });
    } catch (e) {
      if (press === 3) throw e;
    }
  }
}

// The web view under WebDriver answers a file input's request for a chooser itself, without showing one;
// the real GTK chooser opens only in a program started as a user starts it.
describe('opening with the Open button and the file chooser, without WebDriver', () => {
  let app;
  let win;
  let path;
  let openButton;
  before(async () => (openButton = await screenPlaceOf('#open')), { timeout: 120_000 });
  withoutWebDriver('b.pdf', 'b.pdf', (opened) => ({ app, win, path } = opened), { open: false });

  test(
    'the Open button pressed with the pointer shows the chooser; the path typed there opens',
    { timeout: 180_000 },
    () =>
      screenOnFailure('open-chooser', async () => {
        const known = await searchWindows({ pid: app.pid });
        assert.equal(await pageBandIn(win, 'cyan'), false, 'nothing is open yet');
        const chooser = await pressUntilAWindowComes(openButton, app.pid, known);
        assert.equal(await windowName(chooser), 'Select File');
        await chooseInFileDialog(app, chooser, path);
        await waitFor(async () => !(await searchWindows({ pid: app.pid })).includes(chooser), {
          what: 'the chooser to close',
        });
        await pageBandInView(win, 'cyan'); // b.pdf's page 1
      }),
  );
});
