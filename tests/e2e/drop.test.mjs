// Files dragged from another program onto the window, through a real XDND drag on the X display: a
// small GTK window offers file URIs as text/uri-list, and xdotool's pointer carries them to Ovelo.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { screenOnFailure, sleep, startOvelo, waitFor, windowGeometry, workDir, xdotool } from './harness.mjs';
import { viewState, waitForTitle, waitForView } from './viewer-helpers.mjs';

const dragSourceScript = join(dirname(fileURLToPath(import.meta.url)), 'drag_source.py');
// Right of the 1100 px window, so the two never overlap (there is no window manager under Xvfb).
const SOURCE_AT = { x: 1250, y: 100 };

// Starts the drag source offering uris; resolves once its window is on screen.
async function startDragSource(uris) {
  const child = spawn('/usr/bin/python3', [dragSourceScript, SOURCE_AT.x, SOURCE_AT.y, ...uris].map(String), {
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let out = '';
  let err = '';
  child.stdout.setEncoding('utf8').on('data', (d) => {
    out += d;
  });
  child.stderr.setEncoding('utf8').on('data', (d) => {
    err += d;
  });
  const stop = () => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  };
  try {
    const id = await waitFor(
      () => {
        if (child.exitCode !== null) throw new Error(`the drag source exited: ${err}`);
        return /^ready (\d+)$/m.exec(out)?.[1];
      },
      { timeout: 15_000, what: 'the drag source window' },
    );
    return { id, stop, ended: () => /^drag-end$/m.test(out) };
  } catch (e) {
    stop();
    throw e;
  }
}

async function centreOf(windowId) {
  const g = await windowGeometry(windowId);
  return { x: g.X + Math.round(g.WIDTH / 2), y: g.Y + Math.round(g.HEIGHT / 2) };
}

// Presses on the source, moves in small steps (GTK starts a drag past a threshold, and the target
// answers each position) to the target, runs beforeRelease there and lets go.
async function drag(from, to, beforeRelease) {
  await xdotool('mousemove', '--sync', from.x, from.y);
  await xdotool('mousedown', '1');
  const steps = 20;
  for (let i = 1; i <= steps; i++) {
    await xdotool(
      'mousemove',
      Math.round(from.x + ((to.x - from.x) * i) / steps),
      Math.round(from.y + ((to.y - from.y) * i) / steps),
    );
    await sleep(40);
  }
  await beforeRelease();
  await xdotool('mouseup', '1');
}

describe('dropping files from another program', () => {
  const cases = [
    { what: 'a text file and b.pdf opens b.pdf', names: ['notes.txt', 'b.pdf'], opens: 'b.pdf', slots: 3 },
    { what: 'a file named SCAN.PDF opens it', names: ['SCAN.PDF'], opens: 'SCAN.PDF', slots: 2 },
    { what: 'only a text file says it is not a PDF', names: ['notes.txt'], opens: null },
  ];
  for (const { what, names, opens, slots } of cases) {
    test(`dragging ${what}`, { timeout: 120_000 }, (t) =>
      screenOnFailure(`drop-${names.join('-')}`, async () => {
        const work = await workDir({ 'b.pdf': 'b.pdf', 'SCAN.PDF': 'a.pdf' });
        let app;
        let source;
        t.after(async () => {
          source?.stop();
          await app?.quit();
          await work.remove();
        });
        await writeFile(join(work.dir, 'notes.txt'), 'plain text\n');
        app = await startOvelo({ cwd: work.dir });
        source = await startDragSource(names.map((n) => pathToFileURL(join(work.dir, n)).href));
        const highlighted = () => app.exec(() => document.body.classList.contains('over'));
        // The page's own drag events still arrive: the drop zone lights up under the drag, and goes out.
        await drag(await centreOf(source.id), await centreOf(await app.windowId()), () =>
          waitFor(highlighted, { what: 'the drop zone highlight under the drag' }),
        );
        await waitFor(source.ended, { what: 'the drag to end' });
        assert.equal(await highlighted(), false);
        if (opens) {
          const view = await waitForTitle(app, `${opens} · Ovelo`);
          assert.equal(view.slots.length, slots);
          assert.equal(view.err, '');
          assert.equal(view.dropHidden, true);
        } else {
          const view = await waitForView(app, (s) => s.err, 'That file is not a PDF.');
          assert.equal(view.title, 'Ovelo');
          assert.equal(view.slots.length, 0);
        }
      }),
    );
  }
});

describe('dragging inside the page', () => {
  test('a link dragged to another place on its page opens nothing and says nothing', { timeout: 120_000 }, (t) =>
    screenOnFailure('drop-link', async () => {
      const work = await workDir({ 'linked-text.pdf': 'linked-text.pdf' });
      let app;
      t.after(async () => {
        await app?.quit();
        await work.remove();
      });
      app = await startOvelo({ args: ['linked-text.pdf'], cwd: work.dir });
      await waitForTitle(app, 'linked-text.pdf · Ovelo');
      const link = await waitFor(
        () =>
          app.exec(() => {
            const a = document.querySelector('[data-n="1"] .links > a');
            if (!a) return null;
            window.e2eDrags = [];
            for (const type of ['dragstart', 'drop']) window.addEventListener(type, (e) => window.e2eDrags.push(type));
            const r = a.getBoundingClientRect();
            return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
          }),
        { what: 'the link of page 1' },
      );
      await drag(link, { x: link.x + 60, y: link.y + 240 }, async () => {});
      await waitFor(() => app.exec(() => window.e2eDrags.includes('drop')), { what: 'the link dropped' });
      await sleep(1000); // time for a host event of the drop, which must not come
      const view = await viewState(app);
      assert.deepEqual(await app.exec(() => window.e2eDrags), ['dragstart', 'drop']);
      assert.deepEqual([view.title, view.err, view.dropHidden, view.pg], ['linked-text.pdf · Ovelo', '', true, '1']);
      assert.equal(await app.exec(() => document.getElementById('toast').classList.contains('on')), false);
    }),
  );
});
