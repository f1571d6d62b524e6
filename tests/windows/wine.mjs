// Runs the Windows build's programs under Wine on the X display xvfb-run provides. The tests share one Wine
// prefix of their own in the build folder (apart from the unit tests' one), with one wineserver for a file's
// tests: wineServer() starts it before them and stops it after.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { run, sleep } from '../e2e/harness.mjs';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const buildDir = resolve(repoRoot, process.env.OVELO_WINDOWS_BUILD || 'build-windows');
const prefix = join(buildDir, 'wine-gui');
// A prefix of its own for tests that change the registry, named after them.
export const scratchPrefix = (name) => join(buildDir, `wine-${name}`);
const wineRun = join(repoRoot, 'cmake', 'wine-run');
const wineServerScript = join(repoRoot, 'cmake', 'wine-server');

// Starts the prefix's wineserver (creating the prefix on the first run) before the file's tests, stops it after.
export function wineServer(winePrefix = prefix) {
  before(() => run(wineServerScript, ['start', winePrefix], { timeout: 180_000 }));
  after(() => run(wineServerScript, ['stop', winePrefix], { timeout: 60_000 }));
}

// Runs a program under Wine in winePrefix to its end (a registry change, for example).
export const runWine = (winePrefix, program, args) => run(wineRun, [winePrefix, program, ...args], { timeout: 60_000 });

// The Windows form of a local path, as Wine maps the root folder to drive Z:.
export const windowsPath = (path) => 'Z:' + resolve(path).replace(/\//g, '\\');

// A temporary folder removed when the test ends.
export async function tempFolder(t, prefixName = 'ovelo-win-') {
  const dir = await mkdtemp(join(tmpdir(), prefixName));
  t.after(() => rm(dir, { recursive: true, force: true }));
  return dir;
}

/**
 * Starts a Windows program under Wine. Returns {pid, stdout(), stderr(), waitExit(timeout) -> {code, signal},
 * kill()}; the program is killed when it has not ended by then, and after the test in any case.
 */
export function startWine(t, program, args = [], { cwd, env, winePrefix = prefix } = {}) {
  const child = spawn(wineRun, [winePrefix, program, ...args], {
    cwd,
    env: env ? { ...process.env, ...env } : undefined,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  const output = { stdout: '', stderr: '' };
  child.stdout.setEncoding('utf8').on('data', (d) => {
    output.stdout += d;
  });
  child.stderr.setEncoding('utf8').on('data', (d) => {
    output.stderr += d;
  });
  const exit = new Promise((res) => child.once('exit', (code, signal) => res({ code, signal })));
  const kill = () => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
    return exit;
  };
  t.after(kill);
  return {
    pid: child.pid,
    stdout: () => output.stdout,
    stderr: () => output.stderr,
    waitExit: async (timeout = 30_000) => {
      // A timer of its own, cleared at once: a pending one would hold the test file's process open.
      let timer;
      const late = new Promise((res) => {
        timer = setTimeout(() => res(null), timeout);
      });
      const ended = await Promise.race([exit, late]);
      clearTimeout(timer);
      if (ended) return ended;
      await kill();
      throw new Error(`${program} did not end within ${timeout} ms; stderr: ${output.stderr.slice(-2000)}`);
    },
    kill,
  };
}
