// Times the print preparation in the real program, from the Print button to the page's print, for a
// 100-page and a 2,415-page generated report at the first view's zoom and at 50 %, and samples the
// resident memory of all of the program's processes together while it runs.
// Usage: node bench/print.mjs   (OVELO_BIN picks the binary; needs a display, see print.sh;
// PRINT_PAGES=100 and PRINT_ZOOM_OUTS=8 pick the documents and the zooms; a run whose processes pass
// PRINT_STOP_MB together, 3000 unless set, is stopped there and says how far it came)
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { processesOfHome, startOvelo, waitFor } from '../tests/e2e/harness.mjs';
import { chooseFile, clickElement, waitForView } from '../tests/e2e/viewer-helpers.mjs';
import { reportDoc } from './report-doc.mjs';

const STOP_MB = Number(process.env.PRINT_STOP_MB || 3000);

// Resident memory of every process that carries the program's home, in MB: the total and each process's
// by its name.
async function residentMB(home) {
  const each = {};
  let total = 0;
  for (const pid of await processesOfHome(home)) {
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    const mb = Number(status.match(/^VmRSS:\s*(\d+) kB/m)?.[1] ?? 0) / 1024;
    const name = status.match(/^Name:\s*(.+)$/m)?.[1] ?? String(pid);
    each[name] = (each[name] ?? 0) + mb;
    total += mb;
  }
  return { total, each };
}

const byProcess = (each) =>
  Object.entries(each)
    .filter(([, mb]) => mb >= 10)
    .sort((a, b) => b[1] - a[1])
    .map(([name, mb]) => `${name} ${mb.toFixed(0)}`)
    .join(', ');

// Under WebDriver the web view swallows print requests, so the page's own print function is watched.
function watchPrint() {
  window.__printedAt = 0;
  window.print = () => {
    window.__printedAt = performance.now();
  };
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
    const atStart = peak.total;
    const start = await app.exec(() => performance.now());
    await clickElement(app, '#print');
    let stopped = false;
    const printedAt = await waitFor(
      async () => {
        const now = await residentMB(app.home);
        if (now.total > peak.total) peak = now;
        stopped = peak.total > STOP_MB;
        return stopped ? app.exec(() => performance.now()) : app.exec(() => window.__printedAt);
      },
      { timeout: 1_800_000, interval: 250, what: 'the print' },
    );
    const sheets = await app.exec(() => {
      const img = document.querySelector('#pages .sheet');
      return img ? `${img.naturalWidth} × ${img.naturalHeight}` : 'the screen canvases';
    });
    const seconds = ((printedAt - start) / 1000).toFixed(1).padStart(6);
    const outcome = stopped
      ? `STOPPED past ${STOP_MB} MB after ${seconds} s with ${await app.exec(() => document.querySelectorAll('#pages .sheet').length)} print pictures made`
      : `ready in ${seconds} s`;
    console.log(
      `  ${name.padEnd(16)} at ${zoom.padStart(4)}  ${outcome}  all processes peak ${peak.total.toFixed(0).padStart(5)} MB resident` +
        ` (${byProcess(peak.each)}; ${atStart.toFixed(0)} when Print was clicked)  printed images ${sheets}`,
    );
  } finally {
    await app.quit();
  }
}

const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-print-'));
try {
  const counts = (process.env.PRINT_PAGES || '100,2415').split(',').map(Number);
  for (const n of counts) await writeFile(join(dir, `report-${n}.pdf`), reportDoc(n));
  console.log("print preparation (real program, Print button to the page's print)");
  // Zoom-out clicks from the first view: 0 keeps it (147 %), 8 gives 50 %.
  const zooms = (process.env.PRINT_ZOOM_OUTS || '0,8').split(',').map(Number);
  for (const n of counts) for (const zoomOuts of zooms) await timePrint(dir, `report-${n}.pdf`, n, zoomOuts);
} finally {
  await rm(dir, { recursive: true, force: true });
}
