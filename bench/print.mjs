// Times the print preparation in the real program, from the Print button to the page's print, for a
// 100-page and a 2,415-page generated report at the first view's zoom and at 50 %, and samples the
// resident memory of all of the program's processes together while it runs.
// Usage: node bench/print.mjs   (OVELO_BIN picks the binary; needs a display, see print.sh;
// PRINT_PAGES=100 and PRINT_ZOOM_OUTS=8 pick the documents and the zooms)
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { processesOfHome, startOvelo, waitFor } from '../tests/e2e/harness.mjs';
import { chooseFile, clickElement, waitForView } from '../tests/e2e/viewer-helpers.mjs';
import { reportDoc } from './report-doc.mjs';

// Resident memory of every process that carries the program's home, in MB.
async function residentMB(home) {
  let kb = 0;
  for (const pid of await processesOfHome(home)) {
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    kb += Number(status.match(/^VmRSS:\s*(\d+) kB/m)?.[1] ?? 0);
  }
  return kb / 1024;
}

// Under WebDriver the web view swallows print requests, so the page's own print function is watched.
function watchPrint() {
  window.__printedAt = 0;
  window.print = () => { window.__printedAt = performance.now(); };
}

async function timePrint(dir, name, pages, zoomOuts) {
  const app = await startOvelo({ cwd: dir });
  try {
    await chooseFile(app, join(dir, name));
    await waitForView(app, (s) => s.slots, pages, { timeout: 300_000 });
    for (let i = 0; i < zoomOuts; i++) await clickElement(app, '#zout');
    const zoom = await app.exec(() => document.getElementById('zl').textContent);
    await app.exec(watchPrint);
    let peak = await residentMB(app.home);
    const start = await app.exec(() => performance.now());
    await clickElement(app, '#print');
    const printedAt = await waitFor(async () => {
      peak = Math.max(peak, await residentMB(app.home));
      return app.exec(() => window.__printedAt);
    }, { timeout: 1_800_000, interval: 250, what: 'the print' });
    const sheets = await app.exec(() => {
      const img = document.querySelector('#pages .sheet');
      return img ? `${img.naturalWidth} × ${img.naturalHeight}` : 'the screen canvases';
    });
    console.log(`  ${name.padEnd(16)} at ${zoom.padStart(4)}  ready in ${((printedAt - start) / 1000).toFixed(1).padStart(6)} s` +
      `  all processes peak ${peak.toFixed(0).padStart(5)} MB resident  printed images ${sheets}`);
  } finally {
    await app.quit();
  }
}

const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-print-'));
try {
  const counts = (process.env.PRINT_PAGES || '100,2415').split(',').map(Number);
  for (const n of counts) await writeFile(join(dir, `report-${n}.pdf`), reportDoc(n));
  console.log('print preparation (real program, Print button to the page\'s print)');
  // Zoom-out clicks from the first view: 0 keeps it (147 %), 8 gives 50 %.
  const zooms = (process.env.PRINT_ZOOM_OUTS || '0,8').split(',').map(Number);
  for (const n of counts) for (const zoomOuts of zooms) await timePrint(dir, `report-${n}.pdf`, n, zoomOuts);
} finally {
  await rm(dir, { recursive: true, force: true });
}
