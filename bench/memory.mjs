// Memory of the real program beside evince on the same files: the proportional set size (PSS, from
// /proc/PID/smaps_rollup) of each viewer's whole process tree (for Ovelo the program and its web engine's
// network and web processes), 5 s after the document shows and 5 s after End is pressed; then, for Ovelo
// alone, the long document after 60 jumps to random pages at 150 % (the same pages every run). Each start
// gets the end-to-end suite's fresh home and private session bus. A document shows: for Ovelo once its first
// page is drawn, for evince once its window is named after the document. The last rows are each viewer
// without a document, and a table of each process's share.
// Usage: node bench/memory.mjs SHORT.pdf LONG.pdf   (needs a display and OVELO_BIN, see memory.sh)
// MEMORY_DETAIL=1 adds, for each Ovelo figure, the web process's PSS by kind of mapping (see smaps.mjs).
import { spawn } from 'node:child_process';
import { basename } from 'node:path';
import { findWindow, makeUserDirs, pressKeys, sleep, startOvelo, waitFor, windowName } from '../tests/e2e/harness.mjs';
import { clickElement, viewState, waitForDrawn } from '../tests/e2e/viewer-helpers.mjs';
import { pssByKind, pssOfTree } from './smaps.mjs';

const [shortPdf, longPdf] = process.argv.slice(2);
const SETTLE_MS = 5000;
const JUMPS = 60;
const DRAWN_MS = 120_000;
const detail = process.env.MEMORY_DETAIL === '1';

const mb = (kb) => (kb / 1024).toFixed(0);

// A small fixed generator, so every run jumps to the same pages.
function pagesToJumpTo(count, n) {
  let seed = 0x2545f491;
  const next = () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return (seed >>> 0) / 2 ** 32;
  };
  return Array.from({ length: n }, () => 1 + Math.floor(next() * count));
}

async function figure(pid, label, app) {
  const tree = await pssOfTree(pid);
  const row = { label, kb: tree.total, parts: tree.parts };
  if (detail && app) {
    const web = tree.parts.find((p) => p.name === 'WebKitWebProces');
    if (web) row.kinds = await pssByKind(web.pid);
    row.page = await app.exec(() => {
      const canvases = [...document.querySelectorAll('#pages canvas')];
      return {
        canvases: canvases.length,
        canvasMB: Math.round(canvases.reduce((s, c) => s + c.width * c.height * 4, 0) / 2 ** 20),
        textSpans: document.querySelectorAll('#pages .tl > span').length,
      };
    });
  }
  return row;
}

async function evinceRun(file) {
  const user = await makeUserDirs();
  const env = { ...process.env, ...user.env, GSETTINGS_BACKEND: 'memory' };
  const child = spawn('evince', file ? [file] : [], { env, stdio: 'ignore', detached: true });
  const rows = [];
  try {
    const id = await findWindow({ pid: child.pid, name: '.' });
    if (file) {
      // Its window takes the document's title (or file name) once the document is open.
      await waitFor(async () => !/^(evince|document viewer|loading)/i.test(await windowName(id)), {
        timeout: DRAWN_MS,
        what: 'evince to show the document',
      });
    }
    await sleep(SETTLE_MS);
    rows.push(await figure(child.pid, file ? 'at rest' : 'no document'));
    if (file) {
      await pressKeys(id, 'End');
      await sleep(SETTLE_MS);
      rows.push(await figure(child.pid, 'after End'));
    }
  } finally {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      /* gone */
    }
    await user.remove();
  }
  return rows;
}

async function zoomTo(app, label) {
  for (let i = 0; i < 20; i++) {
    const { zl } = await viewState(app);
    if (zl === label) return;
    await clickElement(app, parseInt(zl, 10) < parseInt(label, 10) ? '#zin' : '#zout');
    await sleep(300);
  }
  throw new Error(`the zoom did not reach ${label}`);
}

async function oveloRun(file, { jumps } = {}) {
  const app = await startOvelo({ args: file ? [file] : [] });
  const rows = [];
  try {
    if (!file) {
      await sleep(SETTLE_MS);
      rows.push(await figure(app.pid, 'no document', app));
      return rows;
    }
    await waitForDrawn(app, 1, { timeout: DRAWN_MS });
    await sleep(SETTLE_MS);
    rows.push(await figure(app.pid, 'at rest', app));
    if (!jumps) {
      await pressKeys(await app.windowId(), 'End');
      await sleep(SETTLE_MS);
      rows.push(await figure(app.pid, 'after End', app));
      return rows;
    }
    await zoomTo(app, '150%');
    const count = Number((await viewState(app)).count.replace(/\D/g, ''));
    for (const n of pagesToJumpTo(count, JUMPS)) {
      await app.exec((n) => {
        const pg = document.getElementById('pg');
        pg.value = n;
        pg.dispatchEvent(new Event('change'));
      }, n);
      await waitForDrawn(app, n, { timeout: DRAWN_MS });
    }
    await sleep(SETTLE_MS);
    rows.push(await figure(app.pid, `${JUMPS} jumps at 150 %`, app));
    return rows;
  } finally {
    await app.quit();
  }
}

function printDetail(row) {
  if (!row.kinds) return;
  const kinds = Object.entries(row.kinds)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 8)
    .map(([k, v]) => `${k} ${mb(v)}`)
    .join(', ');
  console.log(`    web process by mapping (MB): ${kinds}`);
  console.log(
    `    page: ${row.page.canvases} canvases, ${row.page.canvasMB} MB of pixels, ${row.page.textSpans} text spans`,
  );
}

const table = [];
for (const file of [shortPdf, longPdf]) {
  const name = `${basename(file)}`;
  const evince = await evinceRun(file);
  const ovelo = await oveloRun(file);
  evince.forEach((e, i) => table.push({ what: `${name}, ${e.label}`, ovelo: ovelo[i], evince: e }));
}
const jumps = await oveloRun(longPdf, { jumps: true });
const emptyEvince = await evinceRun(null);
const emptyOvelo = await oveloRun(null);

const parts = (row) => row.parts.map((p) => `${p.name} ${mb(p.kb)} (own ${mb(p.own)})`).join(', ');
console.log('| document | Ovelo | evince | ratio |');
console.log('|---|---|---|---|');
for (const { what, ovelo, evince } of table) {
  console.log(`| ${what} | ${mb(ovelo.kb)} MB | ${mb(evince.kb)} MB | ${(ovelo.kb / evince.kb).toFixed(2)}× |`);
}
console.log(`| ${basename(longPdf)}, ${jumps[1].label} | ${mb(jumps[1].kb)} MB | | |`);
console.log(
  `| no document | ${mb(emptyOvelo[0].kb)} MB | ${mb(emptyEvince[0].kb)} MB | ${(emptyOvelo[0].kb / emptyEvince[0].kb).toFixed(2)}× |`,
);
// The shared part of a PSS moves with what else runs: a library's pages are split among all that map them.
console.log('\nPSS by process, and in brackets its private memory (MB):');
for (const { what, ovelo, evince } of table) {
  console.log(`  ${what}: Ovelo ${parts(ovelo)}; evince ${parts(evince)}`);
  printDetail(ovelo);
}
for (const [what, row] of [
  [`${basename(longPdf)}, ${jumps[1].label}`, jumps[1]],
  ['no document', emptyOvelo[0]],
]) {
  console.log(`  ${what}: Ovelo ${parts(row)}`);
  printDetail(row);
}
