// Reading the text in the real program: the X pointer selects a phrase on a page and Ctrl+C copies it as
// plain text; Ctrl+F finds a word whose first match is on a later page, the page field follows, and
// Escape closes the bar and clears the marks.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { pressKeys, run, screenOnFailure, startOvelo, typeText, waitFor, workDir, xdotool } from './harness.mjs';
import { viewState, waitForDrawn, waitForTitle, waitForView } from './viewer-helpers.mjs';

// Screen points over characters a and b (both included) of the text item of page n that begins with
// `start`: a quarter into a, three quarters into b. Without a window manager under Xvfb the window sits
// at 0,0, so page coordinates are screen coordinates.
const pointsOver = (app, n, start, a, b) =>
  app.exec(
    (i, s, x, y) => {
      const span = [...document.querySelectorAll(`#pages > .page[data-n="${i}"] .tl > span`)].find((el) =>
        el.textContent.startsWith(s),
      );
      const at = (c, f) => {
        const range = document.createRange();
        range.setStart(span.firstChild, c);
        range.setEnd(span.firstChild, c + 1);
        const r = range.getBoundingClientRect();
        return [Math.round(r.left + f * r.width), Math.round(r.top + r.height / 2)];
      };
      return [at(x, 0.25), at(y, 0.75)];
    },
    n,
    start,
    a,
    b,
  );

// Drags the X pointer from one screen point to another with the first button, and returns once the page has
// had the release: the web view hands the pointer's events to the page one at a time, so a script run right
// after the drag can come before its last moves.
async function pointerDrag(app, from, to) {
  await app.exec(() => {
    window.e2eReleased = false;
    window.addEventListener('mouseup', () => setTimeout(() => (window.e2eReleased = true)), { once: true });
  });
  await xdotool('mousemove', ...from);
  await xdotool('mousedown', 1);
  for (let k = 1; k <= 8; k++) {
    await xdotool(
      'mousemove',
      Math.round(from[0] + ((to[0] - from[0]) * k) / 8),
      Math.round(from[1] + ((to[1] - from[1]) * k) / 8),
    );
  }
  await xdotool('mouseup', 1);
  await waitFor(() => app.exec(() => window.e2eReleased), { what: 'the page to have the button released' });
}

const findState = (app) =>
  app.exec(() => {
    const bar = document.getElementById('findbar');
    const mark = document.querySelector('.hit.cur');
    const view = document.getElementById('main').getBoundingClientRect();
    const r = mark && mark.getBoundingClientRect();
    return {
      shown: !!bar && !bar.classList.contains('hide'),
      focused: document.activeElement.id || document.activeElement.tagName,
      query: document.getElementById('findq')?.value,
      count: bar ? document.getElementById('findn').textContent : null,
      marks: document.querySelectorAll('.hit').length,
      current: mark && [
        mark.textContent,
        Number(mark.closest('.page').dataset.n),
        r.top >= view.top && r.bottom <= view.bottom,
      ],
      pg: document.getElementById('pg').value,
    };
  });

// Starts the program on a fixture and waits until page 1 is drawn with its text layer and what `more` (a
// selector within page 1) names.
async function startReading(file, more = '.tl > .tl-end') {
  const work = await workDir({ [file]: file });
  const app = await startOvelo({ args: [file], cwd: work.dir });
  await waitForTitle(app, `${file} · Ovelo`);
  await waitForDrawn(app, 1);
  for (const css of new Set(['.tl > .tl-end', more])) {
    await waitFor(() => app.exec((c) => document.querySelector(`#pages > .page[data-n="1"] ${c}`), css), {
      what: `${css} on page 1`,
    });
  }
  return { app, work };
}

describe('reading the text of sample.pdf', () => {
  let app;
  let work;
  let win;
  before(
    async () => {
      ({ app, work } = await startReading('sample.pdf'));
      win = await app.windowId();
    },
    { timeout: 120_000 },
  );
  after(
    async () => {
      await app?.quit();
      await work?.remove();
    },
    { timeout: 60_000 },
  );

  test('the pointer selects a phrase on page 1 and Ctrl+C copies it as plain text', { timeout: 60_000 }, () =>
    screenOnFailure('find-select', async () => {
      // "This short document lets you try the viewer: ..."
      const [from, to] = await pointsOver(app, 1, 'This short', 0, 18);
      await pointerDrag(app, from, to);
      assert.equal(await app.exec(() => getSelection().toString()), 'This short document');
      await app.exec(() =>
        window.addEventListener(
          'copy',
          (e) => {
            window.e2eCopied = [[...e.clipboardData.types], e.clipboardData.getData('text/plain')];
          },
          { once: true },
        ),
      );
      await pressKeys(win, 'ctrl+c');
      const copied = await waitFor(() => app.exec(() => window.e2eCopied), { what: 'the copy' });
      assert.deepEqual(copied, [['text/plain'], 'This short document']);
    }),
  );

  test(
    'Ctrl+F finds a word first on page 3: the page field follows; Enter steps; Escape closes and clears',
    { timeout: 60_000 },
    async () => {
      await pressKeys(win, 'ctrl+f');
      await waitFor(async () => (await findState(app)).focused === 'findq', { what: 'the find field focused' });
      await typeText(win, 'quartz');
      // Page 3 has "sphinx of black quartz" on every other one of its 34 lines. "quart" has as many
      // matches, so the search of the whole word is the one waited for.
      let s = await waitFor(
        async () => {
          const now = await findState(app);
          return now.query === 'quartz' && now.count === '1 of 17' && now.current ? now : null;
        },
        { what: 'the first of 17 matches' },
      );
      assert.deepEqual(s.current, ['quartz', 3, true]);
      await waitForView(app, (v) => v.pg, '3');
      await pressKeys(win, 'Return');
      s = await waitFor(
        async () => {
          const now = await findState(app);
          return now.count === '2 of 17' ? now : null;
        },
        { what: 'the second match' },
      );
      assert.deepEqual([s.current, s.pg], [['quartz', 3, true], '3']);
      await pressKeys(win, 'Escape');
      s = await waitFor(
        async () => {
          const now = await findState(app);
          return now.shown ? null : now;
        },
        { what: 'the bar to close' },
      );
      assert.deepEqual([s.count, s.marks, s.focused], ['', 0, 'main']);
    },
  );
});

describe('selecting on a page with a link', () => {
  let app;
  let work;
  before(
    async () => {
      ({ app, work } = await startReading('linked-text.pdf', '.links > a'));
    },
    { timeout: 120_000 },
  );
  after(
    async () => {
      await app?.quit();
      await work?.remove();
    },
    { timeout: 60_000 },
  );

  test(
    'a drag from line one over the link to line three selects all three, and Ctrl+C puts them on the clipboard',
    { timeout: 60_000 },
    () =>
      screenOnFailure('find-select-link', async () => {
        // "Selecting on this page", the link "Go to the second page", "runs over the link above."
        const [from] = await pointsOver(app, 1, 'Selecting', 10, 10);
        const [, to] = await pointsOver(app, 1, 'runs', 3, 3);
        await pointerDrag(app, from, to);
        const want = 'on this page\nGo to the second page\nruns';
        assert.equal((await app.exec(() => getSelection().toString())).replace(/\n+/g, '\n'), want);
        await pressKeys(await app.windowId(), 'ctrl+c');
        const pasted = await waitFor(
          async () => {
            const text = await run('xclip', ['-o', '-selection', 'clipboard']).catch(() => '');
            return text.includes('runs') ? text : null;
          },
          { what: 'the text on the clipboard' },
        );
        assert.equal(pasted.replace(/\n+/g, '\n'), want);
        assert.equal((await viewState(app)).pg, '1', 'the link was not followed');
      }),
  );
});
