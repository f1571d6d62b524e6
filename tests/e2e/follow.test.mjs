// A document opened from the command line follows its file in the real program: each way a writer replaces
// the file shows the new text on page 3 while page 3 is read, in place, with no frame without the page; a
// file caught half-written keeps the old pages until it is complete.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { open, rename, truncate, unlink, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { screenOnFailure, sleep, startOvelo, waitFor, workDir } from './harness.mjs';
import { chooseFile, recordToasts, toastsSeen, waitForTitle } from './viewer-helpers.mjs';

const { buildPdf } = createRequire(import.meta.url)('../fixtures/make.js');

// Five letter pages; page 3 says which version of the file this is.
const version = (k) =>
  buildPdf(
    [1, 2, 3, 4, 5].map((n) => ({
      w: 612,
      h: 792,
      content: `BT /F1 24 Tf 72 700 Td (${n === 3 ? `Version ${k} of the third page.` : `Page ${n}.`}) Tj ET\n`,
    })),
  );

const WAITING = 'Waiting for a complete file…';

// Each writer replaces the file at path with bytes its own way and answers when it wrote its last byte.
const writers = [
  {
    name: 'rewrite in place',
    write: async (path, bytes) => {
      const file = await open(path, 'r+');
      await file.write(bytes, 0, bytes.length, 0);
      await file.truncate(bytes.length);
      await file.close();
    },
  },
  {
    name: 'truncate, then write in two pieces',
    write: async (path, bytes) => {
      await truncate(path, 0);
      await sleep(50);
      const file = await open(path, 'a');
      await file.write(bytes.subarray(0, bytes.length >> 1));
      await sleep(100);
      await file.write(bytes.subarray(bytes.length >> 1));
      await file.close();
    },
  },
  {
    name: 'write a temporary, rename it over',
    write: async (path, bytes) => {
      const temporary = `${path}.part`;
      await writeFile(temporary, bytes);
      await rename(temporary, path);
    },
  },
  {
    name: 'delete, then create',
    write: async (path, bytes) => {
      await unlink(path);
      await sleep(100);
      await writeFile(path, bytes);
    },
  },
  {
    // A typesetter writes its output as it goes and its cross-reference table last, here after a pause
    // longer than the quiet period: the page is told of a half-written file first.
    name: 'two steps with a long pause (half-written meanwhile)',
    halfWritten: true,
    write: async (path, bytes) => {
      const file = await open(path, 'w');
      await file.write(bytes.subarray(0, bytes.length - 200));
      await sleep(1200);
      await file.write(bytes.subarray(bytes.length - 200));
      await file.close();
    },
  },
];

// From now on the page notes, at each frame, whether page 3's place shows a page picture (the copy over
// the view or the slot's own drawing), where the view is scrolled, and when page 3's text first says `want`.
const watchFrames = (app, want) =>
  app.exec((text) => {
    window.e2eFrames = [];
    window.e2eShownAt = 0;
    cancelAnimationFrame(window.e2eFrameLoop);
    const frame = () => {
      const slot = document.querySelector('#pages > .page[data-n="3"]');
      const drawing = slot && slot.querySelector(':scope > canvas');
      window.e2eFrames.push({
        shown: Boolean(document.querySelector('.cover canvas') || (drawing && drawing.width)),
        top: Math.round(document.getElementById('main').scrollTop),
      });
      if (!window.e2eShownAt && slot && slot.textContent.includes(text) && drawing && drawing.width) {
        window.e2eShownAt = Date.now();
      }
      window.e2eFrameLoop = requestAnimationFrame(frame);
    };
    window.e2eFrameLoop = requestAnimationFrame(frame);
  }, want);

test(
  'each writer shows the new page 3 in place, and a half-written file keeps the old pages',
  { timeout: 180_000 },
  (t) =>
    screenOnFailure('follow-writers', async () => {
      const work = await workDir();
      let app;
      t.after(async () => {
        await app?.quit();
        await work.remove();
      });
      const path = join(work.dir, 'report.pdf');
      await writeFile(path, version(0));
      app = await startOvelo({ args: [path], cwd: work.dir });
      await waitForTitle(app, 'report.pdf · Ovelo');
      // The reading line 40 % down page 3.
      await app.exec(() => {
        const main = document.getElementById('main');
        const slot = document.querySelector('#pages > .page[data-n="3"]');
        main.scrollTop = slot.offsetTop + 0.4 * slot.offsetHeight - 12;
      });
      const pageThree = () => app.exec(() => document.querySelector('#pages > .page[data-n="3"]').textContent);
      await waitFor(async () => (await pageThree()).includes('Version 0'), { what: 'page 3 drawn with its text' });
      await sleep(500); // the follow request has reached the host
      const top = await app.exec(() => Math.round(document.getElementById('main').scrollTop));
      await recordToasts(app);

      for (const [i, writer] of writers.entries()) {
        const k = i + 1;
        const want = `Version ${k} of`;
        await watchFrames(app, want);
        await writer.write(path, version(k));
        const written = Date.now();
        if (writer.halfWritten) assert.ok((await toastsSeen(app)).includes(WAITING), `${writer.name}: the notice`);
        await waitFor(() => app.exec(() => window.e2eShownAt), {
          timeout: 15_000,
          what: `${writer.name}: version ${k}`,
        });
        const { shownAt, frames, pg, title } = await app.exec(() => ({
          shownAt: window.e2eShownAt,
          frames: window.e2eFrames,
          pg: document.getElementById('pg').value,
          title: document.title,
        }));
        t.diagnostic(
          `${writer.name}: last byte written to new page 3 on screen ${shownAt - written} ms, ${frames.length} frames`,
        );
        assert.equal(pg, '3', writer.name);
        assert.equal(title, 'report.pdf · Ovelo', writer.name);
        assert.deepEqual(
          frames.filter((f) => !f.shown),
          [],
          `${writer.name}: every frame shows page 3`,
        );
        assert.deepEqual([...new Set(frames.map((f) => f.top))], [top], `${writer.name}: the view never moves`);
        assert.equal((await pageThree()).includes(`Version ${i} of`), false, writer.name);
        await sleep(400); // a further notice of the same write would come within the quiet period
      }
      // The only notice was the half-written file's.
      assert.deepEqual(await toastsSeen(app), [WAITING]);
    }),
);

test(
  'a document from the picker is not followed, and the file shown before it no longer is',
  { timeout: 120_000 },
  (t) =>
    screenOnFailure('follow-picker', async () => {
      const work = await workDir();
      let app;
      t.after(async () => {
        await app?.quit();
        await work.remove();
      });
      const first = join(work.dir, 'report.pdf');
      const picked = join(work.dir, 'picked.pdf');
      await writeFile(first, version(0));
      await writeFile(picked, version(0));
      app = await startOvelo({ args: [first], cwd: work.dir });
      await waitForTitle(app, 'report.pdf · Ovelo');
      // Counts the documents the page opens from now on, and the host's notices.
      await app.exec(() => {
        const real = window.pdfjsLib;
        window.e2eOpens = 0;
        window.e2eNotices = [];
        window.hostBridge.listen('file-changed', (e) => window.e2eNotices.push(e.payload));
        window.pdfjsLib = { ...real, getDocument: (src) => (window.e2eOpens++, real.getDocument(src)) };
      });
      await chooseFile(app, picked);
      await waitForTitle(app, 'picked.pdf · Ovelo');
      await recordToasts(app);
      await sleep(300); // the page has told the host
      await writeFile(first, version(1));
      await writeFile(picked, version(2));
      await sleep(1500); // five quiet periods
      assert.equal(await app.exec(() => window.e2eOpens), 1);
      assert.deepEqual(await app.exec(() => window.e2eNotices), []);
      assert.equal(await app.exec(() => document.title), 'picked.pdf · Ovelo');
      assert.deepEqual(await toastsSeen(app), []);
    }),
);
