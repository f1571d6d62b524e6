// The cost of a turned page colour in the real program, on R's reference manual of 2,415 pages: the time from
// a layout to the page in view holding its drawing, for Paper, Dark and Sepia on a few pages across the
// manual, and the web process's peak resident memory while scrolling at 150 %; each with its ratio to Paper.
// Runs take turns between the colours, each in a program of its own. The frames while scrolling come from
// scroll.sh with OVELO_PAGE_COLOUR set.
// Usage: bench/page-colours.sh [RUNS], or node bench/page-colours.mjs [RUNS] with OVELO_BIN and a display
import { basename } from 'node:path';
import { startOvelo, watchResident } from '../tests/e2e/harness.mjs';
import { chooseTone, clickElement, waitForDrawn, waitForTitle, waitForView } from '../tests/e2e/viewer-helpers.mjs';
import { median } from './stats.mjs';

const MANUAL = process.env.OVELO_SCROLL_PDF || '/usr/share/R/doc/manual/refman.pdf';
const runs = Number(process.argv[2] || 3);
const TONES = ['paper', 'dark', 'sepia'];
const PAGES = [1, 2, 300, 1200, 2400];
const REPEATS = 3; // layouts timed on each page a run

// In the page: goes to page n and waits until it is drawn.
function showPage(n) {
  return new Promise((resolve) => {
    const pg = document.getElementById('pg');
    pg.value = n;
    pg.dispatchEvent(new Event('change'));
    const wait = () => {
      const el = document.querySelector(`#pages > .page[data-n="${n}"]`);
      if (el && el.querySelector(':scope > canvas')) setTimeout(resolve, 300);
      else setTimeout(wait, 20);
    };
    wait();
  });
}

// In the page: lays the column out again (Fit) and resolves with the ms until page n holds its new drawing.
function drawTime(n) {
  return new Promise((resolve) => {
    const pages = document.getElementById('pages');
    const watch = new MutationObserver(() => {
      const el = pages.children[n - 1];
      if (!el || !el.querySelector(':scope > canvas')) return;
      watch.disconnect();
      resolve(performance.now() - t0);
    });
    watch.observe(pages, { childList: true, subtree: true });
    const t0 = performance.now();
    document.getElementById('fit').click();
  });
}

// In the page: scrolls the main area down at speed px a second for ms.
function scrollFor(speed, ms) {
  return new Promise((resolve) => {
    const main = document.getElementById('main');
    const from = main.scrollTop;
    let t0 = 0;
    const frame = (t) => {
      t0 ||= t;
      main.scrollTop = from + (speed * (t - t0)) / 1000;
      if (t - t0 < ms) requestAnimationFrame(frame);
      else resolve();
    };
    requestAnimationFrame(frame);
  });
}

async function run(tone) {
  const app = await startOvelo({ args: [MANUAL] });
  try {
    await waitForTitle(app, `${basename(MANUAL)} · Ovelo`, { timeout: 120_000 });
    await waitForDrawn(app, 1, { timeout: 120_000 });
    await chooseTone(app, tone);
    const times = {};
    for (const n of PAGES) {
      await app.exec(showPage, n);
      await app.exec(drawTime, n); // the first Fit also leaves the first view's cap
      times[n] = [];
      for (let i = 0; i < REPEATS; i++) times[n].push(await app.exec(drawTime, n));
    }
    await app.exec(showPage, 1);
    await clickElement(app, '#zl');
    await waitForView(app, (s) => s.zl, '100%');
    await clickElement(app, '#zin');
    await clickElement(app, '#zin');
    await clickElement(app, '#zin');
    await waitForView(app, (s) => s.zl, '150%');
    await app.exec(showPage, 1);
    const resident = await watchResident(app.pid);
    await app.exec(scrollFor, 1500, 6000);
    const { start, peak } = await resident();
    return { times, web: { start: start.web, peak: peak.web } };
  } finally {
    await app.quit();
  }
}

console.log(`page colours on ${basename(MANUAL)}, ${runs} runs of each, taking turns`);
const results = Object.fromEntries(TONES.map((t) => [t, []]));
for (let i = 0; i < runs; i++) {
  for (const tone of TONES) {
    const r = await run(tone);
    results[tone].push(r);
    const each = PAGES.map((n) => `p${n} ${median(r.times[n]).toFixed(0)}`).join(', ');
    console.log(`  run ${i + 1} ${tone.padEnd(5)}: draw ms ${each}; web process ${r.web.start} -> ${r.web.peak} MB`);
  }
}
const drawMedian = (tone, n) => median(results[tone].flatMap((r) => r.times[n]));
const peakMedian = (tone) => median(results[tone].map((r) => r.web.peak));
for (const tone of TONES) {
  const pages = PAGES.map((n) => {
    const ms = drawMedian(tone, n);
    return `p${n} ${ms.toFixed(0)} ms (${(ms / drawMedian('paper', n)).toFixed(2)}×)`;
  });
  const all =
    PAGES.reduce((s, n) => s + drawMedian(tone, n), 0) / PAGES.reduce((s, n) => s + drawMedian('paper', n), 0);
  console.log(
    `median ${tone.padEnd(5)}: ${pages.join(', ')}; all pages ${all.toFixed(2)}× Paper; ` +
      `peak web process while scrolling ${peakMedian(tone)} MB (${(peakMedian(tone) / peakMedian('paper')).toFixed(2)}×)`,
  );
}
