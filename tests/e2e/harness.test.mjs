// The harness itself against the real program: its display does not reset, a WebDriver session reaches
// the page, runs script there (values, promises, rejections), and finds the program's own X window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readlink } from 'node:fs/promises';
import { startOvelo, runOvelo, processesOfHome, run, windowName } from './harness.mjs';

test('the display keeps its state when its last client leaves', async (t) => {
  // A display that resets then drops any client connecting at that moment, and the suite's short xdotool
  // calls are often its only client, so a program starting meanwhile could fail to open it. Nothing else
  // runs here yet, so each xprop is the only client, and a reset would clear the property it set.
  const xprop = (...args) => run('xprop', ['-root', ...args]);
  const value = `kept by ${process.pid}`;
  await xprop('-f', '_OVELO_E2E_PROBE', '8s', '-set', '_OVELO_E2E_PROBE', value);
  t.after(() => xprop('-remove', '_OVELO_E2E_PROBE'));
  assert.match(await xprop('_OVELO_E2E_PROBE'), new RegExp(`"${value}"`));
});

test('a WebDriver session runs script in the page of the started program', { timeout: 120_000 }, async (t) => {
  const app = await startOvelo();
  t.after(() => app.quit());

  assert.equal(await app.exec(() => document.title), 'Ovelo');
  assert.equal(await app.exec(() => location.href), 'ovelo://localhost/index.html');
  assert.equal(await app.exec((a, b) => a * b, 6, 7), 42);
  assert.equal(await app.execAsync(() => new Promise((r) => setTimeout(() => r('later'), 10))), 'later');
  await assert.rejects(
    app.exec(() => Promise.reject('a text')),
    (e) => e.pageError === 'a text',
  );

  assert.ok(app.pid, 'the program started by the driver is known');
  assert.equal(await readlink(`/proc/${app.pid}/cwd`), app.home, 'the program runs in its own folder');
  const win = await app.windowId();
  assert.equal(await windowName(win), 'Ovelo');
});

test('the program started directly opens its window and is stopped by kill()', { timeout: 120_000 }, async (t) => {
  const app = await runOvelo();
  t.after(() => app.kill());
  const win = await app.windowId();
  assert.equal(await windowName(win), 'Ovelo');
  // The helpers its session bus started share the start's home, not the user's: here the launcher of the
  // accessibility bus, which WebKit asks for before the window is shown.
  const names = await Promise.all(
    (await processesOfHome(app.home)).map((pid) =>
      readFile(`/proc/${pid}/comm`, 'utf8').then(
        (n) => n.trim(),
        () => '',
      ),
    ),
  );
  assert.ok(names.includes('ovelo') && names.includes('at-spi-bus-laun'), `processes of the home: ${names}`);
  await app.kill();
  assert.notEqual(app.child.signalCode ?? app.child.exitCode, null, 'the process has ended');
  // The accessibility bus launcher and what else the session bus started end with it too.
  assert.deepEqual(await processesOfHome(app.home), []);
});
