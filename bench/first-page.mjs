// Exec to the first page's text on screen, as a user sees it, for Ovelo and for evince on the same files.
// The screen is grabbed over and over (xwd) from the exec on; once it has stayed still for a while with a
// page of text on it, the last grab shows the page at rest. The page is the widest block of white columns on
// screen and its text the dark pixels inside it; a run's figure is the first grab whose page holds most of the
// text the last one holds. Each grab is dated when it ends, so a figure may be late by up to one grab (printed
// below).
// Usage: node bench/first-page.mjs PDF... RUNS   (needs a display, see first-page.sh)
// FIRST_PAGE_GRABS=DIR keeps each run's first grab with the text and its resting grab there, as PGM pictures.
import { spawn } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { basename, join } from 'node:path';
import { makeUserDirs } from '../tests/e2e/harness.mjs';
import { median } from './stats.mjs';

const args = process.argv.slice(2);
const runs = Number(args.pop());
const files = args;
const STILL_MS = 2500; // the screen at rest: no change for this long
const LIMIT_MS = 30_000;
const WHITE = 245;
const DARK = 128;
const TEXT_SHARE = 0.8; // of the resting page's dark pixels

const now = () => Number(process.hrtime.bigint()) / 1e6;

// One grab of the whole screen as grey levels (the green channel of a TrueColor XWD dump).
function grab() {
  return new Promise((resolve, reject) => {
    const xwd = spawn('xwd', ['-root', '-silent'], { stdio: ['ignore', 'pipe', 'ignore'] });
    const parts = [];
    xwd.stdout.on('data', (d) => parts.push(d));
    xwd.on('error', reject);
    xwd.on('close', (code) => {
      if (code !== 0) return reject(new Error(`xwd exited with ${code}`));
      const b = Buffer.concat(parts);
      const field = (i) => b.readUInt32BE(i * 4);
      const [headerSize, width, height, bpp, stride, ncolors] = [
        field(0),
        field(4),
        field(5),
        field(11),
        field(12),
        field(19),
      ];
      if (bpp !== 24 && bpp !== 32) return reject(new Error(`xwd gave ${bpp} bits per pixel`));
      const step = bpp / 8;
      const green = field(15) === 0xff00 ? 1 : step - 2;
      const data = headerSize + ncolors * 12;
      const grey = new Uint8Array(width * height);
      for (let y = 0; y < height; y++) {
        const row = data + y * stride + green;
        for (let x = 0; x < width; x++) grey[y * width + x] = b[row + x * step];
      }
      resolve({ width, height, grey });
    });
  });
}

// The longest run of indexes i in [0, n) for which ok(i) holds: [first, last], or null.
function longestRun(n, ok) {
  let best = null;
  let start = -1;
  for (let i = 0; i <= n; i++) {
    if (i < n && ok(i)) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      if (!best || i - 1 - start > best[1] - best[0]) best = [start, i - 1];
      start = -1;
    }
  }
  return best;
}

// The dark pixels inside the page on screen: the widest run of columns that are white for a quarter of the
// screen's height, cut to the rows that are mostly white across it.
function pageText({ width, height, grey }) {
  const colWhite = new Uint32Array(width);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) if (grey[y * width + x] >= WHITE) colWhite[x]++;
  const cols = longestRun(width, (x) => colWhite[x] >= height / 4);
  if (!cols || cols[1] - cols[0] < 200) return 0;
  const rowWhite = (y) => {
    let n = 0;
    for (let x = cols[0]; x <= cols[1]; x++) if (grey[y * width + x] >= WHITE) n++;
    return n;
  };
  const rows = longestRun(height, (y) => rowWhite(y) >= (cols[1] - cols[0]) / 2);
  if (!rows) return 0;
  let dark = 0;
  for (let y = rows[0]; y <= rows[1]; y++)
    for (let x = cols[0]; x <= cols[1]; x++) if (grey[y * width + x] < DARK) dark++;
  return dark;
}

const keepGrab = (path, { width, height, grey }) =>
  writeFile(path, Buffer.concat([Buffer.from(`P5 ${width} ${height} 255\n`), grey]));

const same = (a, b) => a.grey.length === b.grey.length && Buffer.compare(a.grey, b.grey) === 0;

function command(viewer, file) {
  if (viewer === 'ovelo') return [process.env.OVELO_BIN, [file]];
  return ['evince', [file]];
}

// Each start gets the end-to-end suite's fresh home and private session bus (started before the clock).
async function once(viewer, file) {
  const user = await makeUserDirs();
  const env = { ...process.env, ...user.env, GSETTINGS_BACKEND: 'memory' };
  delete env.WEBKIT_INSPECTOR_SERVER;
  const frames = [];
  let gaps = 0;
  const start = now();
  const [bin, argv] = command(viewer, file);
  const child = spawn(bin, argv, { env, stdio: 'ignore', detached: true });
  try {
    let changed = start;
    for (;;) {
      const before = now();
      const frame = await grab();
      const t = now();
      gaps = Math.max(gaps, t - before);
      if (!frames.length || !same(frames[frames.length - 1], frame)) {
        frames.push({ ...frame, t: t - start });
        changed = t;
      }
      // A blank page may stay a while before its drawing arrives: at rest means with text.
      if (frames.length > 1 && t - changed > STILL_MS && pageText(frames[frames.length - 1]) > 0) break;
      if (t - start > LIMIT_MS) throw new Error(`${viewer}: no page of text at rest on screen for ${basename(file)}`);
    }
  } finally {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      /* gone */
    }
    await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once('exit', r)));
    await user.remove();
  }
  const rest = pageText(frames[frames.length - 1]);
  const first = frames.find((f) => pageText(f) >= TEXT_SHARE * rest);
  if (process.env.FIRST_PAGE_GRABS) {
    const name = `${viewer}-${basename(file, '.pdf')}-${Math.round(first.t)}`;
    await keepGrab(join(process.env.FIRST_PAGE_GRABS, `${name}-first.pgm`), first);
    await keepGrab(join(process.env.FIRST_PAGE_GRABS, `${name}-rest.pgm`), frames[frames.length - 1]);
  }
  return { ms: first.t, grab: gaps };
}

const results = new Map();
for (let i = 0; i < runs; i++) {
  for (const file of files) {
    for (const viewer of ['evince', 'ovelo']) {
      const key = `${viewer} ${basename(file)}`;
      if (!results.has(key)) results.set(key, []);
      results.get(key).push(await once(viewer, file));
    }
  }
}
for (const file of files) {
  const of = (viewer) => results.get(`${viewer} ${basename(file)}`);
  const med = (viewer) => median(of(viewer).map((r) => r.ms));
  for (const viewer of ['evince', 'ovelo']) {
    const r = of(viewer);
    console.log(
      `${viewer.padEnd(6)} ${basename(file).padEnd(16)} first page text ${med(viewer).toFixed(0).padStart(5)} ms` +
        `   runs ${r.map((x) => x.ms.toFixed(0)).join(' ')}   longest grab ${Math.max(...r.map((x) => x.grab)).toFixed(0)} ms`,
    );
  }
  console.log(`ovelo / evince, ${basename(file)}: ${(med('ovelo') / med('evince')).toFixed(2)}   (median of ${runs})`);
}
