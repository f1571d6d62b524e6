// The host commands pending_files, read_pdf and print_page through the real bridge of the real program,
// with real files in a temporary folder that is the program's current directory.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { startOvelo, waitFor, workDir } from './harness.mjs';
import { invoke, readWorkDir } from './read-cases.mjs';
import { viewState, waitForTitle } from './viewer-helpers.mjs';

describe('started with a.pdf notes.txt b.PDF a.pdf', () => {
  let app;
  let work;

  before(
    async () => {
      work = await readWorkDir();
      app = await startOvelo({ args: ['a.pdf', 'notes.txt', 'b.PDF', 'a.pdf'], cwd: work.dir });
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

  test('the page took the pending list and opened its last entry; then it is empty', { timeout: 120_000 }, async () => {
    // The page's own start-up is the first pending_files call: it opens the last entry, the
    // duplicate a.pdf (a list without the duplicate would have opened b.PDF).
    await waitForTitle(app, 'a.pdf · Ovelo');
    assert.deepEqual(await invoke(app, 'pending_files'), { ok: true, value: [] });
    assert.deepEqual(await invoke(app, 'pending_files', { path: 'a.pdf' }), { ok: true, value: [] });
  });

  // Which names are commands is the host's rule, and its unit tests hold every near miss. Here the real
  // bridge carries each name as it was sent, whatever it holds, and the answer back as the page's rejection.
  test('a name that is not a command is not found, in the words it was sent in', { timeout: 120_000 }, async () => {
    const names = [
      'Read_pdf',
      'read_pdf ',
      ' pending_files',
      'print_page()',
      '',
      'a b/c?d#e',
      'r\u00e9sum\u00e9',
      '100%',
      '%41',
    ];
    const answers = await app.exec(
      (list) =>
        Promise.all(
          list.map((n) =>
            window.hostBridge.invoke(n, { path: 'a.pdf' }).then(
              () => 'resolved',
              (e) => e,
            ),
          ),
        ),
      names,
    );
    assert.deepEqual(
      answers,
      names.map((n) => `Command ${n} not found`),
    );
    // A name that is not UTF-8 comes only by fetch; its answer is still JSON, with the bad byte replaced.
    const raw = await app.exec(async () => {
      const response = await fetch('ipc://localhost/%FF', { method: 'POST', body: '{}' });
      return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
    });
    assert.deepEqual(raw, { status: 400, type: 'application/json', body: '"Command \uFFFD not found"' });
  });

  test('print_page resolves with null and has the page run its print function', { timeout: 120_000 }, async () => {
    const answer = await app.exec(async () => {
      window.printCalls = 0;
      window.print = () => {
        window.printCalls += 1;
      };
      return window.hostBridge.invoke('print_page', {});
    });
    assert.equal(answer, null);
    // The command does not wait for the print to run, so the call may land just after the answer.
    await waitFor(() => app.exec(() => window.printCalls > 0), { timeout: 10_000, what: "the page's print to run" });
    assert.equal(await app.exec(() => window.printCalls), 1, 'printed once');
  });

  test('a 200 MB file arrives whole while other commands keep answering', { timeout: 120_000 }, async () => {
    const size = 200 * 1024 * 1024;
    const bytes = randomBytes(size);
    await writeFile(join(work.dir, 'big.pdf'), bytes);
    const expected = createHash('sha256').update(bytes).digest('hex');
    const got = await app.exec(async () => {
      let arrived = false;
      const reading = window.hostBridge.invoke('read_pdf', { path: 'big.pdf' }).then((buf) => {
        arrived = true;
        return buf;
      });
      const pending = await window.hostBridge.invoke('pending_files', {});
      const answeredBeforeRead = !arrived;
      const buf = await reading;
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buf));
      return {
        pending,
        answeredBeforeRead,
        length: buf.byteLength,
        sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
      };
    });
    assert.deepEqual(got, { pending: [], answeredBeforeRead: true, length: size, sha256: expected });
  });
});

describe('which command-line file the page opens', () => {
  const cases = [
    { args: ['a.pdf', 'b.PDF', 'notes.txt'], title: 'b.PDF · Ovelo' },
    { args: ['b.PDF', 'notes.pdf.txt', 'a.pdf'], title: 'a.pdf · Ovelo' },
    { args: ['a.pdf', '.pdf', 'b.PDF.', '-b.PDF'], title: '-b.PDF · Ovelo' },
  ];
  for (const { args, title } of cases) {
    test(JSON.stringify(args), { timeout: 120_000 }, async (t) => {
      const work = await workDir({
        'a.pdf': 'a.pdf',
        'b.PDF': 'b.pdf',
        '-b.PDF': 'three.pdf',
        'notes.txt': 'notes.txt',
      });
      let app;
      t.after(async () => {
        await app?.quit();
        await work.remove();
      });
      app = await startOvelo({ args, cwd: work.dir });
      await waitForTitle(app, title);
      assert.deepEqual(await invoke(app, 'pending_files'), { ok: true, value: [] });
    });
  }

  test('no arguments: nothing opens and pending_files gives []', { timeout: 120_000 }, async (t) => {
    const app = await startOvelo();
    t.after(() => app.quit());
    assert.deepEqual(await invoke(app, 'pending_files'), { ok: true, value: [] });
    assert.equal((await viewState(app)).title, 'Ovelo');
  });
});
