// Times a followed document's reload in the real program, for each way of rewriting the file: from the writer's
// last byte to the host's file-changed notice in the page (the quiet period and the watcher), and from the notice
// to the new page 3 drawn with its new text, for documents of the given page counts.
// Usage: node bench/follow.mjs [PAGES ...]   (OVELO_BIN picks the binary; needs a display, see follow.sh)
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startOvelo, waitFor } from '../tests/e2e/harness.mjs';
import { version, watchFrames, writers } from '../tests/e2e/follow-writers.mjs';

const pageCounts = process.argv.slice(2).map(Number);
if (!pageCounts.length) pageCounts.push(5, 500);
const runs = 3;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-follow-'));
try {
  for (const pages of pageCounts) {
    const path = join(dir, 'report.pdf');
    await writeFile(path, version(0, pages));
    const app = await startOvelo({ args: [path], cwd: dir });
    try {
      await waitFor(() => app.exec((n) => document.getElementById('count').textContent === `/ ${n}`, pages), {
        timeout: 60_000,
        what: 'the document',
      });
      await app.exec(() => {
        const main = document.getElementById('main');
        const slot = document.querySelector('#pages > .page[data-n="3"]');
        main.scrollTop = slot.offsetTop + 0.4 * slot.offsetHeight - 12;
        window.benchNotices = [];
        window.hostBridge.listen('file-changed', () => window.benchNotices.push(Date.now()));
      });
      await new Promise((r) => setTimeout(r, 1000));
      let k = 0;
      for (const writer of writers) {
        const notice = [];
        const swap = [];
        for (let i = 0; i < runs; i++) {
          k++;
          await watchFrames(app, `Version ${k} of`);
          await app.exec(() => (window.benchNotices = []));
          await writer.write(path, version(k, pages));
          const written = Date.now();
          const shownAt = await waitFor(() => app.exec(() => window.e2eShownAt), { timeout: 60_000, interval: 10 });
          const notices = await app.exec(() => window.benchNotices);
          const last = notices[notices.length - 1];
          notice.push(last - written);
          swap.push(shownAt - last);
        }
        console.log(
          `${String(pages).padStart(4)} pages  ${writer.name.padEnd(52)}` +
            `  to notice ${String(median(notice)).padStart(4)} ms  notice to page ${String(median(swap)).padStart(4)} ms` +
            `  (median of ${runs})`,
        );
      }
    } finally {
      await app.quit();
    }
  }
} finally {
  await rm(dir, { recursive: true, force: true });
}
