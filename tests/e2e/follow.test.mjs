// A document opened from the command line follows its file in the real program: each way a writer replaces
// the file shows the new text on page 3 while page 3 is read, in place, with no frame without the page; a
// file caught half-written keeps the old pages until it is complete.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rename, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { screenOnFailure, sleep, startOvelo, waitFor, workDir } from './harness.mjs';
import { chooseFile, recordToasts, toastsSeen, waitForTitle } from './viewer-helpers.mjs';
import { WAITING, version, watchFrames, writers } from './follow-writers.mjs';

// Starts the program on report.pdf, version 0, in a folder of its own; both go when the test ends.
async function openFollowed(t) {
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
  return { app, work, path };
}

test(
  'each writer shows the new page 3 in place, and a half-written file keeps the old pages',
  { timeout: 180_000 },
  (t) =>
    screenOnFailure('follow-writers', async () => {
      const { app, work, path } = await openFollowed(t);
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

      // Renamed by its owner: the title and the label take the new name, and the file is followed there.
      const renamed = join(work.dir, 'final.pdf');
      await rename(path, renamed);
      await waitForTitle(app, 'final.pdf · Ovelo');
      assert.equal(await app.exec(() => document.getElementById('fname').textContent), 'final.pdf');
      await watchFrames(app, 'Version 9 of');
      await writeFile(renamed, version(9));
      await waitFor(() => app.exec(() => window.e2eShownAt), { timeout: 15_000, what: 'the renamed file rewritten' });
    }),
);

test(
  'a document from the picker is not followed, and the file shown before it no longer is',
  { timeout: 120_000 },
  (t) =>
    screenOnFailure('follow-picker', async () => {
      const { app, work, path: first } = await openFollowed(t);
      const picked = join(work.dir, 'picked.pdf');
      await writeFile(picked, version(0));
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

test('a page loaded anew follows nothing until it names a file', { timeout: 120_000 }, (t) =>
  screenOnFailure('follow-reload', async () => {
    const { app, path } = await openFollowed(t);
    await sleep(300); // the page has told the host
    await app.exec(() => location.reload());
    await waitFor(() => app.exec(() => document.readyState === 'complete' && Boolean(window.hostBridge)), {
      what: 'the page loaded anew',
    });
    await app.exec(() => {
      window.e2eNotices = [];
      window.hostBridge.listen('file-changed', (e) => window.e2eNotices.push(e.payload));
    });
    await writeFile(path, version(1));
    await sleep(1500); // five quiet periods
    assert.deepEqual(await app.exec(() => window.e2eNotices), []);
  }),
);
