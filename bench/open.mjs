// Times opening documents in the real program: from the start of the load (the file input's change) to
// the first page's canvas, and the part spent measuring every page; then the web process's memory while
// scrolling through a 1,000-page document at 150 %.
// Usage: node bench/open.mjs   (OVELO_BIN picks the binary; needs a display, see open.sh)
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startOvelo, waitFor } from '../tests/e2e/harness.mjs';
import { chooseFile, clickElement, waitForView } from '../tests/e2e/viewer-helpers.mjs';
import { watchFirstCanvas } from './first-canvas.mjs';
import { reportDoc } from './report-doc.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
// Hooks the PDF library the page calls (a global it looks up at each call) to note when the document has
// opened and when each page has been measured.
function installProbe() {
  const real = window.__realPdfjs ?? (window.__realPdfjs = window.pdfjsLib);
  const probe = { start: 0, opened: 0, measured: 0 };
  window.__probe = probe;
  window.pdfjsLib = {
    ...real,
    getDocument(src) {
      const task = real.getDocument(src);
      const promise = task.promise.then((doc) => {
        probe.opened = performance.now();
        const getPage = doc.getPage.bind(doc);
        doc.getPage = async (i) => {
          const page = await getPage(i);
          if (i === doc.numPages) probe.measured = performance.now();
          return page;
        };
        return doc;
      });
      return { promise, destroy: () => task.destroy() };
    },
  };
  document.getElementById('fi').addEventListener(
    'change',
    () => {
      probe.start = performance.now();
    },
    { capture: true, once: true },
  );
}

async function timeOpen(app, path, pages) {
  await app.exec(installProbe);
  await app.exec(watchFirstCanvas);
  await chooseFile(app, path);
  await waitForView(app, (s) => s.slots, pages, { timeout: 120_000 });
  const seen = () => (window.__firstCanvas ? { ...window.__probe, canvas: window.__firstCanvas } : null);
  const p = await waitFor(() => app.exec(seen), { timeout: 60_000, what: 'the first canvas' });
  return { total: p.canvas - p.start, measuring: p.measured - p.opened };
}

// The web process that belongs to the program: a child (or grandchild) of it.
async function webProcessOf(pid) {
  const all = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const status = await readFile(`/proc/${entry}/status`, 'utf8').catch(() => '');
    const field = (k) => status.match(new RegExp(`^${k}:\\s*(.*)$`, 'm'))?.[1];
    all.push({ pid: Number(entry), ppid: Number(field('PPid')), name: field('Name') });
  }
  const family = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) if (family.has(p.ppid) && !family.has(p.pid)) (family.add(p.pid), (grew = true));
  }
  const web = all.find((p) => family.has(p.pid) && p.name.startsWith('WebKitWebProces'));
  if (!web) throw new Error(`no web process under ${pid}`);
  return web.pid;
}

async function memory(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const kb = (k) => Number(status.match(new RegExp(`^${k}:\\s*(\\d+) kB`, 'm'))[1]);
  return { rss: kb('VmRSS') / 1024, peak: kb('VmHWM') / 1024 };
}

const canvasMB = (app) =>
  app.exec(
    () => [...document.querySelectorAll('#pages canvas')].reduce((sum, c) => sum + c.width * c.height * 4, 0) / 2 ** 20,
  );

const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-open-'));
let app;
try {
  execFileSync(process.execPath, [join(root, 'tests', 'fixtures', 'make.js'), dir, '--big'], { stdio: 'ignore' });
  await writeFile(join(dir, 'report-600.pdf'), reportDoc(600));
  app = await startOvelo({ cwd: dir });

  const docs = [];
  for (const n of [100, 1000, 5000]) for (const tree of ['flat', 'balanced']) docs.push([`long-${n}-${tree}.pdf`, n]);
  docs.push(['report-600.pdf', 600]);
  console.log('open to first canvas (real program, file input, median of 3)');
  for (const [name, pages] of docs) {
    const runs = [];
    for (let i = 0; i < 3; i++) runs.push(await timeOpen(app, join(dir, name), pages));
    runs.sort((a, b) => a.total - b.total);
    const { total, measuring } = runs[1];
    console.log(
      `  ${name.padEnd(24)} ${String(pages).padStart(5)} pages  first canvas ${total.toFixed(0).padStart(6)} ms` +
        `  measuring ${measuring.toFixed(0).padStart(6)} ms  (${(measuring / pages).toFixed(3)} ms a page)`,
    );
  }

  // Scroll through 1,000 pages at 150 %, a page at a time, letting each page in view be drawn; in a
  // fresh program, so the figures hold this document alone.
  await app.quit();
  app = await startOvelo({ cwd: dir });
  await timeOpen(app, join(dir, 'long-1000-flat.pdf'), 1000);
  await clickElement(app, '#zin');
  await waitForView(app, (s) => s.zl, '150%');
  const web = await webProcessOf(app.pid);
  const before = await memory(web);
  let maxCanvas = 0;
  for (let n = 1; n <= 1000; n++) {
    await app.exec((n) => {
      const slot = document.querySelector(`#pages > .page[data-n="${n}"]`);
      document.getElementById('main').scrollTop = slot.offsetTop - 12;
    }, n);
    await waitFor(() => app.exec((n) => !!document.querySelector(`#pages > .page[data-n="${n}"] > canvas`), n), {
      timeout: 20_000,
      interval: 10,
      what: `page ${n} drawn`,
    });
    if (n % 50 === 0) maxCanvas = Math.max(maxCanvas, await canvasMB(app));
  }
  const afterScroll = await memory(web);
  console.log('web process after scrolling through long-1000-flat.pdf at 150 %');
  console.log(
    `  RSS before ${before.rss.toFixed(0)} MB, after ${afterScroll.rss.toFixed(0)} MB, peak ${afterScroll.peak.toFixed(0)} MB`,
  );
  console.log(
    `  canvas pixels held: at most ${maxCanvas.toFixed(0)} MB seen, now ${(await canvasMB(app)).toFixed(0)} MB` +
      ` (budget 256 MB)`,
  );
} finally {
  await app?.quit();
  await rm(dir, { recursive: true, force: true });
}
