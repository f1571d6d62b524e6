// The host stays sound at its edges: a window closed during a save, answers of odd bytes, many slow calls at
// once, answers for a page that is gone, asset headers, a window that cannot be opened.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync } from 'node:fs';
import { readdir, readFile, readlink, realpath, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import {
  closeWindow,
  findWindow,
  install,
  newWindow,
  openFifoWriter,
  oveloBin,
  run,
  runOvelo,
  startOvelo,
  waitFor,
  workDir,
} from './harness.mjs';
import { sparseDocument } from './large-files.mjs';
import { chooseInFileDialog } from './viewer-helpers.mjs';

const BIG = 300 * 2 ** 20;

// Opens a large document from the command line, lets act(window, page, folder) close the window at the
// moment under test and returns once the program has ended; act returns the names the folder must hold.
// Every file there must be whole, and the program's exit status 0. The program runs under a wrapper that
// records that status, so the page can be driven through WebDriver.
async function closeDuringSave(act) {
  const work = await workDir();
  const status = join(work.dir, '..', `${basename(work.dir)}.status`);
  const wrapper = join(work.dir, '..', `${basename(work.dir)}.wrapper`);
  let app;
  try {
    await sparseDocument(join(work.dir, 'big.pdf'), BIG);
    await writeFile(wrapper, `#!/bin/sh\n"${oveloBin}" "$@"\necho $? > "${status}"\n`, { mode: 0o755 });
    app = await startOvelo({
      args: ['big.pdf'],
      cwd: work.dir,
      bin: wrapper,
      readyTimeout: 120_000,
      ready: () => document.title === 'big.pdf · Ovelo' && !document.getElementById('save').disabled,
    });
    const program = Number((await run('pgrep', ['-P', String(app.pid)])).trim().split('\n')[0]);
    const id = await findWindow({ pid: program });
    const expected = await act(id, app, program, work.dir);
    const code = await waitFor(
      () =>
        readFile(status, 'utf8').then(
          (t) => t.trim(),
          () => null,
        ),
      { timeout: 60_000, interval: 100, what: 'the program to end' },
    );
    assert.equal(code, '0', 'exit status');
    const names = (await readdir(work.dir)).sort();
    assert.deepEqual(names, expected, 'only whole files, no temporary one');
    for (const name of names) assert.equal((await stat(join(work.dir, name))).size, BIG, `${name} is whole`);
  } finally {
    await app?.quit();
    await rm(status, { force: true });
    await rm(wrapper, { force: true });
    await work.remove();
  }
}

const pressSave = (app) => app.exec(() => document.getElementById('save').click());

// True while the program has a file in folder open for a save's new content: unnamed until it is complete
// (the system shows it as folder/#inode), or under a temporary name where the file system has no unnamed files.
async function writingInto(program, folder) {
  const fds = `/proc/${program}/fd`;
  for (const fd of await readdir(fds).catch(() => [])) {
    const target = await readlink(join(fds, fd)).catch(() => '');
    if (target.startsWith(join(folder, '#')) || target.startsWith(join(folder, '.ovelo-save-'))) return true;
  }
  return false;
}

describe('a window closed during a save', () => {
  test('while the page prepares it: nothing is written', { timeout: 300_000 }, () =>
    closeDuringSave(async (id, app) => {
      await pressSave(app);
      await closeWindow(id);
      return ['big.pdf'];
    }),
  );

  test('while the dialog is open: it is cancelled', { timeout: 300_000 }, () =>
    closeDuringSave(async (id, app, program) => {
      await pressSave(app);
      await newWindow(program, [id], { timeout: 120_000 });
      await closeWindow(id);
      return ['big.pdf'];
    }),
  );

  test('while the copy is written: it is finished first', { timeout: 300_000 }, () =>
    closeDuringSave(async (id, app, program, dir) => {
      await pressSave(app);
      const dialog = await newWindow(program, [id], { timeout: 120_000 });
      await chooseInFileDialog({ pid: program }, dialog, join(dir, 'copy.pdf'));
      // Closed once the write has begun (the program holds the copy's file open), or, on a fast disk, has ended.
      const folder = await realpath(dir);
      await waitFor(async () => (await writingInto(program, folder)) || (await readdir(dir)).includes('copy.pdf'), {
        timeout: 30_000,
        interval: 5,
        what: 'the copy to be written',
      });
      await closeWindow(id);
      return ['big.pdf', 'copy.pdf'];
    }),
  );
});

// A raw request to the command address, answered as status, content type and body text.
function fetchRaw(app, address, init) {
  return app.exec(
    async (address, init) => {
      try {
        const response = await fetch(address, init);
        return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
      } catch (e) {
        return { failed: String(e) };
      }
    },
    address,
    init,
  );
}

describe('the bridge of the real program at its edges', () => {
  // The page's answer also asks for the fonts ahead of need: its first frame waits for its text face, which
  // its style sheet alone would ask for only after the library scripts have run.
  test(
    'page files carry a content type the page can read; the page names its fonts to preload',
    { timeout: 120_000 },
    async (t) => {
      const app = await startOvelo();
      t.after(() => app.quit());
      const heads = await app.exec(async () => {
        const out = {};
        for (const path of ['/index.html', '/pdf.min.js', '/pdf.worker.min.js', '/manrope-700.woff2', '/nothing']) {
          const { headers } = await fetch(path);
          out[path] = [headers.get('content-type'), headers.get('link')];
        }
        return out;
      });
      const preload = ['500', '700', '800']
        .map((w) => `</manrope-${w}.woff2>; rel=preload; as=font; type="font/woff2"; crossorigin`)
        .join(', ');
      assert.deepEqual(heads, {
        '/index.html': ['text/html', preload],
        '/pdf.min.js': ['text/javascript', null],
        '/pdf.worker.min.js': ['text/javascript', null],
        '/manrope-700.woff2': ['application/font-woff', null],
        '/nothing': ['text/html', preload],
      });
    },
  );

  test('twenty reads blocked on FIFOs keep no other call waiting', { timeout: 120_000 }, async (t) => {
    const work = await workDir();
    const fifos = Array.from({ length: 20 }, (_, i) => join(work.dir, `slow-${i}.pdf`));
    execFileSync('mkfifo', fifos);
    const app = await startOvelo({ cwd: work.dir });
    const writers = new Map();
    t.after(async () => {
      // Closing the writers ends every blocked read, so the program can stop.
      for (const path of fifos) {
        const fd = writers.get(path) ?? openFifoWriter(path);
        if (fd !== null) closeSync(fd);
      }
      await app.quit();
      await work.remove();
    });
    await app.exec((paths) => {
      window.slowReads = paths.map((path) => window.hostBridge.invoke('read_pdf', { path }));
    }, fifos);
    // A FIFO takes a writer only once a read has opened it; an open writer keeps that read waiting.
    const allWaiting = await waitFor(
      () => {
        for (const path of fifos) {
          if (!writers.has(path)) {
            const fd = openFifoWriter(path);
            if (fd !== null) writers.set(path, fd);
          }
        }
        return writers.size === fifos.length;
      },
      { timeout: 15_000, interval: 100, what: 'every read to wait on its FIFO' },
    ).then(
      () => true,
      () => false,
    );
    const answered = await app.exec(() =>
      Promise.race([
        window.hostBridge.invoke('pending_files', {}).then((v) => JSON.stringify(v)),
        new Promise((r) => setTimeout(() => r('no answer within 10 s'), 10_000)),
      ]),
    );
    assert.deepEqual({ allWaiting, answered }, { allWaiting: true, answered: '[]' });
  });
});

// Whether process pid holds path open.
async function holdsOpen(pid, path) {
  for (const fd of await readdir(`/proc/${pid}/fd`)) {
    if ((await readlink(`/proc/${pid}/fd/${fd}`).catch(() => null)) === path) return true;
  }
  return false;
}

// Large answers travel in slices only where the web-process extension is not installed, so these run without it.
describe('bytes kept for slices belong to the page that asked', () => {
  const MB20 = 20 * 2 ** 20;
  let program;
  before(
    async () => {
      program = await install({ extension: false });
    },
    { timeout: 180_000 },
  );
  after(() => program?.remove());
  // The first large answer of a program is kept as slice buffer 1.
  const firstSlice = (app) => fetchRaw(app, 'ipc://localhost/slice/1/0');
  const gone = { status: 400, type: 'application/json', body: '"no such slice"' };

  test('a page that cannot take an answer gives its buffer back', { timeout: 120_000 }, async (t) => {
    const work = await workDir();
    await writeFile(join(work.dir, 'big.pdf'), Buffer.alloc(MB20, 7));
    const app = await startOvelo({ cwd: work.dir, bin: program.bin });
    t.after(async () => {
      await app.quit();
      await work.remove();
    });
    const rejected = await app.exec(
      async (limit) => {
        const Real = Uint8Array;
        window.Uint8Array = class extends Real {
          constructor(...args) {
            if (typeof args[0] === 'number' && args[0] > limit) throw new RangeError('Array buffer allocation failed');
            super(...args);
          }
        };
        try {
          await window.hostBridge.invoke('read_pdf', { path: 'big.pdf' });
          return 'resolved';
        } catch (e) {
          return e;
        } finally {
          window.Uint8Array = Real;
        }
      },
      8 * 2 ** 20,
    );
    assert.equal(rejected, 'Array buffer allocation failed');
    // The bridge sends the release without waiting for it, so the buffer goes a moment after the rejection.
    const want = JSON.stringify(gone);
    let last;
    await waitFor(async () => JSON.stringify((last = await firstSlice(app))) === want, {
      timeout: 10_000,
      what: 'the buffer to go',
    }).catch((e) => {
      e.message += ` (slice 1 answered ${last?.status}, ${last?.type})`;
      throw e;
    });
  });

  test('an answer that arrives after the page reloaded is not kept', { timeout: 120_000 }, async (t) => {
    const work = await workDir();
    const fifo = join(work.dir, 'late.pdf');
    execFileSync('mkfifo', [fifo]);
    const app = await startOvelo({ cwd: work.dir, bin: program.bin });
    t.after(async () => {
      await app.quit();
      await work.remove();
    });
    await app.exec(() => {
      window.hostBridge.invoke('read_pdf', { path: 'late.pdf' }).catch(() => {});
    });
    // The read waits on the FIFO; the page that asked goes away before the bytes come.
    const writer = await waitFor(() => openFifoWriter(fifo), { timeout: 20_000, what: 'the read to open the FIFO' });
    await app.exec(() => {
      window.reloadMark = 1;
      location.reload();
    });
    await waitFor(() => app.exec(() => document.readyState === 'complete' && window.reloadMark === undefined), {
      timeout: 30_000,
      what: 'the page to load again',
    });
    // A blocking writer of its own puts the bytes in; closing ours then ends the file.
    await run('sh', ['-c', `head -c ${MB20} /dev/zero > "$0"`, fifo], { timeout: 60_000 });
    closeSync(writer);
    // The host closes the FIFO once it has read to its end, and only then hands the answer to the main thread.
    await waitFor(async () => !(await holdsOpen(app.pid, fifo)), {
      timeout: 20_000,
      what: 'the host to read the FIFO to its end',
    });
    // The main thread takes answers in the order they were handed to it, so a later large answer comes after
    // the late one: a late answer wrongly kept would still hold its buffer (1, the first) once the later
    // answer has been fetched and its own buffer forgotten.
    await writeFile(join(work.dir, 'later.pdf'), Buffer.alloc(MB20, 1));
    const later = await app.exec(
      async () => (await window.hostBridge.invoke('read_pdf', { path: 'later.pdf' })).byteLength,
    );
    assert.equal(later, MB20);
    assert.deepEqual(await firstSlice(app), gone);
  });
});

test('a window that cannot be opened ends the program with the build error', { timeout: 120_000 }, async (t) => {
  // Loaded ahead of GTK: top-level windows cannot be made (the web view's own off-screen popups still can).
  const dir = join(tmpdir(), `ovelo-shim-${process.pid}`);
  execFileSync('mkdir', ['-p', dir]);
  const source = join(dir, 'no_window.c');
  const shim = join(dir, 'no_window.so');
  await writeFile(
    source,
    [
      '#define _GNU_SOURCE',
      '#include <dlfcn.h>',
      'void *gtk_window_new(int type) {',
      '  void *(*real)(int) = (void *(*)(int))dlsym(RTLD_NEXT, "gtk_window_new");',
      '  return type == 0 ? 0 : real(type);',
      '}',
      '',
    ].join('\n'),
  );
  execFileSync('cc', ['-shared', '-fPIC', '-o', shim, source, '-ldl']);
  t.after(() => execFileSync('rm', ['-rf', dir]));
  const asan = `${process.env.ASAN_OPTIONS ?? ''}:verify_asan_link_order=0`;
  const r = await runOvelo({ env: { LD_PRELOAD: shim, ASAN_OPTIONS: asan } });
  const exit = await r.waitExit(60_000);
  assert.equal(exit.code, 1, r.stderr());
  assert.match(r.stderr(), /^error while building Ovelo: cannot create the window$/m);
});
