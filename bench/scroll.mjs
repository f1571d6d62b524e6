// Times scrolling a long document in the real program: the gaps between the frames the web view shows
// (requestAnimationFrame timestamps) while the main area scrolls down at a steady reader's pace, at 150 %.
// The document is a real manual, R's reference manual of 2,415 pages from Debian's r-doc-pdf (scroll.sh
// installs it when it is missing and it may); without it, a generated report of 2,400 pages. Each run opens
// the document from the command line in a program of its own, zooms to 150 %, waits for the first page,
// scrolls for a few seconds and prints the frames' p95 and longest gap; the last line is the median of the
// runs. Beside the gaps: the share of frames in which a page in view was still blank (not yet drawn), and
// the same scroll back up over the pages just drawn, which is what the web view itself costs a frame.
// Usage: bench/scroll.sh [RUNS] [SECONDS], or node bench/scroll.mjs with OVELO_BIN and a display
// Environment: OVELO_SCROLL_PDF names another document to scroll; OVELO_PAGE_COLOUR (paper, dark, sepia) the
// page colour it is scrolled in.
import { access, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { startOvelo } from '../tests/e2e/harness.mjs';
import { chooseTone, clickElement, waitForDrawn, waitForTitle, waitForView } from '../tests/e2e/viewer-helpers.mjs';
import { reportDoc } from './report-doc.mjs';
import { median, percentile } from './stats.mjs';

const REAL_MANUAL = '/usr/share/R/doc/manual/refman.pdf';
const runs = Number(process.argv[2] || 5);
const seconds = Number(process.argv[3] || 4);
const tone = process.env.OVELO_PAGE_COLOUR;
const SPEED = 1500; // px a second: a little more than a page a second at 150 %

// In the page: scrolls the main area at speed px a second (down; up when negative) for ms, a step each frame,
// and resolves with the gaps between the frames and how many frames showed a page in view without its canvas.
function scrollFor(speed, ms) {
  return new Promise((resolve) => {
    const main = document.getElementById('main');
    const slots = [...document.querySelectorAll('#pages > .page')];
    const gaps = [];
    let blank = 0;
    let t0 = 0;
    let last = 0;
    let from = 0;
    // Whether a slot crossing the visible part of the main area has no canvas yet.
    const blankInView = () => {
      const top = main.scrollTop;
      const bottom = top + main.clientHeight;
      let lo = 0;
      let hi = slots.length - 1;
      while (lo < hi) {
        // the first slot whose bottom is below the top of the view
        const m = (lo + hi) >> 1;
        if (slots[m].offsetTop + slots[m].offsetHeight <= top) lo = m + 1;
        else hi = m;
      }
      for (let i = lo; i < slots.length && slots[i].offsetTop < bottom; i++) {
        if (!slots[i].querySelector(':scope > canvas, :scope > img')) return true;
      }
      return false;
    };
    const frame = (t) => {
      if (!t0) {
        t0 = last = t;
        from = main.scrollTop;
      } else {
        gaps.push(t - last);
        last = t;
        if (blankInView()) blank++;
      }
      if (t - t0 >= ms) {
        resolve({ gaps, blank, pages: document.getElementById('pg').value });
        return;
      }
      main.scrollTop = from + (speed * (t - t0)) / 1000;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

function summary({ gaps, blank }) {
  const sorted = [...gaps].sort((a, b) => a - b);
  return {
    frames: gaps.length,
    p95: percentile(sorted, 0.95),
    max: sorted.at(-1),
    over: gaps.filter((g) => g > 50).length,
    blank: blank / gaps.length,
  };
}

const line = (f) =>
  `frames ${String(f.frames).padStart(4)}, p95 gap ${f.p95.toFixed(0).padStart(4)} ms, ` +
  `longest ${f.max.toFixed(0).padStart(4)} ms, over 50 ms: ${f.over}, a page blank in ${(100 * f.blank).toFixed(0)} % of frames`;

async function documentToScroll(dir) {
  const chosen = process.env.OVELO_SCROLL_PDF || REAL_MANUAL;
  try {
    await access(chosen);
    return { path: chosen, what: `${basename(chosen)} (a real manual)` };
  } catch {
    const path = join(dir, 'report-2400.pdf');
    await writeFile(path, reportDoc(2400));
    return { path, what: `report-2400.pdf (generated; ${chosen} is missing)` };
  }
}

async function scrollRun(path, ms) {
  const app = await startOvelo({ args: [path] });
  try {
    await waitForTitle(app, `${basename(path)} · Ovelo`, { timeout: 120_000 });
    await waitForDrawn(app, 1, { timeout: 120_000 });
    // The first view of a Letter page is 147 %; the next zoom step is 150 %.
    await clickElement(app, '#zin');
    await waitForView(app, (s) => s.zl, '150%');
    await waitForDrawn(app, 1, { timeout: 120_000 });
    if (tone) await chooseTone(app, tone);
    const down = await app.exec(scrollFor, SPEED, ms);
    return { down, back: await app.exec(scrollFor, -SPEED, ms) };
  } finally {
    await app.quit();
  }
}

const dir = await mkdtemp(join(tmpdir(), 'ovelo-bench-scroll-'));
try {
  const { path, what } = await documentToScroll(dir);
  console.log(`scrolling ${what} at 150 %${tone ? ` in ${tone}` : ''}, ${SPEED} px/s for ${seconds} s, ${runs} runs`);
  const figures = [];
  for (let i = 0; i < runs; i++) {
    const run = await scrollRun(path, seconds * 1000);
    const f = { down: summary(run.down), back: summary(run.back) };
    figures.push(f);
    console.log(`  run ${i + 1}: ${line(f.down)}, reached page ${run.down.pages}`);
    console.log(`         back up over drawn pages: ${line(f.back)}`);
  }
  for (const way of ['down', 'back']) {
    const pick = (k) => median(figures.map((f) => f[way][k]));
    console.log(
      `median of ${runs}${way === 'back' ? ', back up over drawn pages' : ''}: p95 gap ${pick('p95').toFixed(0)} ms, ` +
        `longest ${pick('max').toFixed(0)} ms, a page blank in ${(100 * pick('blank')).toFixed(0)} % of frames`,
    );
  }
} finally {
  await rm(dir, { recursive: true, force: true });
}
