// Text in fonts the document does not embed, in the real program: CJK text through the CMaps and the
// standard fonts through the font data, both served from the program's own page files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { screenOnFailure, startOvelo, waitFor, workDir } from './harness.mjs';
import { chooseFile, waitForTitle } from './viewer-helpers.mjs';
import {
  textLayout,
  readInk,
  pageAreas,
  inkProblems,
  cjkSquares,
  readText,
  expectedText,
  drawWithLibrary,
  symbolFontProblems,
  STANDARD_FONT_DATA,
} from '../fixtures/text-ink.mjs';

// Keeps the library itself as window.e2eLib, every document the page opens as window.e2eDoc and the scale each
// page was drawn at in window.e2eScales; the page looks the library up at each load, so wrapping it now
// covers the next one.
function watchTheLibrary() {
  const real = window.pdfjsLib;
  window.e2eLib = real;
  window.e2eScales = {};
  window.pdfjsLib = {
    ...real,
    getDocument(src) {
      const task = real.getDocument(src);
      // Runs before the page's own continuation, so the page gets the watched getPage.
      task.promise.then(
        (doc) => {
          window.e2eDoc = doc;
          const getPage = doc.getPage.bind(doc);
          doc.getPage = async (n) => {
            const page = await getPage(n);
            if (!page.e2eWatched) {
              page.e2eWatched = true;
              const render = page.render.bind(page);
              page.render = (params) => {
                window.e2eScales[n] = params.viewport.scale;
                return render(params);
              };
            }
            return page;
          };
        },
        () => {},
      );
      return task;
    },
  };
}

const slotCanvas = (n) => `#pages > .page[data-n="${n}"] > canvas`;

async function showPage(app, n) {
  await app.exec((n) => document.querySelector(`#pages > .page[data-n="${n}"]`).scrollIntoView(), n);
  await waitFor(() => app.exec((css) => Boolean(document.querySelector(css)), slotCanvas(n)), {
    timeout: 20_000,
    what: `page ${n} drawn`,
  });
}

test(
  'CJK text and the standard fonts are drawn where they stand and read back, chosen in the picker',
  { timeout: 180_000 },
  (t) =>
    screenOnFailure('text-fonts', async () => {
      const work = await workDir({ 'cjk.pdf': 'cjk.pdf', 'standard-fonts.pdf': 'standard-fonts.pdf' });
      let app;
      t.after(async () => {
        await app?.quit();
        await work.remove();
      });
      app = await startOvelo({ cwd: work.dir });
      await app.exec(watchTheLibrary);

      await chooseFile(app, join(work.dir, 'cjk.pdf'));
      await waitForTitle(app, 'cjk.pdf · Ovelo');
      for (const [i, { lang }] of textLayout('cjk.pdf').entries()) {
        const n = i + 1;
        await showPage(app, n);
        const { lines, page, areas } = pageAreas('cjk.pdf', n);
        const inks = await app.exec(readInk, slotCanvas(n), page, areas);
        assert.deepEqual(inkProblems(lines, inks), [], lang);
        lines.forEach((line, k) => assert.deepEqual(cjkSquares(inks[k], line), { empty: [], alike: [] }, line.text));
        assert.deepEqual(await app.exec(readText, 'e2eDoc', n), expectedText(lines), lang);
      }

      await chooseFile(app, join(work.dir, 'standard-fonts.pdf'));
      await waitForTitle(app, 'standard-fonts.pdf · Ovelo');
      await showPage(app, 1);
      const { lines, page, areas } = pageAreas('standard-fonts.pdf', 1);
      const inks = await app.exec(readInk, slotCanvas(1), page, areas);
      assert.deepEqual(inkProblems(lines, inks), []);
      assert.deepEqual(await app.exec(readText, 'e2eDoc', 1), expectedText(lines));
      // Symbol and ZapfDingbats drawn with the library's font data, as the library draws them itself.
      const scale = await app.exec(() => window.e2eScales[1]);
      const b64 = (await readFile(join(work.dir, 'standard-fonts.pdf'))).toString('base64');
      await app.exec(drawWithLibrary, 'e2eLib', b64, 1, scale, STANDARD_FONT_DATA, 'e2e-with-data');
      await app.exec(drawWithLibrary, 'e2eLib', b64, 1, scale, {}, 'e2e-without-data');
      const withData = await app.exec(readInk, '#e2e-with-data', page, areas);
      const without = await app.exec(readInk, '#e2e-without-data', page, areas);
      assert.deepEqual(symbolFontProblems(lines, inks, withData, without), []);
    }),
);
