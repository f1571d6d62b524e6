// The progress bar in the real program: a large document named on the command line shows the bar while
// its bytes come and the library opens it, and the bar goes once the document is shown. With the web-process
// extension the file arrives whole, and the bar tells no amount until the pages are measured; without it
// the bridge fetches the answer in slices and the bar tells the bytes received of the file's size.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { install, startOvelo, waitFor, workDir } from './harness.mjs';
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
    const state =
      !el || el.classList.contains('hide')
        ? null
        : { label: at('aria-label'), now: at('aria-valuenow'), max: at('aria-valuemax'), text: at('aria-valuetext') };
    if (seen.length === 0 || JSON.stringify(state) !== JSON.stringify(seen.at(-1))) seen.push(state);
  };
  snap();
  new MutationObserver(snap).observe(document.body, { subtree: true, childList: true, attributes: true });
  return true;
};

const bar = (app) =>
  app.exec(() => {
    const el = document.getElementById('progress');
    if (!el || el.classList.contains('hide')) return null;
    return {
      label: el.getAttribute('aria-label'),
      part: el.getAttribute('aria-valuenow') / el.getAttribute('aria-valuemax'),
    };
  });

// A picture of the window once the page has painted what it holds now.
async function picture(app, name) {
  const dir = join(process.cwd(), 'test-results');
  await mkdir(dir, { recursive: true });
  await app.execAsync(() => new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted))));
  await app.screenshot(join(dir, `e2e-progress-${name}.png`));
}

describe('a 1 GiB document from the command line: the bar while it opens, gone once it is shown', () => {
  let work;
  before(async () => {
    work = await workDir();
    await sparseDocument(join(work.dir, 'big.pdf'), SIZE);
  });
  after(() => work?.remove());

  for (const extension of [true, false]) {
    const name = extension ? 'with-extension' : 'sliced';
    test(
      extension ? 'with the extension: no amount while the bytes come' : 'without it: the bytes received of the size',
      { timeout: 300_000 },
      async (t) => {
        const program = await install({ extension });
        let app;
        t.after(async () => {
          await app?.quit();
          await program.remove();
        });
        app = await startOvelo({
          args: ['big.pdf'],
          cwd: work.dir,
          bin: program.bin,
          ready: recordBar,
          readyTimeout: 60_000,
        });

        // Pictures of the window with the bar in it: as soon as it shows and, when it tells how many bytes
        // have come, a good part of the way along.
        const shown = await waitFor(() => bar(app), { timeout: 120_000, interval: 20, what: 'the progress bar' });
        assert.equal(shown.label, 'Opening big.pdf');
        await picture(app, `${name}-opening`);
        const along = await waitFor(
          async () => {
            const now = await bar(app);
            return now === null ? 'gone' : now.part >= 0.4 && 'along';
          },
          { timeout: 240_000, interval: 20, what: 'the bar to move on' },
        );
        if (along === 'along') await picture(app, `${name}-along`);

        await waitForTitle(app, 'big.pdf · Ovelo', { timeout: 240_000 });
        const states = await app.exec(() => window.e2eBar);
        const seen = states.filter(Boolean);
        assert.ok(seen.length > 0, 'the bar was seen');
        assert.ok(
          seen.every((s) => s.label === 'Opening big.pdf'),
          JSON.stringify(seen.slice(0, 5)),
        );
        assert.equal(states.at(-1), null, 'the bar is gone once the document is shown');
        const bytes = seen.filter((s) => s.text && s.text.endsWith(' MB'));
        const pages = seen.filter((s) => s.text && s.text.endsWith(' pages'));
        for (const s of bytes) assert.equal(Number(s.max), SIZE, JSON.stringify(s));
        const received = bytes.map((s) => Number(s.now));
        assert.deepEqual(
          received,
          [...received].sort((a, b) => a - b),
          'the bytes received only grow',
        );
        if (extension) assert.deepEqual(bytes, [], 'a file that arrives whole tells no amount');
        else assert.equal(received.at(-1), SIZE, 'the bar follows the slices to the last');
        for (const s of pages) assert.equal(s.max, '1', JSON.stringify(s));
        t.diagnostic(`bar states: ${seen.length}, with bytes: ${bytes.length}, with pages: ${pages.length}`);
      },
    );
  }
});
