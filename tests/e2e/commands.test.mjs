// The host commands pending_files, read_pdf and print_page through the real bridge of the real program,
// with real files in a temporary folder that is the program's current directory.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { startOvelo, waitFor, workDir } from './harness.mjs';
import { byteCases, errorCases, fileDigest, invoke, readDigest, readWorkDir, rejected } from './read-cases.mjs';

const titleOf = (app) => app.exec(() => document.title);

async function waitForTitle(app, title) {
  let seen;
  await waitFor(async () => (seen = await titleOf(app)) === title, { timeout: 20_000, what: `title "${title}"` }).catch(
    (e) => {
      e.message += ` (title is "${seen}")`;
      throw e;
    },
  );
}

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

  test('read_pdf resolves with an ArrayBuffer holding exactly the file', { timeout: 120_000 }, async () => {
    for (const { args, file } of byteCases(work.dir)) {
      assert.deepEqual(await readDigest(app, args), await fileDigest(join(work.dir, file)), JSON.stringify(args));
    }
  });

  test('read_pdf rejects with the exact text', { timeout: 120_000 }, async () => {
    for (const [args, text] of errorCases) {
      assert.deepEqual(await invoke(app, 'read_pdf', args), rejected(text), JSON.stringify(args));
    }
  });

  test('a name that is not exactly a command is not found', { timeout: 120_000 }, async () => {
    for (const name of ['nope', 'Read_pdf', 'read_pdf ', ' pending_files', 'pending', 'print_page()', 'save/pdf', '']) {
      const answer = await invoke(app, name, { path: 'a.pdf' });
      assert.deepEqual(answer, rejected(`Command ${name} not found`), JSON.stringify(name));
    }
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
    await waitFor(() => app.exec(() => window.printCalls === 1), { timeout: 10_000, what: "the page's print to run" });
    assert.equal(await app.exec(() => window.printCalls), 1);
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
    assert.equal(await titleOf(app), 'Ovelo');
  });
});
