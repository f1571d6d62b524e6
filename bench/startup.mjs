// Start-up of the real program beside a bare WebKitGTK program serving the same six page files from memory:
// exec -> window shown, and exec -> the page's scripts have run. Prints medians over the runs.
// Usage: node bench/startup.mjs OVELO_BIN BARE_BIN PAGE_DIR [RUNS]   (needs a display, see startup.sh)
//
// The real program is observed from outside: started with a FIFO as its PDF, the page's script asks for the
// pending list and then reads that path, and the read opens the FIFO (one command round trip after the first
// script). It runs from a copy without its web-process extension: with the extension, the bridge asks for the
// list and reads the file as soon as the page starts loading, and the FIFO would mark that instead. The bare
// program prints the time its page's scripts finished.
import { spawn } from 'node:child_process';
import { chmod, copyFile, mkdtemp, open, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeUserDirs, run } from '../tests/e2e/harness.mjs';
import { median } from './stats.mjs';

const [builtBin, bareBin, pageDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 7);
const now = () => process.hrtime.bigint();
const ms = (ns) => Number(ns) / 1e6;

async function windowShown(pid, deadline) {
  for (;;) {
    const out = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => '');
    if (out.trim()) return now();
    if (now() > deadline) throw new Error('no window');
  }
}

// Each start gets the end-to-end suite's fresh home and private session bus (started before the clock), so
// no run leaves a bus or its helpers behind and none shares a web view profile with another.
async function once(kind) {
  const user = await makeUserDirs();
  const env = { ...process.env, ...user.env };
  delete env.WEBKIT_INSPECTOR_SERVER;
  const fifo = join(user.home, 'first.pdf');
  if (kind === 'ovelo') await run('mkfifo', [fifo]);
  const start = now();
  const child = spawn(kind === 'ovelo' ? oveloBin : bareBin, [kind === 'ovelo' ? fifo : pageDir], {
    env,
    stdio: ['ignore', 'pipe', 'ignore'],
    detached: true,
  });
  const deadline = start + 30_000_000_000n;
  try {
    const script =
      kind === 'ovelo'
        ? open(fifo, 'w').then(async (f) => {
            const t = now();
            await f.close();
            return t;
          })
        : new Promise((resolve) => child.stdout.once('data', (d) => resolve(BigInt(String(d).trim()))));
    const shown = await windowShown(child.pid, deadline);
    return { shown: ms(shown - start), script: ms((await script) - start) };
  } finally {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      /* gone */
    }
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    await user.remove();
  }
}

const plainDir = await mkdtemp(join(tmpdir(), 'ovelo-startup-'));
const oveloBin = join(plainDir, 'ovelo');
await copyFile(builtBin, oveloBin);
await chmod(oveloBin, 0o755);
const results = { ovelo: [], bare: [] };
try {
  for (let i = 0; i < runs; i++) for (const kind of ['bare', 'ovelo']) results[kind].push(await once(kind));
} finally {
  await rm(plainDir, { recursive: true, force: true });
}
for (const kind of ['bare', 'ovelo']) {
  const r = results[kind];
  console.log(
    `${kind.padEnd(6)} window shown ${median(r.map((x) => x.shown))
      .toFixed(0)
      .padStart(5)} ms` +
      `   page scripts ran ${median(r.map((x) => x.script))
        .toFixed(0)
        .padStart(5)} ms   (median of ${runs})`,
  );
}
const ratio = median(results.ovelo.map((x) => x.script)) / median(results.bare.map((x) => x.script));
console.log(`ovelo / bare, page scripts: ${ratio.toFixed(2)} (ovelo's figure includes one command round trip)`);
