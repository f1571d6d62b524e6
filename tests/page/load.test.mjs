// Opening documents: every source ends in the loader; its messages, and what a failed load leaves.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fixture, launch } from './harness.mjs';
import {
  MSG,
  withViewer,
  openFixture,
  waitForLoad,
  markSlots,
  settle,
  state,
  dropFiles,
  filePayload,
  fixtureBytes,
  nextCall,
  answer,
  hostEvent,
  trackLayouts,
  layouts,
  nextTask,
} from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const DOC_CONTROLS = { pg: false, zout: false, zl: false, zin: false, fit: false, save: false, print: false };

// After an older load has ended, three.pdf, opened after it, is what the page shows, with no message. The older
// load's source has answered: it gives up in the reactions to that answer, which have run by the next task.
async function threeStillShown(page) {
  await nextTask(page);
  await settle(page);
  const s = await state(page);
  assert.equal(s.title, 'three.pdf · Ovelo');
  assert.equal(s.slots.length, 3);
  assert.equal(s.err, '');
  return s;
}

describe('loading a document', () => {
  test('shows it at page 1 with its name, title and controls', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      const s = await state(page);
      assert.equal(s.title, 'pages-12.pdf · Ovelo');
      assert.equal(s.fname, 'pages-12.pdf');
      assert.equal(s.fnameTitle, 'pages-12.pdf');
      assert.equal(s.dropHidden, true);
      assert.equal(s.err, '');
      assert.equal(s.count, '/ 12');
      assert.equal(s.pg, '1');
      assert.deepEqual(s.disabled, { ...DOC_CONTROLS, prev: true, next: false });
      assert.deepEqual(
        s.slots.map((x) => x.n),
        Array.from({ length: 12 }, (_, i) => i + 1),
      );
    }));

  test('a one-page document leaves both page buttons disabled', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'one.pdf');
      assert.deepEqual((await state(page)).disabled, { ...DOC_CONTROLS, prev: true, next: true });
    }));

  test('measures pages with their own rotation applied', () =>
    withViewer(browser, { width: 1024 }, async (page) => {
      await openFixture(page, 'rotated.pdf');
      const [first, second] = (await state(page)).slots;
      // 612 x 792 turned a quarter is 792 wide; the widest page sets the scale 900/792.
      const s = 900 / 792;
      assert.deepEqual([first.w, first.h], [Math.floor(792 * s), Math.floor(612 * s)]);
      assert.deepEqual([second.w, second.h], [Math.floor(612 * s), Math.floor(792 * s)]);
    }));

  test('uses the worker code of the page and fetches nothing else but the colour files it reads ahead', () =>
    withViewer(browser, {}, async (page, requests) => {
      const messages = [];
      page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
      await openFixture(page, 'sample.pdf');
      const fetched = requests.map((r) => new URL(r).pathname).filter((p) => !p.endsWith('.woff2'));
      // The colour profile and the colour engine, which the library reads synchronously, are read ahead.
      assert.deepEqual(fetched.sort(), [
        '/iccs/CGATS001Compat-v2-micro.icc',
        '/index.html',
        '/pdf.min.js',
        '/pdf.worker.min.js',
        '/wasm/qcms_bg.wasm',
      ]);
      // The library says once that it runs its worker code in the page; nothing else is reported.
      assert.deepEqual(messages, ['warning: Warning: Setting up fake worker.']);
    }));

  test('choosing the same file twice loads it twice', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'three.pdf');
      await trackLayouts(page);
      await openFixture(page, 'three.pdf');
      assert.equal(await layouts(page), 1);
      assert.equal(await page.$eval('#fi', (el) => el.value), '');
    }));

  test('a second document replaces one viewed at page 30: page 1, fit, only near slots drawn', () =>
    withViewer(browser, { width: 1024 }, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      await page.fill('#pg', '30');
      await page.press('#pg', 'Enter');
      await page.waitForFunction(() => document.getElementById('main').scrollTop > 20000);
      await openFixture(page, 'pages-12.pdf');
      const s = await state(page);
      assert.equal(s.pg, '1');
      assert.equal(s.zl, '147%');
      assert.equal(s.scrollTop, 8); // the jump to page 1 (top 20, less 12)
      assert.deepEqual(
        s.slots.filter((x) => x.done !== null).map((x) => x.n),
        s.slots.filter((x) => x.inBand).map((x) => x.n),
      );
      assert.ok(s.slots[0].canvas && !s.slots[11].inBand && s.slots[11].done === null);
    }));

  test('the latest of two overlapping loads wins', () =>
    withViewer(browser, {}, async (page) => {
      await page.evaluate(() => {
        window.__hooks.holdOpens = 1;
      });
      await markSlots(page);
      await page.setInputFiles('#fi', fixture('pages-12.pdf'));
      await page.waitForFunction(() => window.__hooks.heldOpens.length === 1);
      await openFixture(page, 'three.pdf');
      await page.evaluate(() => window.__hooks.releaseOpens());
      // The older load gives its document up once the library has its first page, after the answer.
      await page.waitForFunction(() => window.__hooks.destroyed === 1);
      await threeStillShown(page);
    }));
});

describe('failed loads', () => {
  const cases = [
    { file: 'locked.pdf', message: MSG.locked },
    { file: 'damaged.pdf', message: MSG.open },
    { file: 'fake.pdf', message: MSG.open },
    { file: 'empty.pdf', message: MSG.open }, // a document without pages
  ];
  for (const { file, message } of cases) {
    test(`${file} without a document: "${message}" in the drop zone`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, file, { wait: false });
        await page.waitForFunction(() => document.getElementById('err').textContent !== '');
        const s = await state(page);
        assert.equal(s.err, message);
        assert.equal(s.dropHidden, false);
        assert.equal(s.title, 'Ovelo');
        assert.equal(Object.values(s.disabled).every(Boolean), true);
      }));

    test(`${file} over an open document: message and toast, the open one stays usable`, () =>
      withViewer(browser, {}, async (page) => {
        await openFixture(page, 'pages-12.pdf');
        await openFixture(page, file, { wait: false });
        await page.waitForFunction(() => document.getElementById('err').textContent !== '');
        const s = await state(page);
        assert.equal(s.err, message);
        assert.equal(s.toast, message);
        // A password prompt shows alone, the drop zone around it out of sight and out of the pointer's way.
        const dropShows = await page.$eval(
          '#drop',
          (el) => getComputedStyle(el).visibility === 'visible' && el.offsetHeight > 0,
        );
        assert.equal(dropShows, false, 'the drop zone stays hidden');
        assert.equal(s.title, 'pages-12.pdf · Ovelo');
        assert.equal(s.slots.length, 12);
        await page.click('#next');
        await page.waitForFunction(() => document.getElementById('pg').value === '2');
        // The pages still draw from the open document.
        await page.click('#zin');
        await settle(page);
        assert.ok((await state(page)).slots[1].canvas);
      }));
  }

  test('an owner password alone does not stop opening', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'owner-only.pdf');
      assert.equal((await state(page)).slots.length, 3);
    }));

  test('without the PDF library the page starts and a load says the engine is missing', () =>
    withViewer(browser, { blockScripts: ['pdf.min.js'] }, async (page) => {
      await page.click('#open2').catch(() => {}); // the picker opens in a real window; here nothing
      await openFixture(page, 'three.pdf', { wait: false });
      await page.waitForFunction(() => document.getElementById('err').textContent !== '');
      assert.equal((await state(page)).err, MSG.engine);
    }));
});

describe('drag and drop', () => {
  const pdf = fixtureBytes('three.pdf');
  const text = Buffer.from('plain text\n');
  const cases = [
    { what: 'a text file', files: [filePayload('notes.txt', 'text/plain', text)], opens: null },
    { what: 'no file at all', files: [], opens: null, err: '' },
    {
      what: 'a text file and a PDF',
      opens: 'b.pdf',
      files: [filePayload('notes.txt', 'text/plain', text), filePayload('b.pdf', 'application/pdf', pdf)],
    },
    { what: 'SCAN.PDF with an empty type', files: [filePayload('SCAN.PDF', '', pdf)], opens: 'SCAN.PDF' },
    {
      what: 'a name without .pdf but a PDF type',
      files: [filePayload('scan', 'application/x-pdf', pdf)],
      opens: 'scan',
    },
  ];
  for (const { what, files, opens, err = MSG.notPdf } of cases) {
    test(`dropping ${what}`, () =>
      withViewer(browser, {}, async (page) => {
        await markSlots(page);
        await dropFiles(page, files);
        if (opens) {
          await waitForLoad(page, opens);
          assert.equal((await state(page)).slots.length, 3);
        } else {
          assert.equal((await state(page)).err, err);
        }
      }));
  }

  // A link dragged inside the page, or clicked with the pointer moving a little on the way, drops its
  // address and some text: no file, so nothing happens, whatever the host then says of it.
  const linkDrops = [
    { what: 'without the host bridge', host: false },
    { what: 'with the host bridge, which names no path', host: true, paths: [] },
    { what: 'with the host bridge, which stays silent', host: true },
  ];
  for (const { what, host, paths } of linkDrops) {
    test(`a link dropped on an open document does nothing, ${what}`, () =>
      withViewer(browser, { host }, async (page) => {
        if (host) await answer(page, (await nextCall(page, 'pending_files')).index, { value: [] });
        await markSlots(page);
        await dropFiles(page, [filePayload('three.pdf', 'application/pdf', pdf)]);
        await waitForLoad(page, 'three.pdf');
        await page.evaluate(() => {
          const dt = new DataTransfer();
          dt.setData('text/uri-list', 'ovelo://localhost/index.html#page=2');
          dt.setData('text/plain', 'ovelo://localhost/index.html#page=2');
          window.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, cancelable: true }));
          window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true, bubbles: true }));
        });
        if (paths) await hostEvent(page, 'drop-files', paths);
        const s = await state(page);
        assert.deepEqual([s.err, s.dropHidden, s.toast, s.title], ['', true, null, 'three.pdf · Ovelo']);
        if (host) assert.deepEqual(await page.evaluate(() => window.__host.calls.map((c) => c.cmd)), ['pending_files']);
      }));
  }

  test('the highlight survives moving between nested elements', () =>
    withViewer(browser, {}, async (page) => {
      const over = () => page.evaluate(() => document.body.classList.contains('over'));
      const fire = (type, id) =>
        page.evaluate(
          ([t, i]) => document.getElementById(i).dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true })),
          [type, id],
        );
      await fire('dragenter', 'drop');
      await fire('dragenter', 'open2');
      await fire('dragleave', 'drop');
      assert.equal(await over(), true);
      await fire('dragleave', 'open2');
      assert.equal(await over(), false);
      await fire('dragleave', 'drop'); // never below zero: one enter lights it again
      await fire('dragenter', 'drop');
      assert.equal(await over(), true);
      await dropFiles(page, []);
      assert.equal(await over(), false);
    }));
});

// Files dragged from the file manager reach this web view as addresses only (no File objects): the drop
// then just ends the drag, and the host's drop-files event, carrying their paths, decides.
describe('dropping files the host names', () => {
  const dropAddresses = (page, { uriList }) =>
    page.evaluate((withList) => {
      const dt = new DataTransfer();
      if (withList) dt.setData('text/uri-list', 'file:///home/u/b.PDF');
      document.body.classList.add('over');
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true, bubbles: true }));
    }, uriList);
  const readPaths = (page) =>
    page.evaluate(() => window.__host.calls.filter((c) => c.cmd === 'read_pdf').map((c) => c.args.path));

  const cases = [
    { what: 'a text file and b.PDF open b.PDF', paths: ['/home/u/notes.txt', '/home/u/b.PDF'], opens: 'b.PDF' },
    { what: 'the first PDF of several', paths: ['/a/one.pdf', '/a/two.pdf'], opens: 'one.pdf' },
    { what: 'a text file alone', paths: ['/home/u/notes.txt'], opens: null },
    { what: 'a folder named x.pdf/', paths: ['/home/u/x.pdf/'], opens: null },
    { what: 'no path at all', paths: [], opens: null, err: '' },
  ];
  for (const { what, paths, opens, err = MSG.notPdf } of cases) {
    test(`a drop with addresses and then ${what}`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await answer(page, (await nextCall(page, 'pending_files')).index, { value: [] });
        await dropAddresses(page, { uriList: true });
        const ended = await state(page);
        assert.equal(ended.err, '', 'the drop itself shows nothing');
        assert.equal(await page.evaluate(() => document.body.classList.contains('over')), false);
        await hostEvent(page, 'drop-files', paths);
        if (opens) {
          const read = await nextCall(page, 'read_pdf');
          assert.deepEqual(read.args, { path: paths.find((p) => p.endsWith(opens)) });
          await answer(page, read.index, { bytes: fixtureBytes('three.pdf') });
          await waitForLoad(page, opens);
        } else {
          assert.equal((await state(page)).err, err);
          assert.deepEqual(await readPaths(page), []);
        }
      }));
  }

  // Some web views give a drop both as File objects and as addresses, so the host names its paths too.
  const dropBoth = (page) =>
    page.evaluate((b64) => {
      const dt = new DataTransfer();
      dt.items.add(
        new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], 'b.pdf', { type: 'application/pdf' }),
      );
      dt.setData('text/uri-list', 'file:///home/u/b.pdf');
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true, bubbles: true }));
    }, fixtureBytes('three.pdf').toString('base64'));
  const dragEnter = (page) =>
    page.evaluate(() => window.dispatchEvent(new DragEvent('dragenter', { cancelable: true })));
  const orders = [
    {
      what: 'the drop event first',
      reads: 0,
      steps: [dropBoth, (page) => hostEvent(page, 'drop-files', ['/home/u/b.pdf'])],
    },
    {
      what: 'the paths first',
      reads: 1,
      steps: [dragEnter, (page) => hostEvent(page, 'drop-files', ['/home/u/b.pdf']), dropBoth],
    },
  ];
  // Counts the dropped files whose bytes the page reads: a load of the drop event's file reads them, a load of
  // the host's path does not.
  const countFileReads =
    'window.__fileReads = 0; const read = File.prototype.arrayBuffer; File.prototype.arrayBuffer = function () { window.__fileReads++; return read.call(this); };';
  for (const { what, reads, steps } of orders) {
    test(`a drop with both files and addresses is loaded once, ${what}`, () =>
      withViewer(browser, { host: true, init: countFileReads }, async (page) => {
        await answer(page, (await nextCall(page, 'pending_files')).index, { value: [] });
        await markSlots(page);
        // Each step's handlers run within it, so a second load would have started by the end of the steps.
        for (const step of steps) await step(page);
        if (reads) await answer(page, (await nextCall(page, 'read_pdf')).index, { bytes: fixtureBytes('three.pdf') });
        await waitForLoad(page, 'b.pdf');
        assert.equal(await page.evaluate(() => window.__fileReads), 1 - reads, "the drop event's file read");
        assert.equal((await readPaths(page)).length, reads);
        assert.equal(await page.evaluate(() => window.__hooks.opens), 1);
        assert.equal((await state(page)).err, '');
      }));
  }

  for (const { what, host, uriList } of [
    { what: 'a drop with neither files nor addresses', host: true, uriList: false },
    { what: 'without the host bridge a drop of addresses', host: false, uriList: true },
  ]) {
    test(`${what} does nothing`, () =>
      withViewer(browser, { host }, async (page) => {
        await dropAddresses(page, { uriList });
        const s = await state(page);
        assert.deepEqual([s.err, s.dropHidden, s.title], ['', false, 'Ovelo']);
        assert.equal(await page.evaluate(() => document.body.classList.contains('over')), false);
      }));
  }
});

describe('opening through the host', () => {
  const names = [
    { path: '/home/u/a.pdf', name: 'a.pdf' },
    { path: 'C:\\Docs\\Report.pdf', name: 'Report.pdf' },
    { path: '/home/u/dir/', name: 'document.pdf' },
  ];
  for (const { path, name } of names) {
    test(`the last pending path ${JSON.stringify(path)} opens as ${name}`, () =>
      withViewer(browser, { host: true }, async (page) => {
        const pending = await nextCall(page, 'pending_files');
        await answer(page, pending.index, { value: ['/home/u/first.pdf', path] });
        const read = await nextCall(page, 'read_pdf');
        assert.deepEqual(read.args, { path });
        await answer(page, read.index, { bytes: fixtureBytes('three.pdf') });
        await waitForLoad(page, name);
        const calls = await page.evaluate(() => window.__host.calls.map((c) => c.cmd));
        assert.deepEqual(calls, ['pending_files', 'read_pdf', 'follow_file']);
      }));
  }

  test('a failed read says only "Could not open this PDF."', () =>
    withViewer(browser, { host: true }, async (page) => {
      await answer(page, (await nextCall(page, 'pending_files')).index, { value: ['/x/missing.pdf'] });
      await answer(page, (await nextCall(page, 'read_pdf')).index, { error: 'No such file or directory (os error 2)' });
      await page.waitForFunction(() => document.getElementById('err').textContent !== '');
      assert.equal((await state(page)).err, MSG.open);
    }));

  for (const [what, reply] of [
    ['an empty', { value: [] }],
    ['a failed', { error: 'boom' }],
  ]) {
    test(`${what} pending list opens nothing and says nothing`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await answer(page, (await nextCall(page, 'pending_files')).index, reply);
        await hostEvent(page, 'open-files', []); // its handler runs within this call
        await nextTask(page); // and the pending list's answer has been taken
        assert.deepEqual(await page.evaluate(() => window.__host.calls.map((c) => c.cmd)), ['pending_files']);
        const s = await state(page);
        assert.deepEqual([s.dropHidden, s.err, s.toast, s.title], [false, '', null, 'Ovelo']);
      }));
  }

  // A bridge whose pending_files call fails before it gives a promise: the page still starts completely.
  const brokenCalls = [
    {
      what: 'throws',
      init: 'window.hostBridge.invoke = ((invoke) => (c, a) => { if (c === "pending_files") throw new Error("gone"); return invoke(c, a); })(window.hostBridge.invoke);',
    },
    {
      what: 'returns no promise',
      init: 'window.hostBridge.invoke = ((invoke) => (c, a) => (c === "pending_files" ? undefined : invoke(c, a)))(window.hostBridge.invoke);',
    },
  ];
  for (const { what, init } of brokenCalls) {
    test(`a pending_files call that ${what} leaves the page started`, () =>
      withViewer(browser, { host: true, init }, async (page) => {
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        await page.reload({ waitUntil: 'load' }); // again, now that its errors are heard
        assert.deepEqual(errors, []);
        await openFixture(page, 'three.pdf');
        await page.click('#print'); // bound after the start-up calls the host
        await nextCall(page, 'print_page');
      }));
  }

  test('the open-files event opens the last path it names', () =>
    withViewer(browser, { host: true }, async (page) => {
      await answer(page, (await nextCall(page, 'pending_files')).index, { error: 'boom' });
      await hostEvent(page, 'open-files', ['/a/one.pdf', '/a/two.pdf']);
      const read = await nextCall(page, 'read_pdf');
      assert.deepEqual(read.args, { path: '/a/two.pdf' });
      await answer(page, read.index, { bytes: fixtureBytes('three.pdf') });
      await waitForLoad(page, 'two.pdf');
    }));
});

// A load is counted when its source starts, so a slow read or fetch started earlier never replaces a
// document opened after it, nor says anything over it.
describe('the latest load wins from the start of its source', () => {
  const holdFetch =
    'window.__fetches = []; window.fetch = () => new Promise((resolve, reject) => window.__fetches.push({ resolve, reject }));';
  const finishRead = async (page, ok) =>
    answer(
      page,
      (await nextCall(page, 'read_pdf')).index,
      ok ? { bytes: fixtureBytes('pages-12.pdf') } : { error: 'Input/output error (os error 5)' },
    );
  const sources = [
    {
      what: 'the pending list',
      finish: finishRead,
      start: async (page) => answer(page, (await nextCall(page, 'pending_files')).index, { value: ['/a/slow.pdf'] }),
    },
    {
      what: 'the open-files event',
      finish: finishRead,
      start: (page) => hostEvent(page, 'open-files', ['/a/slow.pdf']),
    },
    {
      what: 'the dropped-path route',
      finish: finishRead,
      start: (page) => hostEvent(page, 'drop-files', ['/a/slow.pdf']),
    },
    {
      what: 'oveloOpenUrl',
      init: holdFetch,
      start: (page) =>
        page.evaluate(() => {
          window.oveloOpenUrl('http://ovelo.test/slow.pdf', 'slow.pdf');
        }),
      finish: (page, ok) =>
        page.evaluate(
          ([b64, good]) => {
            const { resolve, reject } = window.__fetches[0];
            if (good) resolve(new Response(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))));
            else reject(new TypeError('Failed to fetch'));
          },
          [fixtureBytes('pages-12.pdf').toString('base64'), ok],
        ),
    },
  ];
  for (const { what, init, start, finish } of sources) {
    for (const ok of [true, false]) {
      test(`${what}, ${ok ? 'succeeding' : 'failing'} after a later pick, changes nothing`, () =>
        withViewer(browser, { host: true, init }, async (page) => {
          await start(page);
          await openFixture(page, 'three.pdf');
          await finish(page, ok);
          assert.equal((await threeStillShown(page)).toast, null);
          assert.equal(await page.evaluate(() => window.__hooks.opens), 1, 'the older bytes are never parsed');
        }));
    }
  }
});

describe('oveloOpenUrl', () => {
  const blobUrl = (page) =>
    page.evaluate(
      (b64) => URL.createObjectURL(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))])),
      fixtureBytes('three.pdf').toString('base64'),
    );

  for (const [given, shown] of [
    ['report.pdf', 'report.pdf'],
    ['', 'document.pdf'],
    [undefined, 'document.pdf'],
  ]) {
    test(`opens an address under the name ${JSON.stringify(given)}`, () =>
      withViewer(browser, {}, async (page) => {
        const url = await blobUrl(page);
        await page.evaluate(([u, n]) => window.oveloOpenUrl(u, n), [url, given]);
        await waitForLoad(page, shown);
      }));
  }

  test('a failed fetch says "Could not open this PDF."', () =>
    withViewer(browser, {}, async (page) => {
      await page.evaluate(() => window.oveloOpenUrl('http://elsewhere.test/x.pdf', 'x.pdf'));
      assert.equal((await state(page)).err, MSG.open);
    }));

  test('is the only global the page script adds', () =>
    withViewer(browser, {}, async (page) => {
      const added = await page.evaluate(() => {
        const frame = document.createElement('iframe');
        document.body.append(frame);
        const plain = new Set(Object.getOwnPropertyNames(frame.contentWindow));
        return Object.getOwnPropertyNames(window)
          .filter((k) => !plain.has(k))
          .sort();
      });
      // '0' is the frame made here; pdfjs* and _pdfjs* come from the library, __* from the test hooks.
      assert.deepEqual(
        added.filter((k) => !/^(__|_?pdfjs|\d+$)/.test(k)),
        ['oveloOpenUrl'],
      );
    }));
});
