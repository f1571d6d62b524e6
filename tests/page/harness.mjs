// Shared page-test harness: Debian's chromium through playwright-core, the page files the build staged
// (OVELO_WWW_DIR, by default build/www) served from memory at http://ovelo.test/ (no server, nothing
// written), and an optional fake host bridge per page.
// openPage also returns `requests`: every address the page asked for, in order.
import { after } from 'node:test';
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { readFileSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const wwwDir = resolve(process.env.OVELO_WWW_DIR || join(root, 'build', 'www'));
export const origin = 'http://ovelo.test';

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.pdf': 'application/pdf',
};

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('which', ['chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error("chromium not found: install Debian's chromium or set CHROMIUM");
  }
}

// The page as the build stages it now from www/index.html, its script's modules (www/src/) and
// icons/logo.svg, by the build's own steps.
function stagedNow() {
  const dir = mkdtempSync(join(tmpdir(), 'ovelo-page-'));
  try {
    const out = join(dir, 'index.html');
    const script = join(dir, 'viewer.js');
    execFileSync(process.execPath, [
      join(root, 'tools', 'bundle_page.mjs'),
      join(root, 'www', 'src', 'start.js'),
      script,
      join(dir, 'viewer.js.map'),
    ]);
    execFileSync('cmake', [
      `-DPAGE=${join(root, 'www', 'index.html')}`,
      `-DLOGO=${join(root, 'icons', 'logo.svg')}`,
      `-DSCRIPT=${script}`,
      `-DOUT=${out}`,
      '-P',
      join(root, 'tools', 'stage_page.cmake'),
    ]);
    return readFileSync(out);
  } finally {
    rmSync(dir, { recursive: true });
  }
}

// The staged copy is only as new as the last build; testing an older page than www/index.html would pass
// or fail for the wrong page.
function checkStaged() {
  const staged = join(wwwDir, 'index.html');
  if (!existsSync(staged) || !readFileSync(staged).equals(stagedNow())) {
    throw new Error(
      `${staged} is missing or older than www/index.html, www/src/ or icons/logo.svg: ` +
        `cmake --build ${dirname(wwwDir)} --target ovelo_www`,
    );
  }
}

// Headless chromium hides scroll bars by default; `scrollbars` shows them, taking space as on the desktop.
export async function launch({ scrollbars = false } = {}) {
  checkStaged();
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    ignoreDefaultArgs: scrollbars ? ['--hide-scrollbars'] : [],
    args: [
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      // The program serves the page from a secure origin of its own; so does this harness, for what only
      // a secure page has (the async clipboard).
      `--unsafely-treat-insecure-origin-as-secure=${origin}`,
    ],
  });
}

// Files are read once per process; the page files do not change while tests run.
const fileCache = new Map();
function wwwFile(name) {
  if (!fileCache.has(name)) {
    const path = join(wwwDir, name);
    fileCache.set(name, path.startsWith(wwwDir + '/') && existsSync(path) ? readFileSync(path) : null);
  }
  return fileCache.get(name);
}

function baseName(pathname) {
  return decodeURIComponent(pathname.split('/').pop());
}

export async function openPage(
  browser,
  {
    width = 1100,
    height = 800,
    deviceScaleFactor = 1,
    bridge = null,
    init = null,
    blockScripts = [],
    reducedMotion,
    url = 'index.html',
  } = {},
) {
  const options = { viewport: { width, height }, deviceScaleFactor };
  if (reducedMotion !== undefined) options.reducedMotion = reducedMotion;
  const context = await browser.newContext(options);
  const requests = [];
  await context.route('**/*', (route) => {
    requests.push(route.request().url());
    const target = new URL(route.request().url());
    if (target.origin !== origin) return route.abort('blockedbyclient');
    const name = target.pathname.replace(/^\/+/, '');
    if (blockScripts.includes(baseName(target.pathname))) return route.abort('failed');
    const body = wwwFile(name);
    if (body === null) return route.fulfill({ status: 404, contentType: 'text/plain', body: 'not found' });
    return route.fulfill({
      status: 200,
      contentType: mimeTypes[extname(name)] ?? 'application/octet-stream',
      body,
    });
  });
  // The bridge goes in first so the page's own scripts already see it.
  if (bridge) await context.addInitScript(bridge);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  await page.goto(`${origin}/${url}`, { waitUntil: 'load' });
  return { context, page, requests };
}

// A fresh temporary folder, removed once the file's tests have run, however they ended.
const madeDirs = [];
export function tempDir(prefix = 'ovelo-page-') {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  madeDirs.push(dir);
  return dir;
}
after(() => {
  for (const dir of madeDirs.splice(0)) rmSync(dir, { recursive: true, force: true });
});

export function fixture(name) {
  return join(root, 'tests', 'fixtures', 'out', name);
}
