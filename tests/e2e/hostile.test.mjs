// Odd and hostile files named on the real program's command line. Each one must end in the page's
// message or in the right view, and the window must still answer a script and the host a command
// afterwards: never a hang, never a lost process.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeSync, closeSync } from 'node:fs';
import { copyFile, mkdir, readFile, rename, symlink, truncate, unlink, writeFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import {
  closeWindow,
  fixturesDir,
  install,
  openFifoWriter,
  run,
  runOvelo,
  startOvelo,
  waitFor,
  webProcesses,
  workDir,
} from './harness.mjs';
import { sparseDocument } from './large-files.mjs';
import { viewState, waitForDrawn, waitForView } from './viewer-helpers.mjs';

const { numberedDoc } = createRequire(import.meta.url)('../fixtures/make.js');

const MSG_OPEN = 'Could not open this PDF.';
const MSG_LOCKED = 'This PDF is password protected.';
const LETTER = [612, 792];
const letters = (n) => Array.from({ length: n }, () => LETTER);

// Twelve numbered pages; the last part of the file is its cross-reference table and trailer.
const twelve = numberedDoc(letters(12));
const twelveText = twelve.toString('latin1');
const xrefAt = twelveText.lastIndexOf('\nxref\n') + 1;
const objectCount = Number(twelveText.match(/\/Size (\d+)/)[1]) - 1;
const latin1 = (text) => Buffer.from(text, 'latin1');

// The same bytes on every run, so a failure can be repeated.
function noise(size, seed) {
  const out = Buffer.alloc(size);
  for (let i = 0; i < size; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    out[i] = seed >>> 24;
  }
  return out;
}

const put = (name, bytes) => async (dir) => {
  await writeFile(join(dir, name), bytes);
  return name;
};
// A sparse file of `size` zero bytes: it costs no disk.
const zeros = (name, size) => async (dir) => {
  await writeFile(join(dir, name), '');
  await truncate(join(dir, name), size);
  return name;
};
const fixture =
  (name, as = name) =>
  async (dir) => {
    await copyFile(join(fixturesDir, name), join(dir, as));
    return as;
  };

// Waits until a process of the program under test has `path` among its arguments, then runs act().
// The program reads its files only once its page has started, well after its own start.
async function onceStartedWith(path, act, { timeout = 30_000 } = {}) {
  // pgrep lists every command line in one quick pass, where reading /proc from here can take seconds on a
  // busy machine: long enough for the program to read the file first.
  await waitFor(
    async () => {
      const lines = await run('pgrep', ['-a', '.'], { timeout: 5_000 }).catch(() => '');
      return lines.split('\n').some((line) => !line.startsWith(`${process.pid} `) && line.endsWith(` ${path}`));
    },
    { timeout, interval: 5, what: `the program to start with ${path}` },
  );
  await act();
}

// How each case ends: `err` for a message with the drop zone and no document, or `view` for an open
// document (its file label and slot count, optionally the slot widths) with page 1 drawn.
const cases = [
  { name: 'an empty file', make: put('empty.pdf', ''), err: MSG_OPEN },
  { name: 'truncated inside the header', make: put('cut-16.pdf', twelve.subarray(0, 16)), err: MSG_OPEN },
  {
    name: 'truncated halfway, pages missing',
    make: put('cut-half.pdf', twelve.subarray(0, twelve.length >> 1)),
    err: MSG_OPEN,
  },
  {
    name: 'truncated inside the cross-reference table',
    make: put('cut-xref.pdf', twelve.subarray(0, xrefAt + 200)),
    err: MSG_OPEN,
  },
  // Without its table and trailer nothing names the catalog; without startxref the table is still found.
  {
    name: 'truncated right before the cross-reference table',
    make: put('cut-before-xref.pdf', twelve.subarray(0, xrefAt)),
    err: MSG_OPEN,
  },
  {
    name: 'truncated right before startxref (repaired)',
    make: put('cut-startxref.pdf', twelve.subarray(0, twelveText.lastIndexOf('startxref'))),
    view: { fname: 'cut-startxref.pdf', slots: 12 },
  },
  { name: '64 KB of random bytes named .pdf', make: put('random.pdf', noise(65536, 7)), err: MSG_OPEN },
  {
    name: 'every cross-reference offset wrong (repaired)',
    make: put(
      'xref-shifted.pdf',
      latin1(
        twelveText.replace(/^(\d{10}) 00000 n $/gm, (_, o) => `${String(Number(o) + 37).padStart(10, '0')} 00000 n `),
      ),
    ),
    view: { fname: 'xref-shifted.pdf', slots: 12 },
  },
  {
    name: 'a cross-reference table of garbage (repaired)',
    make: put(
      'xref-garbage.pdf',
      latin1(
        `${twelveText.slice(0, xrefAt)}xref\nnot a table at all\ntrailer\n<< /Size ${objectCount + 1} /Root 1 0 R >>\n` +
          `startxref\n${xrefAt}\n%%EOF\n`,
      ),
    ),
    view: { fname: 'xref-garbage.pdf', slots: 12 },
  },
  {
    name: 'startxref pointing past the end (repaired)',
    make: put('startxref-far.pdf', latin1(twelveText.replace(/startxref\n\d+/, 'startxref\n999999999'))),
    view: { fname: 'startxref-far.pdf', slots: 12 },
  },
  { name: 'encrypted with a user password', make: fixture('locked.pdf'), err: MSG_LOCKED },
  {
    name: 'encrypted with an owner password only',
    make: fixture('owner-only.pdf'),
    view: { fname: 'owner-only.pdf', slots: 3 },
  },
  { name: 'a document without pages', make: fixture('empty.pdf', 'no-pages.pdf'), err: MSG_OPEN },
  // Fit scale with the cap: min((width - 24) / 3, 900 / 3) = 300; for 14400 wide the floor of 0.1 holds.
  {
    name: 'a page of 3 x 3',
    make: put('tiny.pdf', numberedDoc([[3, 3]])),
    view: { fname: 'tiny.pdf', slots: 1, slotWidths: [900] },
  },
  {
    name: 'a page of 14400 x 14400',
    make: put('huge.pdf', numberedDoc([[14400, 14400]])),
    view: { fname: 'huge.pdf', slots: 1, slotWidths: [1440] },
  },
  {
    name: '5,000 pages in a flat page tree',
    make: put('pages-5000.pdf', numberedDoc(letters(5000))),
    view: { fname: 'pages-5000.pdf', slots: 5000 },
    timeout: 120_000,
  },
  {
    name: 'a file removed after the program started, before its read',
    make: async (dir) => {
      await copyFile(join(fixturesDir, 'three.pdf'), join(dir, 'vanishing.pdf'));
      return join(dir, 'vanishing.pdf');
    },
    meanwhile: (arg) => onceStartedWith(arg, () => unlink(arg)),
    err: MSG_OPEN,
  },
  {
    name: 'a file replaced after the program started, before its read',
    make: async (dir) => {
      await copyFile(join(fixturesDir, 'three.pdf'), join(dir, 'changing.pdf'));
      await copyFile(join(fixturesDir, 'pages-12.pdf'), join(dir, 'next.tmp'));
      return join(dir, 'changing.pdf');
    },
    meanwhile: (arg) => onceStartedWith(arg, () => rename(join(arg, '..', 'next.tmp'), arg)),
    view: { fname: 'changing.pdf', slots: 12 },
  },
  {
    name: 'a path with spaces, quotes and non-ASCII letters',
    make: async (dir) => {
      const folder = join(dir, `a folder "with" 'quotes'`);
      await mkdir(folder);
      await copyFile(join(fixturesDir, 'three.pdf'), join(folder, 'Ünïcødé – 文書 "x".pdf'));
      return join(folder, 'Ünïcødé – 文書 "x".pdf');
    },
    view: { fname: 'Ünïcødé – 文書 "x".pdf', slots: 3 },
  },
  {
    name: 'a file name with a newline',
    make: fixture('three.pdf', 'two\nlines.pdf'),
    view: { fname: 'two\nlines.pdf', slots: 3 },
  },
  {
    name: 'a symbolic link to a PDF whose own name is not .pdf',
    make: async (dir) => {
      await copyFile(join(fixturesDir, 'three.pdf'), join(dir, 'target.bin'));
      await symlink('target.bin', join(dir, 'link.pdf'));
      return 'link.pdf';
    },
    view: { fname: 'link.pdf', slots: 3 },
  },
  {
    name: 'a dangling symbolic link',
    make: async (dir) => {
      await symlink('nowhere.pdf', join(dir, 'dangling.pdf'));
      return 'dangling.pdf';
    },
    err: MSG_OPEN,
  },
  {
    name: 'a symbolic link to itself',
    make: async (dir) => {
      await symlink('loop.pdf', join(dir, 'loop.pdf'));
      return 'loop.pdf';
    },
    err: MSG_OPEN,
  },
  {
    name: 'a folder named .pdf',
    make: async (dir) => {
      await mkdir(join(dir, 'folder.pdf'));
      return 'folder.pdf';
    },
    err: MSG_OPEN,
  },
  {
    name: 'a device that reads as empty',
    make: async (dir) => {
      await symlink('/dev/null', join(dir, 'null.pdf'));
      return 'null.pdf';
    },
    err: MSG_OPEN,
  },
  {
    // It never ends: the read stops at the largest document the page can hold, with the read error.
    name: 'a device that never ends',
    make: async (dir) => {
      await symlink('/dev/zero', join(dir, 'zero.pdf'));
      return 'zero.pdf';
    },
    err: MSG_OPEN,
    timeout: 120_000,
  },
  {
    // The host blocks opening it on a pool thread; the window and other reads must go on meanwhile.
    name: 'a FIFO named x.pdf, written to only later',
    make: async (dir) => {
      execFileSync('mkfifo', [join(dir, 'x.pdf')]);
      await copyFile(join(fixturesDir, 'a.pdf'), join(dir, 'a.pdf'));
      return 'x.pdf';
    },
    during: async (app, dir) => {
      const fifo = join(dir, 'x.pdf');
      const fd = await waitFor(() => openFifoWriter(fifo), { timeout: 20_000, what: 'the host to open the FIFO' });
      try {
        const view = await viewState(app);
        assert.deepEqual([view.err, view.slots.length, view.dropHidden], ['', 0, false]);
        const size = await app.exec(
          async (p) => (await hostBridge.invoke('read_pdf', { path: p })).byteLength,
          join(dir, 'a.pdf'),
        );
        assert.equal(size, (await readFile(join(dir, 'a.pdf'))).length);
        writeSync(fd, await readFile(join(fixturesDir, 'three.pdf')));
      } finally {
        closeSync(fd);
      }
    },
    view: { fname: 'x.pdf', slots: 3 },
  },
  {
    name: 'a 2 GB document',
    make: async (dir) => {
      await sparseDocument(join(dir, 'big.pdf'), 2 ** 31);
      return 'big.pdf';
    },
    view: { fname: 'big.pdf', slots: 1 },
    timeout: 280_000,
  },
  {
    // Several byte slices on the way to the page; zeros are no PDF.
    name: 'a 24 MB sparse file of zeros',
    make: zeros('zeros.pdf', 24 << 20),
    err: MSG_OPEN,
  },
  {
    // About a minute, and some 7 GB at the peak: the file in the host, the page's two copies, the PDF
    // library's search of it.
    name: 'a 2 GB sparse file of zeros',
    make: zeros('zeros-2g.pdf', 2 ** 31),
    err: MSG_OPEN,
    timeout: 280_000,
  },
];

function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function checkOutcome(app, c) {
  const timeout = c.timeout ?? 30_000;
  if (c.err) {
    const view = await waitForView(app, (s) => s.err, c.err, { timeout });
    assert.deepEqual([view.dropHidden, view.slots.length, view.title], [false, 0, 'Ovelo']);
    return;
  }
  const { fname, slots, slotWidths } = c.view;
  const view = await waitForView(app, (s) => [s.fname, s.slots.length, s.err], [fname, slots, ''], { timeout });
  assert.equal(view.count, `/ ${slots}`);
  assert.equal(view.dropHidden, true);
  if (slotWidths)
    assert.deepEqual(
      view.slots.map((x) => x.w),
      slotWidths,
    );
  await waitForDrawn(app, 1, { timeout });
}

test('hostile and odd files named on the command line', { timeout: 900_000 }, async (t) => {
  for (const c of cases) {
    await t.test(c.name, { skip: c.skip, timeout: (c.timeout ?? 30_000) + 60_000 }, async () => {
      const work = await workDir();
      let app;
      try {
        const arg = await c.make(work.dir);
        const meanwhile = c.meanwhile?.(arg);
        meanwhile?.catch(() => {}); // awaited below, once the program has started
        app = await startOvelo({ args: [arg], cwd: work.dir });
        await meanwhile;
        await c.during?.(app, work.dir);
        await checkOutcome(app, c);
        // Still there and still answering: the page runs script, the host answers a command.
        assert.equal(await app.exec(() => 6 * 7), 42);
        assert.deepEqual(await app.exec(() => hostBridge.invoke('pending_files', {})), []);
        assert.ok(processAlive(app.pid), 'the program is still running');
      } finally {
        await app?.quit();
        await work.remove();
      }
    });
  }
});

const residentBytes = async (pid) =>
  Number((await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '')).match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0) * 1024;

test('a window busy opening a 2 GB file still closes, and the program ends', { timeout: 600_000 }, async (t) => {
  const GB = 2 ** 30;
  // Told apart by where the file's bytes are: still in the host (which reads it when the web-process extension
  // is not there), coming into the page's process (which reads it when it is), or handed over to the page.
  const webBytes = async (pid) => {
    const [web] = await webProcesses(pid);
    return web === undefined ? 0 : residentBytes(web);
  };
  const moments = [
    ['while the host holds the file', { extension: false }, async (pid) => (await residentBytes(pid)) > GB],
    [
      "while the page's process reads the file",
      { extension: true },
      async (pid) => {
        const web = await webBytes(pid);
        return (await residentBytes(pid)) < GB && web > GB && web < 2.5 * GB;
      },
    ],
    [
      'while the page works on it',
      null,
      async (pid) => (await residentBytes(pid)) < GB && (await webBytes(pid)) > 3 * GB,
    ],
  ];
  for (const [name, installed, reached] of moments) {
    await t.test(name, { timeout: 280_000 }, async () => {
      const work = await workDir();
      const program = installed && (await install(installed));
      let r;
      try {
        r = await runOvelo({
          args: [await zeros('zeros-2g.pdf', 2 ** 31)(work.dir)],
          cwd: work.dir,
          bin: program?.bin,
        });
        const id = await r.windowId();
        await waitFor(() => reached(r.pid), { timeout: 200_000, interval: 100, what: name });
        await closeWindow(id);
        assert.deepEqual(await r.waitExit(30_000), { code: 0, signal: null });
      } catch (e) {
        if (r) {
          const end = r.child.exitCode ?? r.child.signalCode;
          e.message += `\nthe program ${end === null ? 'still runs' : `ended (${end})`}; stderr: ${r.stderr().slice(-2000)}`;
        }
        throw e;
      } finally {
        await r?.kill();
        await program?.remove();
        await work.remove();
      }
    });
  }
});
