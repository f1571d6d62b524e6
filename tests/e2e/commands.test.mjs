// The host commands pending_files, read_pdf and print_page through the real bridge of the real program,
// with real files in a temporary folder that is the program's current directory.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { startOvelo, waitFor, workDir } from './harness.mjs';

// Runs hostBridge.invoke in the page; a rejection comes back as data, with the type it had in the page.
function invoke(app, cmd, args = {}) {
  return app.exec(async (cmd, args) => {
    try {
      const value = await window.hostBridge.invoke(cmd, args);
      return { ok: true, value };
    } catch (e) {
      return { ok: false, type: typeof e, error: typeof e === 'string' ? e : String(e) };
    }
  }, cmd, args);
}

const rejected = (error) => ({ ok: false, type: 'string', error });

// read_pdf in the page, answering with what arrived: its kind, length and SHA-256 (hex).
function readDigest(app, args) {
  return app.exec(async (args) => {
    try {
      const buf = await window.hostBridge.invoke('read_pdf', args);
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buf));
      return {
        ok: true,
        kind: Object.prototype.toString.call(buf),
        length: buf.byteLength,
        sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
      };
    } catch (e) {
      return { ok: false, type: typeof e, error: typeof e === 'string' ? e : String(e) };
    }
  }, args);
}

async function fileDigest(path) {
  const bytes = await readFile(path);
  const sha256 = createHash('sha256').update(bytes).digest('hex');
  return { ok: true, kind: '[object ArrayBuffer]', length: bytes.length, sha256 };
}

const titleOf = (app) => app.exec(() => document.title);

async function waitForTitle(app, title) {
  let seen;
  await waitFor(async () => (seen = await titleOf(app)) === title, { timeout: 20_000, what: `title "${title}"` })
    .catch((e) => { e.message += ` (title is "${seen}")`; throw e; });
}

describe('started with a.pdf notes.txt b.PDF a.pdf', () => {
  let app;
  let work;

  before(async () => {
    work = await workDir({
      'a.pdf': 'a.pdf', 'b.PDF': 'b.pdf', 'notes.txt': 'notes.txt', 'SCAN.PDF': 'three.pdf', 'fake.pdf': 'fake.pdf',
    });
    await writeFile(join(work.dir, 'empty.pdf'), '');
    await mkdir(join(work.dir, 'folder.pdf'));
    app = await startOvelo({ args: ['a.pdf', 'notes.txt', 'b.PDF', 'a.pdf'], cwd: work.dir });
  }, { timeout: 120_000 });
  after(async () => {
    await app?.quit();
    await work?.remove();
  }, { timeout: 60_000 });

  test('the page took the pending list and opened its last entry; then it is empty', { timeout: 120_000 }, async () => {
    // The page's own start-up is the first pending_files call: it opens the last entry, the
    // duplicate a.pdf (a list without the duplicate would have opened b.PDF).
    await waitForTitle(app, 'a.pdf · Ovelo');
    assert.deepEqual(await invoke(app, 'pending_files'), { ok: true, value: [] });
    assert.deepEqual(await invoke(app, 'pending_files', { path: 'a.pdf' }), { ok: true, value: [] });
  });

  test('read_pdf resolves with an ArrayBuffer holding exactly the file', { timeout: 120_000 }, async () => {
    const cases = [
      { args: { path: 'a.pdf' }, file: 'a.pdf' },
      { args: { path: 'b.PDF' }, file: 'b.PDF' },
      { args: { path: join(work.dir, 'SCAN.PDF') }, file: 'SCAN.PDF' },
      { args: { path: './folder.pdf/../a.pdf' }, file: 'a.pdf' },
      { args: { path: 'fake.pdf' }, file: 'fake.pdf' },
      { args: { path: 'empty.pdf' }, file: 'empty.pdf' },
      { args: { path: 'a.pdf', name: 'x', data: 5 }, file: 'a.pdf' },
    ];
    for (const { args, file } of cases) {
      assert.deepEqual(await readDigest(app, args), await fileDigest(join(work.dir, file)), JSON.stringify(args));
    }
  });

  test('read_pdf rejects with the exact text', { timeout: 120_000 }, async () => {
    const typeError = (reason) =>
      `invalid args \`path\` for command \`read_pdf\`: invalid type: ${reason}, expected a string`;
    const cases = [
      [{ path: 'notes.txt' }, 'Not a PDF file'],
      [{ path: 'missing.txt' }, 'Not a PDF file'],
      [{ path: '.pdf' }, 'Not a PDF file'],
      [{ path: 'a.pdf ' }, 'Not a PDF file'],
      [{ path: 'missing.pdf' }, 'No such file or directory (os error 2)'],
      [{ path: 'notes.txt/x.pdf' }, 'Not a directory (os error 20)'],
      [{ path: 'folder.pdf' }, 'Is a directory (os error 21)'],
      [{ path: 5 }, typeError('integer `5`')],
      [{ path: 1.5 }, typeError('floating point `1.5`')],
      [{ path: true }, typeError('boolean `true`')],
      [{ path: null }, typeError('null')],
      [{ path: ['a.pdf'] }, typeError('sequence')],
      [{ path: { a: 1 } }, typeError('map')],
      [{}, 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path'],
      [{ Path: 'a.pdf' }, 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path'],
    ];
    for (const [args, text] of cases) {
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
      window.print = () => { window.printCalls += 1; };
      return window.hostBridge.invoke('print_page', {});
    });
    assert.equal(answer, null);
    // The command does not wait for the print to run, so the call may land just after the answer.
    await waitFor(() => app.exec(() => window.printCalls === 1), { timeout: 10_000, what: 'the page\'s print to run' });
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
        'a.pdf': 'a.pdf', 'b.PDF': 'b.pdf', '-b.PDF': 'three.pdf', 'notes.txt': 'notes.txt',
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
