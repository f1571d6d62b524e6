// save_pdf through the real bridge and the real GTK save dialog, driven with xdotool under Xvfb.
// The program's current directory is a temporary folder, which is also where the dialog starts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, open, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  fixturesDir,
  newWindow,
  pressKeys,
  screenOnFailure,
  screenPixel,
  searchWindows,
  settledWindows,
  startOvelo,
  typeText,
  waitFor,
  windowGeometry,
  workDir,
} from './harness.mjs';
import { sparseDocument } from './large-files.mjs';
import { saveWatched, waitForTitle } from './viewer-helpers.mjs';

// Bytes of a given length that no offset repeats soon; made the same way in the page and here.
const patternBytes = (length) => {
  const bytes = new Uint8Array(length);
  for (let i = 0; i < length; i++) bytes[i] = (i * 31 + (i >> 13)) & 255;
  return bytes;
};

// Starts save_pdf in the page without waiting for it: the call stays open while the dialog is up. Each call
// gets a slot of its own in window.saveAnswers, so an answer that comes late never passes for a later call's;
// returns the slot's name. A data of {pattern: length} is sent as those bytes, a Uint8Array.
let saves = 0;
async function startSave(app, args) {
  const slot = `save-${++saves}`;
  await app.exec(
    (args, slot, makeBytes) => {
      window.saveAnswers ??= {};
      window.saveAnswers[slot] = null;
      if (args.data?.pattern !== undefined) args.data = new Function(`return ${makeBytes}`)()(args.data.pattern);
      window.hostBridge.invoke('save_pdf', args).then(
        (value) => {
          window.saveAnswers[slot] = { ok: true, value };
        },
        (e) => {
          window.saveAnswers[slot] = { ok: false, type: typeof e, error: typeof e === 'string' ? e : String(e) };
        },
      );
    },
    args,
    slot,
    patternBytes.toString(),
  );
  return slot;
}

const saveAnswer = (app, slot, timeout = 30_000) =>
  waitFor(() => app.exec((slot) => window.saveAnswers[slot], slot), { timeout, what: 'save_pdf to answer' });

const saved = (value) => ({ ok: true, value });
const rejected = (error) => ({ ok: false, type: 'string', error });

describe('save_pdf with the GTK save dialog', () => {
  let app;
  let work;
  let mainWindows;
  let pdf;

  before(
    async () => {
      work = await workDir();
      pdf = await readFile(join(fixturesDir, 'three.pdf'));
      app = await startOvelo({ cwd: work.dir });
      mainWindows = await waitFor(
        async () => {
          const ids = await searchWindows({ pid: app.pid });
          return ids.length ? ids : null;
        },
        { what: "the program's window" },
      );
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

  // Opens the dialog with args, then lets answerDialog(dialogId) act on it; returns the call's answer.
  async function saveThrough(args, answerDialog) {
    const slot = await startSave(app, args);
    const dialog = await newWindow(app.pid, mainWindows);
    await answerDialog(dialog, slot);
    return saveAnswer(app, slot);
  }

  // Types a full path over the suggested name and confirms it.
  const choose = (path) => async (dialog) => {
    await pressKeys(dialog, 'ctrl+a');
    await typeText(dialog, path);
    await settledWindows(app.pid);
    await pressKeys(dialog, 'Return');
  };

  test('the chosen file gets exactly the bytes and the call resolves with its name', { timeout: 120_000 }, () =>
    screenOnFailure('save-chosen', async () => {
      const cases = [
        { data: pdf.toString('base64'), typed: 'copy.pdf', written: 'copy.pdf', bytes: pdf },
        { data: 'QQ==', typed: 'notes.txt', written: 'notes.pdf', bytes: Buffer.from('A') },
        { data: '', typed: 'blank', written: 'blank.pdf', bytes: Buffer.alloc(0) },
        { data: 'QUJD', typed: 'Report.PDF', written: 'Report.PDF', bytes: Buffer.from('ABC') },
        // Binary data goes up as upload pieces of 4 MiB: none, one short one, and three whole ones and a byte.
        { data: { pattern: 0 }, typed: 'none.pdf', written: 'none.pdf', bytes: Buffer.alloc(0) },
        { data: { pattern: 5 }, typed: 'five.pdf', written: 'five.pdf', bytes: Buffer.from(patternBytes(5)) },
        {
          data: { pattern: 3 * 2 ** 22 + 1 },
          typed: 'pieces.pdf',
          written: 'pieces.pdf',
          bytes: Buffer.from(patternBytes(3 * 2 ** 22 + 1)),
        },
      ];
      for (const { data, typed, written, bytes } of cases) {
        const answer = await saveThrough({ data, name: 'suggested.pdf' }, choose(join(work.dir, typed)));
        assert.deepEqual(answer, saved(written), typed);
        assert.ok((await readFile(join(work.dir, written))).equals(bytes), typed);
      }
      // Forcing the extension never touched the name that was typed.
      assert.deepEqual((await readdir(work.dir)).sort(), [
        'Report.PDF',
        'blank.pdf',
        'copy.pdf',
        'five.pdf',
        'none.pdf',
        'notes.pdf',
        'pieces.pdf',
      ]);
    }),
  );

  // The toolkit starts under an empty theme and takes up its own once the page's process has started; a dialog
  // drawn without it is black, with bare text.
  test("the dialog is drawn in the toolkit's theme", { timeout: 120_000 }, () =>
    screenOnFailure('save-theme', async () => {
      const answer = await saveThrough({ data: 'QQ==', name: 'x.pdf' }, async (dialog) => {
        const g = await windowGeometry(dialog);
        // The middle of the file list and the bar along the bottom, left of the buttons.
        const points = [
          [0.5, 0.5],
          [0.05, 0.97],
        ].map(([fx, fy]) => [g.X + Math.round(fx * g.WIDTH), g.Y + Math.round(fy * g.HEIGHT)]);
        await waitFor(
          async () => {
            for (const [x, y] of points) if (Math.min(...(await screenPixel(x, y))) < 200) return false;
            return true;
          },
          { timeout: 10_000, what: 'the dialog drawn light, as the theme draws it' },
        );
        await pressKeys(dialog, 'Escape');
      });
      assert.deepEqual(answer, saved(null));
    }),
  );

  test("an existing file the user picked is replaced only once GTK's question says so", { timeout: 120_000 }, () =>
    screenOnFailure('save-replace', async () => {
      // answer: the key for GTK's question (Return takes its default button, Replace); chooserKey: the
      // key for the chooser the question returns to when it is cancelled.
      const cases = [
        { answer: 'Return', result: saved('old.pdf'), content: 'AB' },
        { answer: 'Escape', chooserKey: 'Escape', result: saved(null), content: 'old content' },
      ];
      for (const { answer, chooserKey, result, content } of cases) {
        await writeFile(join(work.dir, 'old.pdf'), 'old content');
        const got = await saveThrough({ data: 'QUI=', name: 'x.pdf' }, async (dialog, slot) => {
          await pressKeys(dialog, 'ctrl+a');
          await typeText(dialog, join(work.dir, 'old.pdf'));
          const known = await settledWindows(app.pid);
          await pressKeys(dialog, 'Return');
          const question = await newWindow(app.pid, known);
          // GTK asks over its own chooser; the host's question would come after the chooser closed.
          assert.ok((await searchWindows({ pid: app.pid })).includes(dialog), `${answer}: the chooser is still open`);
          await pressKeys(question, answer);
          if (!chooserKey) return;
          await waitFor(async () => !(await searchWindows({ pid: app.pid })).includes(question), {
            what: 'the question to close',
          });
          assert.equal(await app.exec((s) => window.saveAnswers[s], slot), null, `${answer}: the call is still open`);
          await pressKeys(dialog, chooserKey);
        });
        // Replacing is confirmed once: the host writes without asking again.
        assert.deepEqual(got, result, answer);
        assert.equal(await readFile(join(work.dir, 'old.pdf'), 'latin1'), content, answer);
      }
    }),
  );

  test('the dialog suggests the trimmed name, or document.pdf', { timeout: 120_000 }, () =>
    screenOnFailure('save-suggested', async () => {
      const cases = [
        { name: '\u00a0\u2003Report 2024.pdf\u3000', expected: 'Report 2024.pdf' },
        { name: '\u00a0\t\u2028 ', expected: 'document.pdf' },
        { name: '', expected: 'document.pdf' },
      ];
      for (const { name, expected } of cases) {
        // Enter accepts the suggestion in the folder the dialog starts in: the current directory.
        const answer = await saveThrough({ data: 'QQ==', name }, (dialog) => pressKeys(dialog, 'Return'));
        assert.deepEqual(answer, saved(expected), JSON.stringify(name));
        assert.equal(await readFile(join(work.dir, expected), 'latin1'), 'A', JSON.stringify(name));
        // The next case finds the name free again, so no question about replacing it comes up.
        await rm(join(work.dir, expected));
      }
    }),
  );

  test('Escape resolves null and writes nothing', { timeout: 120_000 }, () =>
    screenOnFailure('save-escape', async () => {
      const before = (await readdir(work.dir)).sort();
      const answer = await saveThrough({ data: 'QQ==', name: 'never.pdf' }, (dialog) => pressKeys(dialog, 'Escape'));
      assert.deepEqual(answer, saved(null));
      assert.deepEqual((await readdir(work.dir)).sort(), before);
    }),
  );

  test('forcing .pdf onto an existing file asks first; declining keeps it', { timeout: 120_000 }, () =>
    screenOnFailure('save-force-confirm', async () => {
      await writeFile(join(work.dir, 'keep.pdf'), 'kept');
      const answer = await saveThrough({ data: 'QQ==', name: 'x.pdf' }, async (d) => {
        await choose(join(work.dir, 'keep.txt'))(d);
        // The question comes once the save dialog has closed (its completion popup goes with it).
        const confirm = await waitFor(
          async () => {
            const ids = await searchWindows({ pid: app.pid });
            return ids.includes(d) ? null : ids.find((id) => !mainWindows.includes(id));
          },
          { timeout: 15_000, what: 'the question whether to replace keep.pdf' },
        );
        await pressKeys(confirm, 'Escape');
      });
      assert.deepEqual(answer, saved(null));
      assert.equal(await readFile(join(work.dir, 'keep.pdf'), 'latin1'), 'kept');
      assert.ok(!(await readdir(work.dir)).includes('keep.txt'));
    }),
  );

  test('two saves at once open two dialogs, and each writes its own file', { timeout: 120_000 }, () =>
    screenOnFailure('save-two', async () => {
      const firstSlot = await startSave(app, { data: 'QQ==', name: 'first.pdf' });
      const first = await newWindow(app.pid, mainWindows);
      const secondSlot = await startSave(app, { data: 'QUI=', name: 'second.pdf' });
      const second = await newWindow(app.pid, [...mainWindows, first]);
      // Answer the later dialog first: neither call waits for the other.
      await choose(join(work.dir, 'two-b.pdf'))(second);
      assert.deepEqual(await saveAnswer(app, secondSlot), saved('two-b.pdf'));
      assert.equal(await app.exec((s) => window.saveAnswers[s], firstSlot), null, 'the first call is still open');
      await choose(join(work.dir, 'two-a.pdf'))(first);
      assert.deepEqual(await saveAnswer(app, firstSlot), saved('two-a.pdf'));
      assert.equal(await readFile(join(work.dir, 'two-a.pdf'), 'latin1'), 'A');
      assert.equal(await readFile(join(work.dir, 'two-b.pdf'), 'latin1'), 'AB');
    }),
  );

  test('a folder that cannot be written to rejects with the I/O error text', { timeout: 120_000 }, () =>
    screenOnFailure('save-unwritable', async () => {
      // Root may write anywhere on a normal file system; sysfs refuses new files even to root.
      const folder = process.getuid() === 0 ? '/sys' : join(work.dir, 'locked');
      if (folder !== '/sys') {
        await mkdir(folder);
        await chmod(folder, 0o500);
      }
      const answer = await saveThrough({ data: 'QQ==', name: 'x.pdf' }, choose(join(folder, 'denied.pdf')));
      const texts = ['Permission denied (os error 13)', 'Read-only file system (os error 30)'];
      assert.ok(!answer.ok && answer.type === 'string' && texts.includes(answer.error), JSON.stringify(answer));
      assert.ok(!(await readdir(folder)).includes('denied.pdf'), 'nothing created');
    }),
  );

  test('bad arguments and bad base64 reject at once, without a dialog', { timeout: 120_000 }, () =>
    screenOnFailure('save-faults', async () => {
      const argError = (key, reason) => `invalid args \`${key}\` for command \`save_pdf\`: ${reason}`;
      const cases = [
        [{}, argError('data', 'command save_pdf missing required key data')],
        [{ name: 'a.pdf' }, argError('data', 'command save_pdf missing required key data')],
        [{ data: 5 }, argError('data', 'invalid type: integer `5`, expected a string')],
        [{ data: 'QQ==' }, argError('name', 'command save_pdf missing required key name')],
        [{ data: 'QQ==', name: null }, argError('name', 'invalid type: null, expected a string')],
        [{ data: { pattern: 5 }, name: null }, argError('name', 'invalid type: null, expected a string')],
        [{ data: { upload: '1' }, name: 'a.pdf' }, 'no such upload'],
        [{ data: 'QQ', name: 'a.pdf' }, 'Invalid padding'],
        [{ data: 'QUJDR', name: 'a.pdf' }, 'Invalid input length: 5'],
        [{ data: 'QR==', name: 'a.pdf' }, 'Invalid last symbol 82, offset 1.'],
        [{ data: 'QUJD\nRA==', name: 'a.pdf' }, 'Invalid symbol 10, offset 4.'],
        [{ data: '-_-_', name: 'a.pdf' }, 'Invalid symbol 45, offset 0.'],
        [{ data: 'QUJD\u00e9', name: 'a.pdf' }, 'Invalid symbol 195, offset 4.'],
      ];
      const files = (await readdir(work.dir)).sort();
      for (const [args, text] of cases) {
        assert.deepEqual(await saveAnswer(app, await startSave(app, args)), rejected(text), JSON.stringify(args));
      }
      assert.deepEqual(await searchWindows({ pid: app.pid }), mainWindows, 'no dialog opened');
      assert.deepEqual((await readdir(work.dir)).sort(), files, 'nothing written');
    }),
  );
});

// Compares two files a piece at a time, so neither has to be held whole.
async function sameContent(pathA, pathB) {
  const [a, b] = await Promise.all([open(pathA), open(pathB)]);
  try {
    const [sizeA, sizeB] = [(await a.stat()).size, (await b.stat()).size];
    if (sizeA !== sizeB) return `sizes ${sizeA} and ${sizeB}`;
    const bufA = Buffer.alloc(16 << 20);
    const bufB = Buffer.alloc(16 << 20);
    for (let at = 0; at < sizeA;) {
      const [{ bytesRead }] = await Promise.all([a.read(bufA, 0, bufA.length, at), b.read(bufB, 0, bufB.length, at)]);
      if (!bufA.subarray(0, bytesRead).equals(bufB.subarray(0, bytesRead))) return `a difference after ${at}`;
      at += bytesRead;
    }
    return 'same';
  } finally {
    await Promise.all([a.close(), b.close()]);
  }
}

describe('saving a document of more than 1 GiB', () => {
  const SIZE = 2 ** 30 + 1;
  let work;
  before(async () => {
    work = await workDir();
    await sparseDocument(join(work.dir, 'big.pdf'), SIZE);
  });
  after(() => work?.remove());

  test('Save shows the dialog and writes exactly the bytes that were opened', { timeout: 300_000 }, (t) =>
    screenOnFailure('save-big', async () => {
      let app;
      t.after(() => app?.quit());
      app = await startOvelo({ args: ['big.pdf'], cwd: work.dir, readyTimeout: 60_000 });
      await waitForTitle(app, 'big.pdf · Ovelo', { timeout: 120_000 });
      const { toDialog, start, peak } = await saveWatched(app, join(work.dir, 'copy.pdf'), { timeout: 120_000 });
      // Figures, not checks: they belong to the report of this run.
      t.diagnostic(
        `Save to dialog ${toDialog} ms; resident MB at the click ${JSON.stringify(start)}, peak ${JSON.stringify(peak)}`,
      );
      assert.equal(await sameContent(join(work.dir, 'big.pdf'), join(work.dir, 'copy.pdf')), 'same');
      // The document never travels as text: the page's process grows by far less than the document.
      const grown = (peak.web - start.web) * 2 ** 20;
      assert.ok(start.web > 0 && grown < SIZE / 4, `web process from ${start.web} MB to ${peak.web} MB`);
    }),
  );
});
