// Times Save in the real program for a document opened from the command line, for documents of the given
// sizes in MiB and one byte more: from the Save click to the save dialog, and from confirming it to the
// "Saved" notice; and the peak resident memory of the window's, the web and the network process during the
// save. Usage: node bench/save-large.mjs [MiB ...]   (default 1024; OVELO_BIN picks the binary; needs a
// display, see save-large.sh)
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startOvelo } from '../tests/e2e/harness.mjs';
import { sparseDocument } from '../tests/e2e/large-files.mjs';
import { saveWatched, waitForTitle } from '../tests/e2e/viewer-helpers.mjs';

const sizes = process.argv.slice(2).map(Number);
if (!sizes.length) sizes.push(1024);

for (const mib of sizes) {
  const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-save-'));
  let app;
  try {
    await sparseDocument(join(dir, 'big.pdf'), mib * 2 ** 20 + 1);
    app = await startOvelo({ args: ['big.pdf'], cwd: dir, readyTimeout: 60_000 });
    await waitForTitle(app, 'big.pdf · Ovelo', { timeout: 300_000 });
    const { toDialog, toSaved, start, peak } = await saveWatched(app, join(dir, 'copy.pdf'), { timeout: 300_000 });
    const each = Object.keys(peak)
      .map((name) => `${name} ${start[name]} -> ${peak[name]}`)
      .join(', ');
    console.log(
      `${String(mib).padStart(5)} MiB + 1 B  click to dialog ${String(toDialog).padStart(6)} ms  ` +
        `confirm to saved ${String(toSaved).padStart(6)} ms  resident MB at the click -> peak: ${each}`,
    );
  } finally {
    await app?.quit();
    await rm(dir, { recursive: true, force: true });
  }
}
