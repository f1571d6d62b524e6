// The Windows shell's save dialog, reached as a page's save_pdf call reaches it (the real dispatcher and the
// real shell, in the test program ovelo_save_probe.exe, without a web view), driven with xdotool under Wine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { findWindow, pressKeys, screenOnFailure, searchWindows, typeText, waitFor } from '../e2e/harness.mjs';
import { buildDir, startWine, tempFolder, windowsPath, wineServer } from './wine.mjs';

wineServer();

const probe = join(buildDir, 'tests', 'windows', 'ovelo_save_probe.exe');
// Bytes of every kind, so a text-mode write or a conversion would show.
const bytes = Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\r\n\x00\xff end', 'latin1');

// Starts the probe with one save_pdf call and waits for its save dialog.
async function openDialog(t, name) {
  const program = startWine(t, probe, [bytes.toString('base64'), name]);
  const dialog = await findWindow({ name: '^Save', timeout: 90_000 });
  return { program, dialog };
}

// Replaces the dialog's file name with text and accepts it.
async function choose(dialog, text) {
  await pressKeys(dialog, 'Home', 'shift+End');
  await typeText(dialog, text);
  await pressKeys(dialog, 'Return');
}

async function answerOf(program) {
  const { code } = await program.waitExit(30_000);
  assert.equal(code, 0, program.stderr());
  const lines = program.stdout().trim().split(/\r?\n/);
  assert.equal(lines[0], 'client 1100x800', 'the owner window has its inner size at 96 DPI');
  return lines.at(-1);
}

// Wine's dialog completes a name from the filter itself (Windows' leaves it to the host, which forces the
// extension): either way the file written ends in .pdf and holds exactly the call's bytes.
test('a name typed without the extension is saved with it, byte for byte', async (t) => {
  const folder = await tempFolder(t);
  await screenOnFailure('windows-save-forced-extension', async () => {
    const { program, dialog } = await openDialog(t, '  Report 2024.pdf ');
    await choose(dialog, windowsPath(join(folder, 'chosen')));
    assert.equal(await answerOf(program), 'answer json "chosen.pdf"');
  });
  assert.deepEqual(readdirSync(folder), ['chosen.pdf']);
  assert.ok(readFileSync(join(folder, 'chosen.pdf')).equals(bytes));
});

test('cancelling the dialog answers null and writes nothing', async (t) => {
  const folder = await tempFolder(t);
  await screenOnFailure('windows-save-cancel', async () => {
    const { program, dialog } = await openDialog(t, 'report.pdf');
    await pressKeys(dialog, 'Escape');
    assert.equal(await answerOf(program), 'answer json null');
  });
  assert.deepEqual(readdirSync(folder), []);
});

test('choosing an existing file asks first, in the dialog; declining keeps the file', async (t) => {
  const folder = await tempFolder(t);
  writeFileSync(join(folder, 'old.pdf'), 'kept');
  await screenOnFailure('windows-save-replace-prompt', async () => {
    const { program, dialog } = await openDialog(t, 'report.pdf');
    const before = await searchWindows({ name: '.' });
    await choose(dialog, windowsPath(join(folder, 'old.pdf')));
    const prompt = await waitFor(async () => (await searchWindows({ name: '.' })).find((id) => !before.includes(id)), {
      timeout: 30_000,
      what: 'the replace prompt',
    });
    await pressKeys(prompt, 'n'); // No
    await pressKeys(dialog, 'Escape');
    assert.equal(await answerOf(program), 'answer json null');
  });
  assert.deepEqual(readdirSync(folder), ['old.pdf']);
  assert.equal(readFileSync(join(folder, 'old.pdf'), 'utf8'), 'kept');
});
