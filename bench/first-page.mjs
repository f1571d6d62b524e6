// Exec to the first page's text on screen, as a user sees it, for Ovelo and for evince on the same files.
// bench_screen_poll watches the screen from before the exec on: it copies the screen every few milliseconds and
// prints each change with the text inside the page on it (see bench/screen_poll.cpp). Once the screen has stayed
// still for a while with a page of text on it, the page is at rest; a run's figure is the first change whose page
// holds most of the text the resting page holds.
// Usage: node bench/first-page.mjs PDF... RUNS   (needs a display and SCREEN_POLL, see first-page.sh)
// FIRST_PAGE_GRABS=DIR keeps each run's first screen with the text and its resting screen there, as PGM pictures.
import { spawn } from 'node:child_process';
import { copyFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { createInterface } from 'node:readline';
import { makeUserDirs } from '../tests/e2e/harness.mjs';
import { median } from './stats.mjs';

const args = process.argv.slice(2);
const runs = Number(args.pop());
const files = args;
const STILL_MS = 2500; // the screen at rest: no change for this long
const LIMIT_MS = 30_000;
const TEXT_SHARE = 0.8; // of the resting page's dark pixels

const now = () => Number(process.hrtime.bigint()) / 1e6;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the screen watch; resolves once it has reported the screen as it is, with its list of changes
// ({ ns and t: the monotonic clock in ns and in ms, text }) growing as the screen changes.
function watchScreen(keep) {
  const watch = spawn(process.env.SCREEN_POLL, keep ? [keep] : [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const changes = [];
  return new Promise((resolve, reject) => {
    watch.on('error', reject);
    watch.on('exit', (code) => reject(new Error(`the screen watch exited with ${code}`)));
    createInterface({ input: watch.stdout }).on('line', (line) => {
      const [ns, text] = line.split(' ');
      changes.push({ ns, t: Number(ns) / 1e6, text: Number(text) });
      if (changes.length === 1) resolve({ watch, changes });
    });
  });
}

async function stopWatch(watch) {
  watch.removeAllListeners('exit');
  const closed = new Promise((r) => (watch.exitCode !== null ? r() : watch.once('close', r)));
  watch.stdin.end();
  await closed;
}

function command(viewer, file) {
  if (viewer === 'ovelo') return [process.env.OVELO_BIN, [file]];
  return ['evince', [file]];
}

// Each start gets the end-to-end suite's fresh home and private session bus (started before the clock).
async function once(viewer, file) {
  const user = await makeUserDirs();
  const env = { ...process.env, ...user.env, GSETTINGS_BACKEND: 'memory' };
  delete env.WEBKIT_INSPECTOR_SERVER;
  const keep = process.env.FIRST_PAGE_GRABS ? await mkdtemp(join(tmpdir(), 'first-page-')) : null;
  const { watch, changes } = await watchScreen(keep);
  const start = now();
  const [bin, argv] = command(viewer, file);
  const child = spawn(bin, argv, { env, stdio: 'ignore', detached: true });
  let seen; // the changes up to the page at rest, before the viewer goes
  try {
    for (;;) {
      await sleep(50);
      const last = changes[changes.length - 1];
      // A blank page may stay a while before its drawing arrives: at rest means with text.
      if (last.t > start && now() - last.t > STILL_MS && last.text > 0) {
        seen = changes.filter((c) => c.t > start);
        break;
      }
      if (now() - start > LIMIT_MS)
        throw new Error(`${viewer}: no page of text at rest on screen for ${basename(file)}`);
    }
  } finally {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      /* gone */
    }
    await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once('exit', r)));
    await stopWatch(watch);
    await user.remove();
  }
  const rest = seen[seen.length - 1];
  const first = seen.find((c) => c.text >= TEXT_SHARE * rest.text);
  if (keep) {
    const name = `${viewer}-${basename(file, '.pdf')}-${Math.round(first.t - start)}`;
    const picture = (c) => join(keep, `${c.ns}.pgm`);
    await copyFile(picture(first), join(process.env.FIRST_PAGE_GRABS, `${name}-first.pgm`));
    await copyFile(picture(rest), join(process.env.FIRST_PAGE_GRABS, `${name}-rest.pgm`));
    await rm(keep, { recursive: true });
  }
  return { ms: first.t - start };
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
        `   runs ${r.map((x) => x.ms.toFixed(0)).join(' ')}`,
    );
  }
  console.log(`ovelo / evince, ${basename(file)}: ${(med('ovelo') / med('evince')).toFixed(2)}   (median of ${runs})`);
}
