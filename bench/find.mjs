// Times find on a long document in the real program. No real 2,400-page manual is at hand, so the document
// is generated: 2,400 letter pages of 44 lines of manual-like prose each (about 3,000 characters a page),
// opened from the command line. For a common word ("the", in the bar before any text is read): the time
// from the query to its first match marked on its page, and to the full count; the same for a second word
// once the texts are read. Twice, each in a program of its own: once with the view at rest, once while the
// main area scrolls a little every frame, as a reader's wheel would; the gaps between those frames are
// summed up beside those of the same scroll without a search.
// Usage: bench/find.sh [PAGES], or node bench/find.mjs [PAGES] with OVELO_BIN and a display
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startOvelo } from '../tests/e2e/harness.mjs';
import { waitForDrawn, waitForTitle } from '../tests/e2e/viewer-helpers.mjs';
import { percentile } from './stats.mjs';

const { buildPdf } = createRequire(import.meta.url)('../tests/fixtures/make.js');
const pages = Number(process.argv[2] || 2400);

// Words drawn with weights near those of English prose: "the" is about one word in fourteen.
const WORDS = [
  ['the', 20],
  ['of', 12],
  ['and', 10],
  ['to', 10],
  ['a', 9],
  ['in', 8],
  ['is', 14],
  ['for', 10],
  ['with', 8],
  ['device', 6],
  ['setting', 5],
  ['press', 5],
  ['button', 5],
  ['menu', 5],
  ['screen', 5],
  ['select', 4],
  ['power', 4],
  ['cable', 4],
  ['mode', 4],
  ['value', 4],
  ['default', 3],
  ['option', 3],
  ['display', 3],
  ['network', 3],
  ['update', 3],
  ['battery', 3],
  ['signal', 2],
  ['channel', 2],
  ['warning', 2],
  ['section', 2],
  ['figure', 2],
  ['connect', 2],
  ['remove', 2],
  ['install', 2],
  ['check', 2],
  ['before', 2],
  ['calibration', 1],
];
const weights = WORDS.reduce((sum, [, w]) => sum + w, 0);

function manual(count) {
  let seed = 17;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
  const word = () => {
    let r = random() * weights;
    for (const [w, weight] of WORDS) if ((r -= weight) < 0) return w;
    return 'the';
  };
  const line = () => {
    let s = '';
    while (s.length < 78) s += `${s ? ' ' : ''}${word()}`;
    return s;
  };
  return buildPdf(
    Array.from({ length: count }, (_, p) => ({
      w: 612,
      h: 792,
      content:
        `BT /F2 14 Tf 56 740 Td (Chapter ${Math.floor(p / 40) + 1}, page ${p + 1}) Tj ET\n` +
        Array.from({ length: 44 }, (_, i) => `BT /F1 10 Tf 56 ${710 - i * 15} Td (${line()}) Tj ET\n`).join(''),
    })),
    'balanced',
  );
}

// In the page: searches for `query` (unless it is empty) and, when `scroll` is set, scrolls the main area
// 6 px a frame meanwhile, and for at least `ms`. Resolves with the gaps between the frames scrolled and, for
// a search, when its first match was marked on its page and when the full count showed (ms from the query).
function scrollAndFind(query, scroll, ms) {
  return new Promise((resolve) => {
    const main = document.getElementById('main');
    const count = document.getElementById('findn');
    const gaps = [];
    const times = { first: null, full: null };
    const t0 = performance.now();
    let scrolling = scroll;
    const done = () => {
      if (query && times.full === null) return;
      if (performance.now() - t0 < ms) return setTimeout(done, ms - (performance.now() - t0));
      scrolling = false;
      resolve({ gaps, times });
    };
    if (query) {
      new MutationObserver((records, observer) => {
        const now = performance.now() - t0;
        if (times.first === null && document.querySelector('.hit.cur')) times.first = now;
        if (/ of |No matches/.test(count.textContent)) {
          times.full = now;
          observer.disconnect();
          done();
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      const field = document.getElementById('findq');
      field.value = query;
      field.dispatchEvent(new Event('input'));
    } else {
      setTimeout(done, ms);
    }
    let last = t0;
    const frame = (t) => {
      gaps.push(t - last);
      last = t;
      main.scrollTop += 6;
      if (scrolling) requestAnimationFrame(frame);
    };
    if (scroll) requestAnimationFrame(frame);
  });
}

const frameSummary = ({ gaps }) => {
  if (!gaps.length) return 'no frame came meanwhile';
  const sorted = [...gaps].sort((a, b) => a - b);
  const p95 = percentile(sorted, 0.95);
  return (
    `frames ${String(gaps.length).padStart(4)}, p95 gap ${p95.toFixed(0).padStart(4)} ms, ` +
    `longest ${sorted.at(-1).toFixed(0).padStart(4)} ms, over 50 ms: ${gaps.filter((g) => g > 50).length}`
  );
};

const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-find-'));
const path = join(dir, 'manual.pdf');
await writeFile(path, manual(pages));
try {
  console.log(`${pages} generated pages`);
  for (const scroll of [false, true]) {
    const app = await startOvelo({ args: [path], cwd: dir });
    try {
      await waitForTitle(app, 'manual.pdf · Ovelo', { timeout: 120_000 });
      await waitForDrawn(app, 1, { timeout: 120_000 });
      if (scroll) console.log(`scrolling, no search: ${frameSummary(await app.exec(scrollAndFind, '', true, 3000))}`);
      await app.exec(() => document.getElementById('find').click());
      for (const [word, what] of [
        ['the', 'texts unread'],
        ['calibration', 'texts read'],
      ]) {
        const r = await app.exec(scrollAndFind, word, scroll, 0);
        const found = await app.exec(() => document.getElementById('findn').textContent);
        console.log(
          `${scroll ? 'scrolling' : 'at rest'}, "${word}" (${what}): first match ${r.times.first?.toFixed(0) ?? '-'} ms, ` +
            `full count ${r.times.full.toFixed(0)} ms (${found})`,
        );
        if (scroll) console.log(`  frames meanwhile: ${frameSummary(r)}`);
      }
    } finally {
      await app.quit();
    }
  }
} finally {
  await rm(dir, { recursive: true, force: true });
}
