// The Debian package on this machine: install it, find Ovelo registered for PDF files, open a PDF the way a
// file manager does (gio open) and see the program start with that document drawn, then uninstall cleanly.
// Installs system-wide, so it runs only as root and only when no ovelo package is installed already.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import { makeUserDirs, oveloBin, run, searchWindows, waitFor, xdotool } from './harness.mjs';

const { buildPdf } = createRequire(import.meta.url)('../fixtures/make.js');

const APP = 'com.morvix.ovelo.desktop';
const MIME_CACHE = '/usr/share/applications/mimeinfo.cache';

function packageInstalled() {
  return run('dpkg-query', ['-W', '-f=${Status}', 'ovelo']).then(
    (stdout) => stdout.includes('install ok installed'),
    () => false,
  );
}

const notRoot = process.getuid() !== 0 && 'skipped: installing the .deb system-wide needs root';

// One page filled with pure magenta, a colour the page's own interface never uses, so its pixels on the
// screen can only come from the drawn document.
const magentaPdf = () => buildPdf([{ w: 612, h: 792, content: '1 0 1 rg 0 0 612 792 re f' }]);

// Share of the window's pixels that are exactly magenta.
async function magentaShare(windowId) {
  const stdout = await run('import', ['-window', windowId, '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    timeout: 20_000,
  });
  let magenta = 0;
  for (let i = 0; i + 2 < stdout.length; i += 3) {
    if (stdout[i] === 255 && stdout[i + 1] === 0 && stdout[i + 2] === 255) magenta++;
  }
  return magenta / (stdout.length / 3);
}

test(
  'the .deb installs, opens PDFs from the desktop and uninstalls',
  { skip: notRoot, timeout: 300_000 },
  async (t) => {
    if (await packageInstalled()) {
      t.skip('skipped: an ovelo package is installed already; not replacing it');
      return;
    }
    const buildDir = dirname(oveloBin);
    const out = await mkdtemp(join(tmpdir(), 'ovelo-deb-'));
    const user = await makeUserDirs();
    const started = [];
    t.after(async () => {
      for (const pid of started) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          /* already gone */
        }
      }
      if (await packageInstalled()) await run('dpkg', ['--purge', 'ovelo'], { timeout: 120_000 }).catch(() => {});
      await rm(out, { recursive: true, force: true });
      await user.remove();
    });

    await run('cpack', ['-G', 'DEB', '--config', join(buildDir, 'CPackConfig.cmake'), '-B', out], { timeout: 120_000 });
    const deb = join(
      out,
      readdirSync(out).find((f) => f.endsWith('.deb')),
    );

    await t.test('installs, and the desktop database names it for application/pdf', async () => {
      await run('dpkg', ['--install', deb], { timeout: 120_000 });
      assert.ok(await packageInstalled());
      assert.ok(existsSync('/usr/bin/ovelo'));
      const pdfLine = readFileSync(MIME_CACHE, 'utf8')
        .split('\n')
        .find((l) => l.startsWith('application/pdf='));
      assert.ok(pdfLine?.includes(APP), `mimeinfo.cache: ${pdfLine}`);
    });

    // A fresh home without a mimeapps.list of its own: what a new user of this machine gets.
    const env = { ...process.env, ...user.env };
    delete env.WEBKIT_INSPECTOR_SERVER;

    await t.test('xdg-mime names Ovelo as the default for PDF files', async () => {
      const stdout = await run('xdg-mime', ['query', 'default', 'application/pdf'], { env });
      assert.equal(stdout.trim(), APP);
    });

    await t.test('gio open on a PDF starts Ovelo with that document drawn', async () => {
      const pdf = join(user.home, 'magenta page.pdf');
      await writeFile(pdf, magentaPdf());
      const before = await searchWindows({ name: '^Ovelo' });
      // The program it starts inherits gio's output, so this waits for gio's own exit, not for its output to
      // close: that would last as long as the program.
      const gio = spawn('gio', ['open', pdf], { env, cwd: user.home, stdio: 'ignore' });
      assert.deepEqual(await once(gio, 'exit'), [0, null], 'gio open succeeded');

      const windowId = await waitFor(
        async () => {
          const now = await searchWindows({ name: '^Ovelo' });
          return now.find((id) => !before.includes(id));
        },
        { timeout: 30_000, interval: 200, what: 'a new Ovelo window' },
      );
      const pid = Number((await xdotool('getwindowpid', windowId)).trim());
      started.push(pid);

      const argv = (await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0').filter(Boolean);
      assert.deepEqual(argv, ['ovelo', pdf], 'started by the desktop entry with the chosen file');

      await waitFor(async () => (await magentaShare(windowId)) > 0.2, {
        timeout: 30_000,
        interval: 500,
        what: 'the magenta page drawn in the window',
      });

      // Docks and task switchers tie the window to its entry by its class: the entry's StartupWMClass, which
      // is also the entry's own name.
      const entry = readFileSync(`/usr/share/applications/${APP}`, 'utf8');
      const wmClass = entry.match(/^StartupWMClass=(.*)$/m)?.[1];
      assert.equal(wmClass, APP.replace(/\.desktop$/, ''), 'the entry names the window class');
      const stdout = await run('xprop', ['-id', windowId, 'WM_CLASS']);
      const [instance] = [...stdout.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
      assert.equal(instance, wmClass, `WM_CLASS: ${stdout.trim()}`);
    });

    await t.test('uninstalls cleanly', async () => {
      for (const pid of started.splice(0)) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          /* already gone */
        }
      }
      await run('dpkg', ['--purge', 'ovelo'], { timeout: 120_000 });
      assert.equal(await packageInstalled(), false);
      for (const path of [
        '/usr/bin/ovelo',
        `/usr/share/applications/${APP}`,
        '/usr/share/metainfo/com.morvix.ovelo.metainfo.xml',
        '/usr/share/icons/hicolor/256x256/apps/com.morvix.ovelo.png',
      ]) {
        assert.equal(existsSync(path), false, `${path} removed`);
      }
      const cache = existsSync(MIME_CACHE) ? readFileSync(MIME_CACHE, 'utf8') : '';
      assert.ok(!cache.includes(APP), 'no longer in the desktop database');
    });
  },
);
