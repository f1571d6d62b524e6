// read_pdf through the web process's extension, and without it. With the extension the page's own process reads
// the file the program opened; without it (the library missing from an install) the bridge posts read_pdf as it
// always did. Either way the page gets the same bytes and the same texts, and no page script or frame sees
// anything of the extension.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { truncate, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { install, startOvelo, waitFor, webProcesses } from './harness.mjs';
import {
  byteCases,
  bytesRead,
  errorCases,
  fileDigest,
  invoke,
  readDigest,
  readWorkDir,
  rejected,
} from './read-cases.mjs';

const SIZE = 64 * 2 ** 20;

// Without the extension large answers come in slices of 8 MB: files of one slice, one byte over it, and
// nearly three, each byte of them told from its neighbours.
const SLICE = 8 << 20;
const sliced = [SLICE, SLICE + 1, 3 * SLICE - 5].map((size) => {
  const data = Buffer.alloc(size);
  for (let i = 0; i + 4 <= size; i += 4096) data.writeUInt32LE((i * 2654435761) >>> 0, i);
  data[size - 1] = 0x7f;
  return { name: `sliced-${size}.pdf`, data };
});

// How many bytes the program and its web processes read while the page's read_pdf brought the file.
async function whoRead(app, path) {
  const webs = await webProcesses(app.pid);
  const count = async () => [
    await bytesRead(app.pid),
    (await Promise.all(webs.map(bytesRead))).reduce((a, b) => a + b, 0),
  ];
  const [program, web] = await count();
  const length = await app.exec(async (p) => (await hostBridge.invoke('read_pdf', { path: p })).byteLength, path);
  assert.equal(length, SIZE);
  const [programAfter, webAfter] = await count();
  return { program: programAfter - program, web: webAfter - web };
}

// The globals a page script sees: in the app page, in a frame of the same origin, and in the app page as a frame.
function globalsSeen(app) {
  return app.exec(async () => {
    const frame = (attributes) =>
      new Promise((resolve) => {
        const el = Object.assign(document.createElement('iframe'), attributes);
        el.addEventListener('load', () => resolve(el), { once: true });
        document.body.append(el);
      });
    const names = (w) => Object.getOwnPropertyNames(w).sort();
    const srcdoc = await frame({ srcdoc: '<!doctype html><p>a frame' });
    const page = await frame({ src: 'index.html' });
    const seen = { page: names(window), srcdoc: names(srcdoc.contentWindow), pageInFrame: names(page.contentWindow) };
    srcdoc.remove();
    page.remove();
    return seen;
  });
}

describe('read_pdf with the extension and without it', () => {
  let work;
  const programs = {};
  const installs = [];
  before(
    async () => {
      work = await readWorkDir();
      await writeFile(join(work.dir, 'big.pdf'), '');
      await truncate(join(work.dir, 'big.pdf'), SIZE);
      for (const { name, data } of sliced) await writeFile(join(work.dir, name), data);
      const withIt = await install({ extension: true });
      const without = await install({ extension: false });
      installs.push(withIt, without);
      programs.built = await startOvelo({ cwd: work.dir });
      programs.installed = await startOvelo({ cwd: work.dir, bin: withIt.bin });
      programs.without = await startOvelo({ cwd: work.dir, bin: without.bin });
    },
    { timeout: 240_000 },
  );
  after(
    async () => {
      for (const app of Object.values(programs)) await app.quit();
      for (const i of installs) await i.remove();
      await work?.remove();
    },
    { timeout: 60_000 },
  );

  test(
    "with the extension, the page's own process reads the file the program opened",
    { timeout: 120_000 },
    async (t) => {
      for (const name of ['built', 'installed']) {
        await t.test(name, async () => {
          const read = await whoRead(programs[name], join(work.dir, 'big.pdf'));
          assert.ok(read.program < SIZE / 8, `the program read ${read.program} bytes`);
          assert.ok(read.web >= SIZE, `the web process read ${read.web} bytes`);
        });
      }
    },
  );

  test('without it, the program reads the file and the bridge posts the call', { timeout: 120_000 }, async () => {
    const read = await whoRead(programs.without, join(work.dir, 'big.pdf'));
    assert.ok(read.program >= SIZE, `the program read ${read.program} bytes`);
  });

  // The one place the real bridge is held to the exact bytes of a file: which files a path may name is the
  // host's rule, checked by its unit tests.
  test('both ways give the same bytes and the same texts', { timeout: 120_000 }, async (t) => {
    const cases = [...byteCases(work.dir), ...sliced.map(({ name }) => ({ args: { path: name }, file: name }))];
    for (const name of ['built', 'without']) {
      await t.test(name, async () => {
        for (const { args, file } of cases) {
          const got = await readDigest(programs[name], args);
          assert.deepEqual(got, await fileDigest(join(work.dir, file)), JSON.stringify(args));
        }
        for (const [args, text] of errorCases) {
          assert.deepEqual(await invoke(programs[name], 'read_pdf', args), rejected(text), JSON.stringify(args));
        }
      });
    }
  });

  test("the command line's file is read once, and after a reload nothing is read", { timeout: 120_000 }, async (t) => {
    // 64 MB that are no PDF: the page reads them, fails to open them and says so.
    const app = await startOvelo({ cwd: work.dir, args: ['big.pdf'] });
    t.after(() => app.quit());
    const errorText = () => app.exec(() => document.getElementById('err').textContent);
    const webRead = async () =>
      (await Promise.all((await webProcesses(app.pid)).map(bytesRead))).reduce((a, b) => a + b, 0);
    await waitFor(async () => (await errorText()) === 'Could not open this PDF.', {
      timeout: 60_000,
      what: 'the error for a file that is no PDF',
    });
    const first = await webRead();
    assert.ok(first >= SIZE && first < 2 * SIZE, `the web process read ${first} bytes`);
    await app.driver.cmd('POST', '/refresh', {});
    await waitFor(() => app.exec(() => document.readyState === 'complete'), { what: 'the page to load again' });
    assert.deepEqual(await app.exec(() => hostBridge.invoke('pending_files', {})), []);
    const again = (await webRead()) - first;
    assert.ok(again < SIZE / 8, `the reloaded page read ${again} bytes`);
    assert.equal(await errorText(), '');
  });

  test('no page script and no frame sees anything of the extension', { timeout: 120_000 }, async () => {
    const withIt = await globalsSeen(programs.built);
    assert.deepEqual(withIt, await globalsSeen(programs.without));
    assert.ok(
      withIt.page.includes('hostBridge') && !withIt.pageInFrame.includes('hostBridge'),
      'the bridge is in the app page, not in its frames',
    );
    // The page that took the reader still reads with it.
    assert.deepEqual(await readDigest(programs.built, { path: 'a.pdf' }), await fileDigest(join(work.dir, 'a.pdf')));
  });
});
