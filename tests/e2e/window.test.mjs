// The window shell end to end: the window, the web view's page and bridge, the ipc transport, navigation,
// zoom, and how the program starts and ends.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { access, readdir, readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import {
  startOvelo,
  runOvelo,
  searchWindows,
  xdotool,
  pressKeys,
  waitFor,
  workDir,
  screenOnFailure,
  webProcesses,
  screenPixel,
  closeWindow,
  run,
  sleep,
} from './harness.mjs';
import { standInBrowser } from './default-browser.mjs';
import { clickInPage } from './viewer-helpers.mjs';

// The library's release the project pins, the one the program must have embedded.
const PDFJS_VERSION = createRequire(import.meta.url)('../../package.json').dependencies['pdfjs-dist'];

const xprop = (id, ...props) => run('xprop', ['-id', String(id), ...props]);

describe('the window and its page', () => {
  let app;
  let work;
  before(async () => {
    work = await workDir({ 'a.pdf': 'a.pdf' });
    app = await startOvelo({ args: ['a.pdf'], cwd: work.dir });
  });
  after(async () => {
    await app?.quit();
    await work?.remove();
  });

  test('the page fills a 1100 x 800 window titled Ovelo at the app origin', { timeout: 120_000 }, async () => {
    const page = await app.exec(() => ({ url: location.href, w: innerWidth, h: innerHeight }));
    assert.deepEqual(page, { url: 'ovelo://localhost/index.html', w: 1100, h: 800 });
    const id = await app.windowId();
    assert.equal((await xdotool('getwindowname', id)).trim(), 'Ovelo');
    const props = await xprop(id, 'WM_NORMAL_HINTS', 'WM_WINDOW_ROLE', '_NET_WM_ICON');
    assert.match(props, /program specified minimum size: 420 by 480/);
    assert.match(props, /WM_WINDOW_ROLE\(STRING\) = "main"/);
    assert.match(props, /Icon \(32 x 32\)/);
    // The web view's profile lives in a folder named by the application identifier.
    await access(join(app.env.XDG_CACHE_HOME, 'com.morvix.ovelo', 'WebKitCache'));
  });

  test('pdf.js and the three Manrope weights are loaded from the embedded files', { timeout: 120_000 }, async () => {
    const r = await app.exec(async () => {
      await document.fonts.ready;
      const weights = [...document.fonts]
        .filter((f) => /manrope/i.test(f.family) && f.status === 'loaded')
        .map((f) => String(f.weight));
      return { pdfjs: typeof pdfjsLib, version: pdfjsLib.version, weights: [...new Set(weights)].sort() };
    });
    assert.deepEqual(r, { pdfjs: 'object', version: PDFJS_VERSION, weights: ['500', '700', '800'] });
  });

  test(
    "the page's own script found the bridge: it took the pending list and opened a.pdf",
    { timeout: 120_000 },
    async () => {
      await waitFor(() => app.exec(() => document.title.includes('a.pdf')), { timeout: 30_000, what: 'a.pdf to open' });
      assert.deepEqual(await app.exec(() => hostBridge.invoke('pending_files', {})), []);
    },
  );

  test(
    'hostBridge is a frozen, non-writable, non-configurable global, also after a reload',
    { timeout: 120_000 },
    async () => {
      const inspect = () => {
        const d = Object.getOwnPropertyDescriptor(window, 'hostBridge');
        let replaced = false;
        try {
          window.hostBridge = {};
          replaced = window.hostBridge !== d.value;
        } catch {
          // strict-mode assignment to a read-only property throws; either way it must not change
        }
        return {
          writable: d.writable,
          configurable: d.configurable,
          frozen: Object.isFrozen(d.value),
          replaced,
          api: Object.keys(d.value).sort().join(','),
          deleted: delete window.hostBridge,
        };
      };
      const expected = {
        writable: false,
        configurable: false,
        frozen: true,
        replaced: false,
        api: 'binaryArgs,invoke,listen',
        deleted: false,
      };
      assert.deepEqual(await app.exec(inspect), expected);
      await app.exec(() => {
        window.beforeReload = true;
        location.reload();
      });
      await waitFor(() => app.exec(() => !window.beforeReload && document.readyState === 'complete'), {
        what: 'the reloaded page',
      });
      assert.deepEqual(await app.exec(inspect), expected);
    },
  );

  test(
    'listen resolves with an unlisten function, after which the handler hears no more',
    { timeout: 120_000 },
    async () => {
      // Events of a name the page itself does not listen to, sent through the entry the host emits its events
      // by. The handler kept hears each one, so it witnesses that the last event was delivered.
      const heard = await app.exec(async () => {
        const heard = { kept: [], dropped: [] };
        await hostBridge.listen('e2e-probe', (e) => heard.kept.push(e.payload));
        const unlisten = await hostBridge.listen('e2e-probe', (e) => heard.dropped.push(e.payload));
        window.__oveloHostEvent('e2e-probe', '["before"]');
        heard.returned = unlisten() === undefined;
        window.__oveloHostEvent('e2e-probe', '["after"]');
        return heard;
      });
      assert.deepEqual(heard, { kept: [['before'], ['after']], dropped: [['before']], returned: true });
    },
  );

  test('a frame of another origin is refused before any command runs', { timeout: 120_000 }, async () => {
    // A handler that ran would open the save dialog and keep the call open; a refusal answers at once.
    const outcome = await app.exec(
      () =>
        new Promise((resolve) => {
          const frame = document.createElement('iframe');
          frame.sandbox = 'allow-scripts';
          frame.srcdoc = `<script>
                fetch('ipc://localhost/save_pdf', { method: 'POST', body: '{"data":"QQ==","name":"x.pdf"}' })
                  .then((r) => 'answered ' + r.status, (e) => 'refused: ' + e)
                  .then((m) => parent.postMessage(m, '*'));
            <\/script>`;
          addEventListener(
            'message',
            (e) => {
              frame.remove();
              resolve(String(e.data));
            },
            { once: true },
          );
          document.body.append(frame);
        }),
    );
    assert.match(outcome, /^refused: /);
    assert.equal((await searchWindows({ pid: app.pid })).length, 1, 'no dialog opened');
  });

  test('Ctrl with the wheel or with +, - and 0 never zooms the web view', { timeout: 120_000 }, async () => {
    await app.exec(() => {
      window.seen = [];
      addEventListener('wheel', (e) => e.ctrlKey && seen.push('wheel'), true);
      addEventListener('keydown', (e) => e.ctrlKey && ['+', '=', '-', '0'].includes(e.key) && seen.push(e.key), true);
    });
    const view = () => app.exec(() => [innerWidth, innerHeight, devicePixelRatio]);
    const before = await view();
    const id = await app.windowId();
    await xdotool('mousemove', 550, 400);
    await xdotool('keydown', 'ctrl');
    await xdotool('click', '--repeat', 3, 4);
    await xdotool('click', '--repeat', 3, 5);
    await xdotool('keyup', 'ctrl');
    await pressKeys(id, 'ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+0');
    await waitFor(() => app.exec(() => seen.includes('wheel') && seen.includes('0')), { what: 'the events' });
    assert.deepEqual(await view(), before);
  });
});

describe('links leave the program', () => {
  let app;
  let browser;
  before(async () => {
    // The default browser (and text viewer, should a file: link ever be handed out) records what it is given.
    browser = await standInBrowser();
    app = await startOvelo({ env: browser.env });
  });
  after(async () => {
    await app?.quit();
    await browser?.remove();
  });

  test(
    'a file: link does nothing; the footer link opens in the default browser; the page stays',
    { timeout: 120_000 },
    () =>
      screenOnFailure('links', async () => {
        await app.exec(() => {
          window.stayed = true;
          const a = document.createElement('a');
          a.id = 'filelink';
          a.href = 'file:///etc/hostname';
          a.textContent = 'a local file';
          a.style.cssText = 'position:fixed;left:20px;top:300px;z-index:9;font-size:30px';
          document.body.append(a);
        });
        await clickInPage(app, '#filelink');
        await clickInPage(app, 'footer a');
        const opened = await waitFor(browser.opened, { timeout: 20_000, what: 'the default browser to be asked' });
        assert.equal(opened, 'https://morvix.com/\n');
        assert.deepEqual(await app.exec(() => [location.href, window.stayed]), ['ovelo://localhost/index.html', true]);
        assert.equal((await searchWindows({ pid: app.pid })).length, 1, 'no second window');
      }),
  );
});

describe('start and end of the program', () => {
  test('without a display it says why on stderr and exits non-zero', { timeout: 60_000 }, async () => {
    const r = await runOvelo({ env: { DISPLAY: '', WAYLAND_DISPLAY: '' } });
    const { code } = await r.waitExit(20_000);
    assert.notEqual(code, 0);
    assert.match(r.stderr(), /^error while building Ovelo: .+\n$/);
  });

  test('closing the window ends the process with status 0 and writes nothing', { timeout: 60_000 }, async () => {
    const work = await workDir({ 'a.pdf': 'a.pdf' });
    try {
      const r = await runOvelo({ args: ['a.pdf'], cwd: work.dir });
      const id = await r.windowId();
      await closeWindow(id);
      assert.deepEqual(await r.waitExit(20_000), { code: 0, signal: null });
      assert.deepEqual(await readdir(work.dir), ['a.pdf']);
    } finally {
      await work.remove();
    }
  });

  // What the program sets before the toolkit starts reaches the web process too, which inherits it; the empty
  // theme the toolkit starts under is out of the environment again before that process starts.
  test(
    'without a GPU the toolkit and the web view skip their OpenGL start, the start-up theme is not passed on, and switches a user set are kept',
    { timeout: 120_000 },
    async () => {
      const gpu = (await readdir('/dev/dri').catch(() => [])).some((name) => name.startsWith('renderD'));
      const names = ['GDK_GL', 'WEBKIT_DISABLE_DMABUF_RENDERER', 'GTK_THEME'];
      const cases = [
        { given: {}, want: gpu ? {} : { GDK_GL: 'disable', WEBKIT_DISABLE_DMABUF_RENDERER: '1' } },
        { given: { GDK_GL: 'legacy', WEBKIT_DISABLE_DMABUF_RENDERER: '0', GTK_THEME: 'Adwaita:dark' } },
      ];
      for (const { given, want = given } of cases) {
        const unset = Object.fromEntries(names.map((name) => [name, undefined]));
        const r = await runOvelo({ env: { ...unset, ...given } });
        try {
          await r.windowId();
          const web = await waitFor(async () => (await webProcesses(r.pid))[0], { what: 'the web process' });
          const environ = (await readFile(`/proc/${web}/environ`, 'latin1')).split('\0');
          const seen = {};
          for (const name of names) {
            const entry = environ.find((e) => e.startsWith(`${name}=`));
            if (entry) seen[name] = entry.slice(name.length + 1);
          }
          assert.deepEqual(seen, want, JSON.stringify(given));
        } finally {
          await r.kill();
        }
      }
    },
  );

  test('a page whose web process dies starts again, at the drop zone', { timeout: 120_000 }, async () => {
    const work = await workDir({ 'a.pdf': 'a.pdf' });
    const r = await runOvelo({ args: ['a.pdf'], cwd: work.dir });
    try {
      // The picture of a failure is taken while the program still runs.
      await screenOnFailure('web-process-killed', async () => {
        // WebDriver loses its session with the web process, so this reads the screen: the window sits
        // at 0,0, and this point is inside page 1 when a.pdf is shown, on the dark main area otherwise.
        // A window the page has not painted yet is light too: the dark header tells the two apart, and
        // killing the process before the page took its pending file would rightly show a.pdf again.
        const light = async () => Math.min(...(await screenPixel(300, 700))) > 200;
        const headerDrawn = async () => Math.max(...(await screenPixel(300, 30))) < 80;
        await r.windowId();
        await waitFor(async () => (await headerDrawn()) && (await light()), {
          timeout: 30_000,
          what: 'page 1 of a.pdf on the screen',
        });
        const first = await waitFor(
          async () => {
            const now = await webProcesses(r.pid);
            return now.length === 1 && now[0];
          },
          { timeout: 30_000, what: 'the one web process' },
        );
        process.kill(first, 'SIGKILL');
        // Two steps, so a failure says which half went wrong: the host seeing the end, the new page drawing.
        await waitFor(() => r.stderr().includes("the page's web process crashed; loading the app page again"), {
          timeout: 30_000,
          what: 'the host to load the app page again',
        });
        await waitFor(async () => (await headerDrawn()) && !(await light()), {
          timeout: 30_000,
          what: 'the drop zone again',
        });
        const now = await webProcesses(r.pid);
        assert.equal(now.length, 1);
        assert.notEqual(now[0], first);
      });
    } catch (e) {
      e.message += `\nstderr: ${r.stderr().slice(-2000)}`;
      throw e;
    } finally {
      await r.kill();
      await work.remove();
    }
  });

  test(
    'a page that keeps losing its web process is started again only three times a minute',
    { timeout: 120_000 },
    async () => {
      const r = await runOvelo();
      try {
        const id = await r.windowId();
        const killed = [];
        for (let round = 0; round < 4; round++) {
          const pid = await waitFor(async () => (await webProcesses(r.pid)).find((p) => !killed.includes(p)), {
            timeout: 20_000,
            what: `web process ${round + 1}`,
          });
          // A web process killed in its first milliseconds, before it has sent the program its process id,
          // takes the program down with it (the web engine's own fatal error, nothing the host can catch);
          // a page that loses its process every time it starts loses it later than that.
          await sleep(1000);
          process.kill(pid, 'SIGKILL');
          killed.push(pid);
        }
        await waitFor(() => r.stderr().includes('it is not started again'), { what: 'the refusal' });
        assert.equal(r.stderr().match(/loading the app page again/g)?.length, 3);
        // The program itself stays, and still closes normally.
        assert.ok((await searchWindows({ pid: r.pid })).includes(id));
        await closeWindow(id);
        assert.deepEqual(await r.waitExit(20_000), { code: 0, signal: null });
      } catch (e) {
        e.message += `\nstderr: ${r.stderr().slice(-2000)}`;
        throw e;
      } finally {
        await r.kill();
      }
    },
  );
});
