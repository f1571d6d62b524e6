// End-to-end harness: runs the real ovelo binary under WebKitWebDriver (or directly) on the X display
// that xvfb-run provides, and drives native windows with xdotool. Every start gets its own temporary
// HOME/XDG folders, and everything started here is stopped again in quit()/kill(), also after failures.
import { spawn, execFile } from 'node:child_process';
import { constants, openSync } from 'node:fs';
import { access, copyFile, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { afterEach } from 'node:test';
import { tmpdir } from 'node:os';
import { dirname, isAbsolute, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

// The binary under test: build/ovelo unless OVELO_BIN names another one.
export const oveloBin = resolve(repoRoot, process.env.OVELO_BIN || join('build', 'ovelo'));

const DRIVER_READY_MS = 15_000;
const SESSION_MS = 60_000;
const PAGE_READY_MS = 30_000;
const QUIT_MS = 10_000;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls check() until it returns a truthy value, which is returned; throws with what it waited for.
export async function waitFor(check, { timeout = 10_000, interval = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() > end) {
      const why = lastError ? ` (last error: ${lastError.message ?? lastError})` : '';
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${why}`);
    }
    await sleep(interval);
  }
}

function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
  });
}

// A private session bus for one start. Without one, GLib autolaunches a session bus for the display
// and GTK an accessibility bus, both as daemons of their own that outlive the program and the test.
// The bus runs in the start's own home, so the helpers it activates (the accessibility bus launcher,
// dconf) keep their sockets and files there too and are never shared with the next start; stop() ends
// them with the bus.
async function startSessionBus(userEnv) {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
    detached: true,
    env: { ...process.env, ...userEnv },
  });
  const gone = exited(bus);
  let text = '';
  bus.stdout.setEncoding('utf8');
  const address = await Promise.race([
    new Promise((res) =>
      bus.stdout.on('data', (d) => {
        text += d;
        if (text.includes('\n')) res(text.split('\n')[0].trim());
      }),
    ),
    gone.then(() => {
      throw new Error('dbus-daemon --session did not start');
    }),
    sleep(10_000).then(() => {
      throw new Error('dbus-daemon --session printed no address');
    }),
  ]).catch((e) => {
    killGroup(bus);
    throw e;
  });
  return {
    address,
    stop: async () => {
      killGroup(bus);
      await gone;
      await stopProcessesOfHome(userEnv.HOME);
    },
  };
}

// A fresh folder standing in for the user's home, so no run sees another's web view profile, and a
// session bus of its own. remove() stops the bus and deletes the folder.
export async function makeUserDirs() {
  const home = await mkdtemp(join(tmpdir(), 'ovelo-e2e-home-'));
  const folders = {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
  };
  let bus;
  try {
    bus = await startSessionBus(folders);
  } catch (e) {
    await rm(home, { recursive: true, force: true });
    throw e;
  }
  const env = { ...folders, DBUS_SESSION_BUS_ADDRESS: bus.address, NO_AT_BRIDGE: '1' };
  const remove = async () => {
    await bus.stop();
    await rm(home, { recursive: true, force: true });
  };
  return { home, env, remove };
}

// Keeps the last part of a child's output for error messages.
function tail(stream, limit = 64 * 1024) {
  const buf = { text: '' };
  stream?.setEncoding('utf8');
  stream?.on('data', (d) => {
    buf.text = (buf.text + d).slice(-limit);
  });
  return buf;
}

function exited(child) {
  return new Promise((res) => {
    if (child.exitCode !== null || child.signalCode !== null) res({ code: child.exitCode, signal: child.signalCode });
    else child.once('exit', (code, signal) => res({ code, signal }));
  });
}

// The ids of every process now running.
export async function processIds() {
  return (await readdir('/proc')).filter((name) => /^\d+$/.test(name)).map(Number);
}

// What still runs with this home in its environment. The home is a fresh temporary folder, so only the
// program started with it and what it or its session bus started carry it.
export async function processesOfHome(home) {
  const marker = `\0HOME=${home}\0`;
  const found = [];
  for (const pid of await processIds()) {
    const environ = await readFile(`/proc/${pid}/environ`, 'latin1').catch(() => '');
    if (`\0${environ}`.includes(marker)) found.push(pid);
  }
  return found;
}

// The helpers a session bus activates run in sessions of their own, out of reach of killGroup().
async function stopProcessesOfHome(home) {
  for (const pid of await processesOfHome(home)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

// Kills a process group started with detached: true; the group id is the leader's pid.
function killGroup(child, signal = 'SIGKILL') {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

// The shared fixture PDFs (tests/fixtures/out), made on first use when scripts/test has not made them.
export const fixturesDir = join(repoRoot, 'tests', 'fixtures', 'out');
let fixturesMade;
export function ensureFixtures() {
  return (fixturesMade ??= access(join(fixturesDir, 'a.pdf')).catch(() =>
    run(process.execPath, [join(repoRoot, 'tests', 'fixtures', 'make.js'), fixturesDir], { timeout: 60_000 }),
  ));
}

// A temporary folder holding copies of fixtures: files maps the name in the folder to the fixture's name.
export async function workDir(files = {}) {
  await ensureFixtures();
  const dir = await mkdtemp(join(tmpdir(), 'ovelo-e2e-work-'));
  for (const [name, fixture] of Object.entries(files)) await copyFile(join(fixturesDir, fixture), join(dir, name));
  return { dir, remove: () => rm(dir, { recursive: true, force: true }) };
}

// --- plain WebDriver HTTP client --------------------------------------------------------------

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path}: ${status} ${value?.error ?? ''}: ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.error = value?.error;
  }
}

async function request(base, method, path, body, timeout) {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeout),
  });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new WebDriverError(method, path, res.status, { message: text });
  }
  if (!res.ok) throw new WebDriverError(method, path, res.status, json.value);
  return json.value;
}

class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }
  cmd(method, path, body, timeout = 120_000) {
    return request(this.base, method, `/session/${this.id}${path}`, body, timeout);
  }
  setScriptTimeout(ms) {
    return this.cmd('POST', '/timeouts', { script: ms });
  }
}

const fnText = (fn) => (typeof fn === 'function' ? fn.toString() : String(fn));

// Runs fn(...args) in the page and returns what it returns (awaiting a promise). A rejection or throw
// in the page becomes a thrown Error whose `pageError` is the rejection value as the page saw it.
function execScript(session, fn, args) {
  const script =
    'const done = arguments[arguments.length - 1];' +
    'const args = Array.prototype.slice.call(arguments, 0, -1);' +
    `Promise.resolve().then(() => (${fnText(fn)})(...args)).then(` +
    '  (value) => done({ ok: true, value: value === undefined ? null : value }),' +
    '  (e) => done({ ok: false, error: typeof e === "string" ? e : String((e && e.message) || e) }));';
  return session.cmd('POST', '/execute/async', { script, args }).then((r) => {
    if (r && r.ok) return r.value;
    const err = new Error(`page script failed: ${r?.error}`);
    err.pageError = r?.error;
    throw err;
  });
}

// Starts WebKitWebDriver on a free port in its own process group, which the program it starts joins.
// A port can be taken between choosing it and the driver binding it, so a few are tried.
async function startDriver({ cwd, env }) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const proc = spawn('WebKitWebDriver', [`--port=${port}`], {
      cwd,
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    const logs = { stdout: tail(proc.stdout), stderr: tail(proc.stderr) };
    const gone = exited(proc);
    const stop = async () => {
      killGroup(proc, 'SIGTERM');
      await Promise.race([gone, sleep(2000)]);
      // Whatever is left of the group (the program, its web processes) goes now.
      killGroup(proc, 'SIGKILL');
      await gone;
    };
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitFor(
        async () => {
          if (proc.exitCode !== null || proc.signalCode !== null) throw new Error('WebKitWebDriver exited');
          return (await request(base, 'GET', '/status', undefined, 1000)).ready;
        },
        { timeout: DRIVER_READY_MS, what: 'WebKitWebDriver to listen' },
      );
      return { base, proc, logs, stop };
    } catch (e) {
      await stop();
      if (attempt >= 3) {
        throw new Error(`${e?.message ?? e}\n--- WebKitWebDriver stderr ---\n${logs.stderr.text.slice(-2000)}`, {
          cause: e,
        });
      }
    }
  }
}

// Default readiness: the program's own page has finished loading.
const pageIsReady = () => document.readyState === 'complete' && location.href.startsWith('ovelo://localhost/');

/**
 * Starts the real program under WebKitWebDriver.
 * Returns {driver, exec, execAsync, screenshot, pid, windowId, home, env, logs, quit}.
 * `ready` is a page function polled until it returns true (default: the ovelo page has loaded); `bin` is the
 * program WebKitWebDriver starts (the binary under test unless a test wraps it).
 */
export async function startOvelo({
  args = [],
  env = {},
  cwd,
  ready = pageIsReady,
  readyTimeout = PAGE_READY_MS,
  bin = oveloBin,
} = {}) {
  const user = await makeUserDirs();
  const childEnv = { ...process.env, ...user.env, ...env };
  let driver;
  let session;
  let quitting;

  const quit = () =>
    (quitting ??= (async () => {
      if (driver) {
        if (session) {
          await request(driver.base, 'DELETE', `/session/${session.id}`, undefined, QUIT_MS).catch(() => {});
        }
        await driver.stop();
      }
      await user.remove();
    })());

  try {
    // The driver hands its environment and folder to the program it starts.
    driver = await startDriver({ cwd: cwd ?? user.home, env: childEnv });
    const { base, proc: driverProc, logs } = driver;
    const caps = {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: bin, args: args.map(String) },
        },
      },
    };
    const created = await request(base, 'POST', '/session', caps, SESSION_MS);
    session = new Session(base, created.sessionId);
    await session.setScriptTimeout(300_000);
    const exec = (fn, ...a) => execScript(session, fn, a);
    await waitFor(() => exec(ready), { timeout: readyTimeout, interval: 100, what: 'the page to be ready' });
    const pid = await childPid(driverProc.pid);
    return {
      driver: session,
      exec,
      // Same as exec; named for calls whose page function returns a promise.
      execAsync: exec,
      screenshot: async (path) => {
        const png = await session.cmd('GET', '/screenshot');
        await writeFile(path, Buffer.from(png, 'base64'));
      },
      pid,
      windowId: () => findWindow({ pid }),
      home: user.home,
      env: childEnv,
      logs,
      quit,
    };
  } catch (e) {
    await quit();
    const log = (driver?.logs.stderr.text ?? '').trim().split('\n').slice(-20).join('\n');
    if (!log) throw e;
    // A new error: some that reach here (a request's timeout) have a message that cannot be written.
    throw new Error(`${e?.message ?? e}\n--- WebKitWebDriver stderr (tail) ---\n${log}`, { cause: e });
  }
}

// The build installed into a temporary prefix, with or without its web-process extension.
export async function install({ extension }) {
  const prefix = await mkdtemp(join(tmpdir(), 'ovelo-e2e-prefix-'));
  await run('cmake', ['--install', dirname(oveloBin), '--prefix', prefix], { timeout: 120_000 });
  if (!extension) await rm(join(prefix, 'lib', 'ovelo', 'ovelo-web-extension.so'));
  return { bin: join(prefix, 'bin', 'ovelo'), remove: () => rm(prefix, { recursive: true, force: true }) };
}

// Runs a command to its end; resolves with its stdout (text, or a Buffer with encoding 'buffer'), rejects
// with its stdout and stderr attached.
export function run(cmd, args, { timeout = 10_000, env, encoding = 'utf8' } = {}) {
  return new Promise((res, rej) => {
    const options = { timeout, env: env ?? process.env, maxBuffer: 64 * 1024 * 1024, encoding };
    execFile(cmd, args, options, (err, stdout, stderr) => {
      if (err) {
        err.stdout = stdout;
        err.stderr = stderr;
        rej(err);
      } else res(stdout);
    });
  });
}

// The first child process of pid (the program WebKitWebDriver started), or undefined.
async function childPid(pid) {
  try {
    const out = await run('pgrep', ['-P', String(pid)]);
    return Number(out.trim().split('\n')[0]) || undefined;
  } catch {
    return undefined;
  }
}

// --- running the binary without WebDriver -----------------------------------------------------

/**
 * Spawns the binary directly with its own HOME/XDG folders.
 * Returns {child, pid, stderr(), stdout(), windowId(), waitExit(timeout) -> {code, signal}, kill()}.
 */
export async function runOvelo({ args = [], env = {}, cwd, bin = oveloBin } = {}) {
  const user = await makeUserDirs();
  // Without the inspector variable the program runs as a user would start it.
  const { WEBKIT_INSPECTOR_SERVER: _unused, ...inherited } = process.env;
  const childEnv = { ...inherited, ...user.env, ...env };
  const child = spawn(bin, args.map(String), {
    cwd: cwd ?? user.home,
    env: childEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  const out = tail(child.stdout);
  const err = tail(child.stderr);
  const exit = exited(child);
  let killing;
  const kill = () =>
    (killing ??= (async () => {
      killGroup(child, 'SIGKILL');
      await exit;
      await user.remove();
    })());
  return {
    child,
    pid: child.pid,
    home: user.home,
    stdout: () => out.text,
    stderr: () => err.text,
    // The program's window; when none comes, says whether the program still runs and what it wrote.
    windowId: () =>
      findWindow({ pid: child.pid }).catch((e) => {
        const state = child.exitCode ?? child.signalCode;
        e.message += state === null ? '; the program still runs' : `; the program ended (${state})`;
        e.message += `; stderr: ${err.text.slice(-2000)}`;
        throw e;
      }),
    // Resolves with the exit; rejects (after killing the program) when it does not end in time.
    waitExit: async (timeout = 20_000) => {
      const r = await Promise.race([exit, sleep(timeout).then(() => null)]);
      if (r) {
        await kill();
        return r;
      }
      await kill();
      throw new Error(`ovelo did not exit within ${timeout} ms; stderr: ${err.text.slice(-2000)}`);
    },
    kill,
  };
}

// --- X display helpers ------------------------------------------------------------------------

// Asks the window to close the way a window manager's close button does (WM_DELETE_WINDOW).
const closeWindowScript = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
ev = XEvent()
ev.xclient.type = 33
ev.xclient.window = int(sys.argv[1])
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
`;
export const closeWindow = (id) => run('python3', ['-c', closeWindowScript, String(id)]);

export function xdotool(...args) {
  return run('xdotool', args.map(String));
}

// A window's place and size on the screen: {X, Y, WIDTH, HEIGHT, SCREEN, WINDOW}, as numbers.
export async function windowGeometry(id) {
  const text = await xdotool('getwindowgeometry', '--shell', id);
  return Object.fromEntries(
    text
      .trim()
      .split('\n')
      .map((l) => l.split('='))
      .map(([k, v]) => [k, Number(v)]),
  );
}

// Window ids (decimal strings) that match the search, visible ones only.
export async function searchWindows({ name, pid } = {}) {
  const args = ['search', '--onlyvisible'];
  if (pid) args.push('--pid', String(pid));
  if (name) args.push('--name', name);
  if (!pid && !name) throw new Error('searchWindows needs a name or a pid');
  try {
    return (await xdotool(...args)).trim().split('\n').filter(Boolean);
  } catch (e) {
    if (e.code === 1) return []; // xdotool: nothing found
    throw e;
  }
}

// Waits for a visible window matching name (a regular expression for xdotool) and/or pid. WebKit asks
// the session bus for the accessibility bus before the first page load, synchronously, and a helper
// that is slow to be activated holds the window back for as long as the bus lets it start (25 s).
const WINDOW_MS = 30_000;
export async function findWindow({ name = '^Ovelo', pid, timeout = WINDOW_MS } = {}) {
  return waitFor(
    async () => {
      const found = await searchWindows({ name, pid });
      // The newest window that still exists: one may vanish between the search and its use.
      for (const id of found.reverse()) {
        if (
          await windowName(id).then(
            () => true,
            () => false,
          )
        )
          return id;
      }
      return null;
    },
    { timeout, interval: 100, what: `a window named ${name}${pid ? ` of pid ${pid}` : ''}` },
  );
}

export async function windowName(id) {
  return (await xdotool('getwindowname', id)).replace(/\n$/, '');
}

// Gives a window the keyboard focus. There is no window manager under Xvfb, so this sets the input
// focus directly; the keys below then go through XTEST like a real keyboard, which GTK accepts.
export async function focusWindow(windowId) {
  await xdotool('windowfocus', '--sync', windowId);
}

// Sends key chords (xdotool names: "ctrl+a", "Return", "Escape") to a window.
export async function pressKeys(windowId, ...keys) {
  await focusWindow(windowId);
  await xdotool('key', '--clearmodifiers', ...keys);
}

// Types text into the focused widget of a window.
export async function typeText(windowId, text) {
  await focusWindow(windowId);
  await xdotool('type', '--clearmodifiers', '--delay', '5', text);
}

// A picture of the whole X screen (all windows, dialogs included).
export async function screenshotScreen(path) {
  if (!isAbsolute(path)) path = resolve(path);
  await run('import', ['-window', 'root', path], { timeout: 20_000 });
}

// The colour [r, g, b] of one pixel of the X screen.
export async function screenPixel(x, y) {
  const out = await run('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'], {
    timeout: 20_000,
  });
  const m = out.match(/\((\d+),(\d+),(\d+)/);
  if (!m) throw new Error(`no pixel colour in: ${out}`);
  return m.slice(1, 4).map(Number);
}

// Keeps a picture of the X screen in test-results/ under label, and says where in the error.
async function pictureForError(label) {
  const dir = join(repoRoot, 'test-results');
  const path = join(dir, `e2e-${label.replace(/[^\w.-]+/g, '_').slice(0, 80)}.png`);
  try {
    await mkdir(dir, { recursive: true });
    await screenshotScreen(path);
    return path;
  } catch {
    return null; // no picture; the error itself matters more
  }
}

// Runs fn; when it fails, keeps a picture of the screen and names it in the error.
export async function screenOnFailure(label, fn) {
  try {
    return await fn();
  } catch (e) {
    const path = await pictureForError(label);
    if (path) e.message += `\n(screen at failure: ${path})`;
    throw e;
  }
}

// Every test of a file that drives the program through this harness leaves a picture of the screen when it
// fails, named after the test, so a test needs no wrapper of its own for it.
afterEach(async (t) => {
  if (t.passed) return;
  const path = await pictureForError(t.fullName);
  if (path) t.diagnostic(`screen at failure: ${path}`);
});

// Waits for a visible window of pid that is not among `known` (for example a dialog it opens).
export function newWindow(pid, known, { timeout = 15_000 } = {}) {
  return waitFor(
    async () => {
      for (const id of await searchWindows({ pid })) {
        // A window that vanished between the search and here (a popup) does not count.
        if (
          !known.includes(id) &&
          (await windowName(id).then(
            () => true,
            () => false,
          ))
        )
          return id;
      }
      return null;
    },
    { timeout, interval: 100, what: `a new window of pid ${pid}` },
  );
}

// The windows of pid once the set has stopped changing for a few polls: typing into a GTK file
// chooser pops up its completion list a moment later, and a key pressed while it appears can be lost.
export async function settledWindows(pid, { polls = 3, interval = 150, timeout = 10_000 } = {}) {
  let last = '';
  let same = 0;
  return waitFor(
    async () => {
      const ids = await searchWindows({ pid });
      const key = ids.join(',');
      same = key === last ? same + 1 : 0;
      last = key;
      return same >= polls ? ids : null;
    },
    { timeout, interval, what: `the windows of pid ${pid} to settle` },
  );
}

// A FIFO has a reader once the host is blocked opening it; until then a non-blocking writer is refused.
export function openFifoWriter(path) {
  try {
    return openSync(path, constants.O_WRONLY | constants.O_NONBLOCK);
  } catch (e) {
    if (e.code === 'ENXIO') return null;
    throw e;
  }
}

// The web processes started for the program with pid `root`, found among its descendants.
export const webProcesses = (root) => descendantsNamed(root, 'WebKitWebProces');

const statusKb = async (pid, field) => {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
  return Number(status.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
};

// The resident memory, in MB, of the program with pid `root` (window), its web process (web) and its network
// process (network): now, and at its peak from now on (the kernel's peak is set back to the present size, as
// root may for any process).
export async function watchResident(root) {
  const processes = {
    window: [root],
    web: await webProcesses(root),
    network: await descendantsNamed(root, 'WebKitNetworkPr'),
  };
  const measure = async (field) => {
    const mb = {};
    for (const [name, pids] of Object.entries(processes)) {
      let kb = 0;
      for (const pid of pids) kb = Math.max(kb, await statusKb(pid, field));
      mb[name] = Math.round(kb / 1024);
    }
    return mb;
  };
  for (const pids of Object.values(processes))
    for (const pid of pids) await writeFile(`/proc/${pid}/clear_refs`, '5').catch(() => {});
  const start = await measure('VmRSS');
  return async () => ({ start, peak: await measure('VmHWM') });
}

// The descendants of pid `root` whose process name (as /proc shows it, cut to 15 characters) is `wanted`.
export async function descendantsNamed(root, wanted) {
  const parent = new Map();
  const name = new Map();
  for (const pid of await processIds()) {
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    parent.set(pid, Number((status.match(/^PPid:\s+(\d+)$/m) || [])[1]));
    name.set(pid, (status.match(/^Name:\s+(.*)$/m) || [])[1]);
  }
  const descends = (pid) => {
    for (let p = parent.get(pid); p; p = parent.get(p)) if (p === root) return true;
    return false;
  };
  return [...name].filter(([pid, n]) => n === wanted && descends(pid)).map(([pid]) => pid);
}
