// ovelo.exe started where no web view can be made: without WebView2Loader.dll beside it, and with a loader that
// finds no runtime. Either way the "Error" task dialog comes, no window of the program's own, and once the
// dialog is closed (Escape) the process ends with a failure status and says why on standard error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { findWindow, pressKeys, screenOnFailure, screenshotScreen, searchWindows } from '../e2e/harness.mjs';
import { buildDir, repoRoot, startWine, tempFolder, wineServer } from './wine.mjs';

wineServer();

const cases = [
  {
    what: 'no loader beside it',
    loader: null,
    reason:
      /could not find the WebView2 Runtime: no WebView2 Runtime is installed: no runtime folder under HKEY_LOCAL_MACHINE/,
  },
  {
    what: 'a loader that finds no runtime',
    loader: join(buildDir, 'tests', 'windows', 'fake-loader', 'WebView2Loader.dll'),
    reason: /could not find the WebView2 Runtime: no WebView2 Runtime is installed/,
  },
];

for (const { what, loader, reason } of cases) {
  test(`with ${what}, the Error task dialog and a failed start`, async (t) => {
    const folder = await tempFolder(t);
    await copyFile(join(buildDir, 'ovelo.exe'), join(folder, 'ovelo.exe'));
    if (loader) await copyFile(loader, join(folder, 'WebView2Loader.dll'));
    const program = startWine(t, join(folder, 'ovelo.exe'), ['a.pdf'], { cwd: folder });
    await screenOnFailure(`windows-start-${what}`, async () => {
      const dialog = await findWindow({ name: '^Error$', timeout: 90_000 });
      const pictures = join(repoRoot, 'test-results');
      await mkdir(pictures, { recursive: true });
      await screenshotScreen(join(pictures, `windows-error-dialog-${loader ? 'no-runtime' : 'no-loader'}.png`));
      assert.deepEqual(await searchWindows({ name: '^Ovelo$' }), [], 'no window of the program opened');
      await pressKeys(dialog, 'Escape');
      const { code } = await program.waitExit(30_000);
      assert.notEqual(code, 0, 'the start failed');
      assert.match(program.stderr(), new RegExp('error while building Ovelo: ' + reason.source));
    });
  });
}
