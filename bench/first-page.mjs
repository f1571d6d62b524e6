// Exec to the first page's text on screen, as a user sees it, for Ovelo and for evince on the same files.
// bench_screen_poll watches the screen from before the exec on: it copies the screen every few milliseconds and
// prints each change with the text inside the page on it (see bench/screen_poll.cpp). Once the screen has stayed
// still for a while with a page of text on it, the page is at rest; a run's figure is the first change whose page
// holds most of the text the resting page holds.
// With --tones, it is Ovelo alone, in Paper and in Dark: each start finds the page colour already chosen in its
// profile's storage, as a reader's next start does, so nothing is clicked while the clock runs; the Dark runs
// watch for light text on the dark grey paper (bench_screen_poll --dark). page-colours.sh runs it so.
// Usage: node bench/first-page.mjs [--tones] PDF... RUNS   (needs a display and SCREEN_POLL, see first-page.sh)
// FIRST_PAGE_GRABS=DIR keeps each run's first screen with the text and its resting screen there, as PGM pictures.
import { spawn } from 'node:child_process';
import { copyFile, cp, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { createInterface } from 'node:readline';
import { makeUserDirs, startOvelo } from '../tests/e2e/harness.mjs';
import { median } from './stats.mjs';

const args = process.argv.slice(2);
const tones = args[0] === '--tones';
const runs = Number(args.at(-1));
const files = args.slice(tones ? 1 : 0, -1);
// Each viewer: how it is started, and the page colour its page shows.
const VIEWERS = tones ? { 'ovelo paper': 'paper', 'ovelo dark': 'dark' } : { evince: 'paper', ovelo: 'paper' };
const STILL_MS = 2500; // the screen at rest: no change for this long
const LIMIT_MS = 30_000;
const TEXT_SHARE = 0.8; // of the resting page's dark pixels

const now = () => Number(process.hrtime.bigint()) / 1e6;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the screen watch; resolves once it has reported the screen as it is, with its list of changes
// ({ ns and t: the monotonic clock in ns and in ms, text }) growing as the screen changes.
function watchScreen(keep, tone) {
  const argv = [...(tone === 'dark' ? ['--dark'] : []), ...(keep ? [keep] : [])];
  const watch = spawn(process.env.SCREEN_POLL, argv, { stdio: ['pipe', 'pipe', 'inherit'] });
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
  if (viewer.startsWith('ovelo')) return [process.env.OVELO_BIN, [file]];
  return ['evince', [file]];
}

// A web view profile whose storage holds the page colour tone, made by a start of the program that stores it
// and checked by a second start that reads it back. The web view writes its storage out on a timer of its own, so
// the first start waits a little before it goes.
async function profileWithTone(tone) {
  const data = await mkdtemp(join(tmpdir(), `first-page-${tone}-`));
  const env = { XDG_DATA_HOME: data };
  let app = await startOvelo({ env });
  try {
    await app.exec((t) => localStorage.setItem('ovelo.pageColour', t), tone);
    await sleep(2000);
  } finally {
    await app.quit();
  }
  app = await startOvelo({ env });
  try {
    const stored = await app.exec(() => localStorage.getItem('ovelo.pageColour'));
    if (stored !== tone) throw new Error(`the profile holds page colour ${stored}, not ${tone}`);
  } finally {
    await app.quit();
  }
  return data;
}
const profiles = tones
  ? Object.fromEntries(await Promise.all(Object.keys(VIEWERS).map(async (v) => [v, await profileWithTone(VIEWERS[v])])))
  : {};

// Each start gets the end-to-end suite's fresh home and private session bus (started before the clock), with a
// copy of its viewer's profile when it has one.
async function once(viewer, file) {
  const user = await makeUserDirs();
  if (profiles[viewer]) await cp(profiles[viewer], user.env.XDG_DATA_HOME, { recursive: true });
  const env = { ...process.env, ...user.env, GSETTINGS_BACKEND: 'memory' };
  delete env.WEBKIT_INSPECTOR_SERVER;
  const keep = process.env.FIRST_PAGE_GRABS ? await mkdtemp(join(tmpdir(), 'first-page-')) : null;
  const { watch, changes } = await watchScreen(keep, VIEWERS[viewer]);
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
    const name = `${viewer.replace(' ', '-')}-${basename(file, '.pdf')}-${Math.round(first.t - start)}`;
    const picture = (c) => join(keep, `${c.ns}.pgm`);
    await copyFile(picture(first), join(process.env.FIRST_PAGE_GRABS, `${name}-first.pgm`));
    await copyFile(picture(rest), join(process.env.FIRST_PAGE_GRABS, `${name}-rest.pgm`));
    await rm(keep, { recursive: true });
  }
  return { ms: first.t - start };
}

const results = new Map();
try {
  for (let i = 0; i < runs; i++) {
    for (const file of files) {
      for (const viewer of Object.keys(VIEWERS)) {
        const key = `${viewer} ${basename(file)}`;
        if (!results.has(key)) results.set(key, []);
        results.get(key).push(await once(viewer, file));
      }
    }
  }
} finally {
  await Promise.all(Object.values(profiles).map((p) => rm(p, { recursive: true, force: true })));
}
const [base, other] = Object.keys(VIEWERS).reverse(); // the ratio is Ovelo to evince, or Dark to Paper
for (const file of files) {
  const of = (viewer) => results.get(`${viewer} ${basename(file)}`);
  const med = (viewer) => median(of(viewer).map((r) => r.ms));
  for (const viewer of Object.keys(VIEWERS)) {
    const r = of(viewer);
    console.log(
      `${viewer.padEnd(11)} ${basename(file).padEnd(16)} first page text ${med(viewer).toFixed(0).padStart(5)} ms` +
        `   runs ${r.map((x) => x.ms.toFixed(0)).join(' ')}`,
    );
  }
  console.log(`${base} / ${other}, ${basename(file)}: ${(med(base) / med(other)).toFixed(2)}   (median of ${runs})`);
}
