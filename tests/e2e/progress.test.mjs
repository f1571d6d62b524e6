// The progress bar in the real program: a large document named on the command line shows the bar while
// its bytes come and the library opens it, and the bar goes once the document is shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { screenOnFailure, startOvelo, waitFor, workDir } from './harness.mjs';
import { sparseDocument } from './large-files.mjs';
import { waitForTitle } from './viewer-helpers.mjs';

const SIZE = 2 ** 30;

// Installed as soon as the page has loaded (the load has begun by then, but its bar is not due yet):
// records the bar as it is at that moment and at every change.
const recordBar = () => {
  if (document.readyState !== 'complete') return false;
  if (window.e2eBar) return true;
  const seen = [];
  window.e2eBar = seen;
  const snap = () => {
    const el = document.getElementById('progress');
    const at = (name) => el.getAttribute(name);
    const state = !el || el.classList.contains('hide') ? null
      : { label: at('aria-label'), now: at('aria-valuenow'), max: at('aria-valuemax'), text: at('aria-valuetext') };
    if (seen.length === 0 || JSON.stringify(state) !== JSON.stringify(seen.at(-1))) seen.push(state);
  };
  snap();
  new MutationObserver(snap).observe(document.body, { subtree: true, childList: true, attributes: true });
  return true;
};

test('a 1 GiB document from the command line: the bar while it opens, gone once it is shown',
  { timeout: 300_000 }, (t) => screenOnFailure('progress-large-file', async () => {
    const work = await workDir();
    let app;
    t.after(async () => {
      await app?.quit();
      await work.remove();
    });
    await sparseDocument(join(work.dir, 'big.pdf'), SIZE);
    app = await startOvelo({ args: ['big.pdf'], cwd: work.dir, ready: recordBar, readyTimeout: 60_000 });

    // While the document opens: pictures of the window with the bar in it, as soon as it shows and, when it
    // tells how many bytes have come, a good part of the way along.
    const bar = () => app.exec(() => {
      const el = document.getElementById('progress');
      if (!el || el.classList.contains('hide')) return null;
      return { label: el.getAttribute('aria-label'), part: el.getAttribute('aria-valuenow') / el.getAttribute('aria-valuemax') };
    });
    const dir = join(process.cwd(), 'test-results');
    await mkdir(dir, { recursive: true });
    const picture = async (name) => {
      await app.execAsync(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
      await app.screenshot(join(dir, `e2e-progress-${name}.png`));
    };
    const shown = await waitFor(bar, { timeout: 120_000, interval: 20, what: 'the progress bar' });
    assert.equal(shown.label, 'Opening big.pdf');
    await picture('opening');
    const along = await waitFor(async () => {
      const now = await bar();
      return now === null ? 'gone' : now.part >= 0.4 && 'along';
    }, { timeout: 240_000, interval: 20, what: 'the bar to move on' });
    if (along === 'along') await picture('bytes');

    await waitForTitle(app, 'big.pdf · Ovelo', { timeout: 240_000 });
    const states = await app.exec(() => window.e2eBar);
    const seen = states.filter(Boolean);
    assert.ok(seen.length > 0, 'the bar was shown');
    assert.ok(seen.every((s) => s.label === 'Opening big.pdf'), JSON.stringify(seen.slice(0, 5)));
    assert.equal(states.at(-1), null, 'the bar is gone once the document is shown');
    // The amounts it gave: the bytes received of the file's size where the bridge fetches the answer in slices
    // (a reader that brings the file whole tells none), then its one page measured.
    const bytes = seen.filter((s) => s.text && s.text.endsWith(' MB'));
    const pages = seen.filter((s) => s.text && s.text.endsWith(' pages'));
    for (const s of bytes) assert.equal(Number(s.max), SIZE, JSON.stringify(s));
    const received = bytes.map((s) => Number(s.now));
    assert.deepEqual(received, [...received].sort((a, b) => a - b), 'the bytes received only grow');
    for (const s of pages) assert.equal(s.max, '1', JSON.stringify(s));
    t.diagnostic(`bar states: ${seen.length}, with bytes: ${bytes.length} (last ${received.at(-1)}), with pages: ${pages.length}`);
  }));
