// Times read_pdf from the call to the ArrayBuffer in the page, for files of the given sizes in MB; then a valid
// 2 GB document from the page's read_pdf call (as for a file dropped on the window) to its first page drawn.
// Usage: node bench/read.mjs [MB ...]   (OVELO_BIN picks the binary; needs a display, see read.sh)
import { mkdtemp, open, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startOvelo, waitFor } from '../tests/e2e/harness.mjs';
import { sparseDocument } from '../tests/e2e/large-files.mjs';
import { watchFirstCanvas } from './first-canvas.mjs';

const sizes = process.argv.slice(2).map(Number);
if (!sizes.length) sizes.push(8, 100, 400);
const runs = 3;

// The host's drop-files event makes the page open the path with read_pdf; answers when that began.
function openByPath(path) {
  window.__oveloHostEvent('drop-files', JSON.stringify([path]));
  return performance.now();
}

const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-read-'));
let app = await startOvelo({ cwd: dir });
try {
  for (const mb of sizes) {
    const path = join(dir, `bench-${mb}.pdf`);
    const file = await open(path, 'w');
    const chunk = Buffer.alloc(1 << 20, 0x25);
    for (let i = 0; i < mb; i++) await file.write(chunk);
    await file.close();
    const times = [];
    for (let i = 0; i < runs; i++) {
      const r = await app.exec(async (p) => {
        const t0 = performance.now();
        const buf = await hostBridge.invoke('read_pdf', { path: p });
        return { ms: performance.now() - t0, size: buf.byteLength };
      }, path);
      if (r.size !== mb << 20) throw new Error(`read ${r.size} bytes of ${mb << 20}`);
      times.push(r.ms);
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(
      `read_pdf ${String(mb).padStart(4)} MB  median ${median.toFixed(0).padStart(6)} ms` +
        `  ${(mb / (median / 1000)).toFixed(0).padStart(5)} MB/s  (${runs} runs)`,
    );
    await rm(path);
  }

  // Once, in a fresh program: the page keeps copies of a document this size.
  await app.quit();
  app = await startOvelo({ cwd: dir });
  const big = join(dir, 'big-2g.pdf');
  await sparseDocument(big, 2 ** 31);
  await app.exec(watchFirstCanvas);
  const start = await app.exec(openByPath, big);
  const canvas = await waitFor(() => app.exec(() => window.__firstCanvas), {
    timeout: 280_000,
    interval: 100,
    what: "the 2 GB document's first page",
  });
  console.log(`2 GB document, read_pdf to first page  ${(canvas - start).toFixed(0).padStart(6)} ms`);
} finally {
  await app.quit();
  await rm(dir, { recursive: true, force: true });
}
