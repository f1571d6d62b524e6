// Printing: the ways out in their order, the preparation that draws every page one at a time and
// always ends, Ctrl/Cmd+P, and the printed output itself.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, tempDir } from './harness.mjs';
import { withViewer, openFixture, settle, state, nextCall, answer, fixtureBytes, nextTask } from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The web view's own print function, counted instead of opening a dialog.
const countPrints = 'window.__prints = 0; window.print = () => { window.__prints++; };';
const prints = (page) => page.evaluate(() => window.__prints);
const PREPARING_40 = 'Preparing 40 pages for printing…';
const PRINT_SCALE = 150 / 72; // a Letter page at 150 dots per inch

// Every slot holds a drawing (canvas or image) when print_page arrives.
const allSheets = (page) =>
  page.evaluate(() => [...document.querySelectorAll('#pages .page')].every((el) => el.firstChild));

describe('print through the host', () => {
  test('40 pages with a few drawn: the notice, the others one at a time in order, then print_page', () =>
    withViewer(browser, { host: true, init: countPrints }, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      const drawnBefore = (await state(page)).slots.filter((x) => x.canvas).length;
      assert.ok(drawnBefore >= 2 && drawnBefore <= 3, `${drawnBefore} drawn`);
      await page.evaluate(() => {
        window.__hooks.maxInFlight = 0;
        window.__hooks.renders.length = 0;
      });
      await page.click('#print');
      assert.equal((await state(page)).toast, PREPARING_40);
      const call = await nextCall(page, 'print_page');
      assert.deepEqual(call.args, {});
      assert.equal(await allSheets(page), true);
      const hooks = await page.evaluate(() => ({ max: window.__hooks.maxInFlight, renders: window.__hooks.renders }));
      assert.equal(hooks.max, 1);
      // The pages not yet drawn for the screen, in order, and every page again at print resolution (the
      // fit scale of 147 % at ratio 1 gives the screen 106 dots per inch).
      const screen = hooks.renders.filter((r) => r.scale < PRINT_SCALE);
      assert.deepEqual(
        screen.map((r) => r.n),
        Array.from({ length: 40 - drawnBefore }, (_, i) => i + drawnBefore + 1),
      );
      assert.deepEqual(
        hooks.renders.filter((r) => r.scale >= PRINT_SCALE),
        Array.from({ length: 40 }, (_, i) => ({ n: i + 1, scale: PRINT_SCALE })),
      );
      await answer(page, call.index, { value: null });
      await nextTask(page); // the answer has been taken
      assert.equal(await prints(page), 0);
    }));

  test('with every slot drawn: no notice, straight to print_page', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openFixture(page, 'three.pdf');
      for (let i = 0; i < 8; i++) await page.click('#zout'); // 25 %: all three in view
      await settle(page);
      await page.click('#print');
      await nextCall(page, 'print_page');
      assert.equal((await state(page)).toast, null);
    }));

  test("print_page rejecting runs the page's own print", () =>
    withViewer(browser, { host: true, init: countPrints }, async (page) => {
      await openFixture(page, 'three.pdf');
      await page.click('#print');
      await answer(page, (await nextCall(page, 'print_page')).index, { error: 'no print operation' });
      await page.waitForFunction(() => window.__prints === 1);
    }));

  test('a zoom during the preparation: it ends with the new layout drawn', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.evaluate(() => window.__hooks.hold.add(6));
      await page.click('#print');
      await page.waitForFunction(() => window.__hooks.held.length === 1);
      await page.click('#zout');
      await page.evaluate(() => {
        window.__hooks.hold.clear();
        window.__hooks.release();
      });
      await nextCall(page, 'print_page');
      const s = await state(page);
      assert.equal(s.zl, '125%');
      assert.ok(
        s.slots.every((x) => x.canvas && x.canvas[0] === Math.floor(612 * 1.25)),
        'every slot drawn at 125 %',
      );
    }));

  // The old document's slots number pages the new one may not have: the preparation goes on with the new
  // document's slots, and the print after it comes too.
  test('another document opened during the preparation: it is the one printed, and the next print comes', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await page.evaluate(() => window.__hooks.hold.add(6));
      await page.click('#print');
      await page.waitForFunction(() => window.__hooks.held.length === 1);
      await openFixture(page, 'three.pdf', { wait: false });
      await page.evaluate(() => {
        window.__hooks.hold.clear();
        window.__hooks.release();
      });
      await answer(page, (await nextCall(page, 'print_page')).index, { value: null });
      const s = await state(page);
      assert.equal(s.slots.length, 3);
      assert.ok(
        s.slots.every((x) => x.canvas),
        'every page of three.pdf drawn',
      );
      await page.click('#print');
      await nextCall(page, 'print_page');
    }));

  test('a page that fails to render does not hold printing up', () =>
    withViewer(browser, { host: true }, async (page) => {
      await page.evaluate(() => window.__hooks.fail.add(5));
      await openFixture(page, 'pages-12.pdf');
      await page.click('#print');
      await nextCall(page, 'print_page');
      const s = await state(page);
      assert.equal(s.slots[4].child, null);
      assert.equal(s.slots.filter((x) => x.canvas).length, 11);
    }));

  test('past the canvas budget the printout keeps every sheet as an image', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      for (let i = 0; i < 5; i++) await page.click('#zin'); // 147 % -> 300 %: ~17 MB a canvas, ~15 fit 256 MiB
      await settle(page);
      await page.click('#print');
      await nextCall(page, 'print_page');
      const kinds = (await state(page)).slots.map((x) => x.child);
      assert.ok(kinds.every(Boolean), 'every slot holds a sheet');
      assert.ok(kinds.filter((k) => k === 'IMG').length > 20, `images: ${kinds.filter((k) => k === 'IMG').length}`);
      const ready = await page.evaluate(() =>
        [...document.querySelectorAll('.page img')].every((i) => i.complete && i.naturalWidth === 1836),
      );
      assert.equal(ready, true);
    }));

  test('while the print is under way, a page let go for the budget is drawn again when it comes near', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      for (let i = 0; i < 3; i++) await page.click('#zin'); // 200 %: let go, a page keeps only its print picture
      await settle(page);
      await page.click('#print');
      await nextCall(page, 'print_page'); // not answered: the print is still on
      await page.keyboard.press('End');
      await settle(page);
      const last = (await state(page)).slots[39];
      assert.ok(last.canvas, `page 40 shows ${last.child}`);
      assert.equal(await page.$$eval('.page[data-n="40"] > .sheet', (els) => els.length), 1, 'its print picture stays');
    }));

  test('past the canvas budget below print resolution, a page let go keeps only its print picture', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      for (let i = 0; i < 3; i++) await page.click('#zin'); // 200 % at ratio 1: coarser than print, ~7.7 MB a canvas
      await settle(page);
      assert.equal((await state(page)).zl, '200%');
      await page.click('#print');
      await nextCall(page, 'print_page');
      const slots = await page.evaluate(() =>
        [...document.querySelectorAll('#pages > .page')].map((el) => ({
          first: el.firstElementChild.tagName + (el.firstElementChild.classList.contains('sheet') ? '.sheet' : ''),
          sheets: [...el.querySelectorAll(':scope > .sheet')].map((img) => img.complete && img.naturalWidth),
        })),
      );
      assert.ok(
        slots.every((x) => x.sheets.length === 1 && x.sheets[0] === 1275),
        'one print picture each, 150 dpi',
      );
      const firsts = slots.map((x) => x.first);
      assert.ok(
        firsts.every((f) => f === 'CANVAS' || f === 'IMG.sheet'),
        firsts.join(' '),
      );
      assert.ok(firsts.filter((f) => f === 'IMG.sheet').length > 0, 'some canvases were let go');
    }));
});

// Once printed, the page keeps to its canvas budget again: the sheets kept as images go, and the pages
// near the view are drawn. A browser announces the print's end with afterprint; the host's answer to
// print_page says it too, also for a web view that sends no print events at all (a cancelled dialog).
describe('after the print', () => {
  const printEvents = () => {
    for (const type of ['beforeprint', 'afterprint']) window.dispatchEvent(new Event(type));
  };
  const ways = [
    {
      what: 'through the host',
      host: true,
      print: async (page) => {
        const call = await nextCall(page, 'print_page');
        await page.evaluate(printEvents); // the host has the page print itself
        await answer(page, call.index, { value: null });
      },
    },
    {
      what: 'through the host, with no print events',
      host: true,
      print: async (page) => answer(page, (await nextCall(page, 'print_page')).index, { value: null }),
    },
    {
      what: 'in a plain browser',
      init: `window.print = () => { (${printEvents})(); window.__prints = 1; };`,
      print: (page) => page.waitForFunction(() => window.__prints === 1),
    },
  ];
  // Past the canvas budget the far pages were let go while printing: at 300 % (sharper than print) each became
  // an image of its canvas, at 200 % (coarser) it kept only its print picture, which the screen never shows.
  const zooms = [
    { zins: 5, zl: '300%', mb: 17 },
    { zins: 3, zl: '200%', mb: 7.7 },
  ];
  const mb = (slots) => slots.reduce((t, x) => t + (x.canvas ? x.canvas[0] * x.canvas[1] * 4 : 0), 0) / 2 ** 20;
  for (const { what, host, init, print } of ways) {
    for (const zoom of zooms) {
      test(`${what}, at ${zoom.zl}: the printed sheets are let go, far canvases too, and let-go pages are drawn again`, () =>
        withViewer(browser, { host, init }, async (page) => {
          await openFixture(page, 'pages-40.pdf');
          for (let i = 0; i < zoom.zins; i++) await page.click('#zin');
          await settle(page);
          assert.equal((await state(page)).zl, zoom.zl);
          await page.click('#print');
          await print(page);
          await settle(page);
          // Where printing left the view, then further down, then back to page 1 (let go while printing).
          for (const move of [
            null,
            () =>
              page.evaluate(() => {
                document.getElementById('main').scrollTop = 30000;
              }),
            () => page.keyboard.press('Home'),
          ]) {
            if (move) {
              await move();
              await settle(page);
            }
            const s = await state(page);
            assert.deepEqual(
              s.slots.filter((x) => x.child === 'IMG').map((x) => x.n),
              [],
              'no sheet images',
            );
            assert.equal(await page.$$eval('#pages img', (imgs) => imgs.length), 0, 'no print pictures');
            assert.ok(mb(s.slots) <= 256 + zoom.mb, `${mb(s.slots)} MiB of canvases`);
            assert.ok(
              s.slots.filter((x) => x.inBand).every((x) => x.canvas),
              'the pages near the view are drawn',
            );
          }
        }));
    }
  }
});

describe('print without the host', () => {
  test('the Android bridge gets the bytes: no preparation, no notice', () =>
    withViewer(
      browser,
      {
        init: `${countPrints} window.OveloAndroid = { calls: [], save() {}, print(d, n) { this.calls.push([d, n]); } };`,
      },
      async (page) => {
        await openFixture(page, 'pages-40.pdf');
        const before = await page.evaluate(() => window.__hooks.renders.length);
        await page.click('#print');
        assert.deepEqual(await page.evaluate(() => window.OveloAndroid.calls), [
          [fixtureBytes('pages-40.pdf').toString('base64'), 'pages-40.pdf'],
        ]);
        assert.equal(await page.evaluate(() => window.__hooks.renders.length), before);
        assert.equal((await state(page)).toast, null);
        assert.equal(await prints(page), 0);
      },
    ));

  test('a plain browser prepares, then prints', () =>
    withViewer(browser, { init: countPrints }, async (page) => {
      await openFixture(page, 'pages-40.pdf');
      await page.click('#print');
      await page.waitForFunction(() => window.__prints === 1);
      assert.equal(await allSheets(page), true);
    }));

  test('inside a frame: only the notice', () =>
    withViewer(browser, { init: countPrints }, async (page) => {
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            const frame = document.createElement('iframe');
            frame.src = 'index.html';
            frame.style.cssText = 'position:fixed;inset:0;width:100%;height:100%';
            frame.onload = resolve;
            document.body.append(frame);
          }),
      );
      const frame = page.frames()[1];
      await frame.setInputFiles('#fi', 'tests/fixtures/out/pages-12.pdf');
      await frame.waitForFunction(() => document.querySelector('.page canvas'));
      await settle(frame); // the rest of the band is drawn after the view
      const before = await frame.evaluate(() => window.__hooks.renders.length);
      await frame.click('#print');
      await frame.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
      assert.equal(
        await frame.evaluate(() => document.getElementById('toast').textContent),
        'Printing is blocked inside this preview. Tap Save, then print the saved file from your PDF app.',
      );
      await nextTask(frame); // the print that showed the notice has ended
      assert.equal(await frame.evaluate(() => window.__prints), 0);
      assert.equal(await frame.evaluate(() => window.__hooks.renders.length), before);
    }));
});

describe('print keys', () => {
  const cases = [{ key: 'Control+p' }, { key: 'Meta+p' }, { key: 'Control+p', inField: true }];
  for (const { key, inField } of cases) {
    test(`${key}${inField ? ' in the page field' : ''} prints`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await openFixture(page, 'three.pdf');
        if (inField) await page.click('#pg');
        await page.keyboard.press(key);
        await nextCall(page, 'print_page');
      }));
  }
});

// What the page prints now, on Letter sheets, as a PDF file in a folder of its own.
async function printedPdf(page) {
  await page.emulateMedia({ media: 'print' });
  const dir = tempDir('ovelo-print-');
  const out = join(dir, 'printed.pdf');
  writeFileSync(out, await page.pdf({ width: '8.5in', height: '11in', printBackground: true }));
  return { dir, out };
}

describe('printed output', () => {
  // The print pictures are encoded in workers, or by the page itself where the web view has none.
  const WITHOUT_WORKERS = { how: ' without workers', init: 'delete window.Worker;' };
  for (const { how = '', init = '' } of [{}, WITHOUT_WORKERS]) {
    test(`one sheet per page, the pages alone, at the sheet's width${how}`, () =>
      withViewer(browser, { init: countPrints + init }, async (page) => {
        await openFixture(page, 'three.pdf');
        await page.click('#print');
        await page.waitForFunction(() => window.__prints === 1);
        const { dir, out } = await printedPdf(page);
        const info = execFileSync('pdfinfo', [out], { encoding: 'utf8' });
        assert.match(info, /^Pages:\s+3$/m);
        execFileSync('pdftoppm', ['-r', '20', '-png', out, join(dir, 'sheet')]);
        // Each sheet starts with its page's coloured band (page 1 cyan, the hue moving on with the number)
        // and has white page below it: no header, footer or dark page background.
        const rgb = (file, x, y) =>
          execFileSync('convert', [file, '-format', `%[pixel:p{${x},${y}}]`, 'info:'], { encoding: 'utf8' })
            .match(/\d+/g)
            .map(Number);
        const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) <= 8);
        const sheet = (n) => join(dir, `sheet-${n}.png`);
        assert.ok(near(rgb(sheet(1), 85, 2), [64, 217, 217]), `sheet 1 top: ${rgb(sheet(1), 85, 2)}`);
        assert.ok(!near(rgb(sheet(2), 85, 2), [64, 217, 217]), 'sheet 2 is another page');
        for (const n of [1, 2, 3]) assert.ok(near(rgb(sheet(n), 85, 150), [255, 255, 255]), `sheet ${n} body white`);
      }));
  }

  // Pages shown in another colour print on paper, also at a zoom whose screen canvases would otherwise print.
  const turnedPrints = [
    { tone: 'dark', zins: 0 },
    { tone: 'dark', zins: 5 },
    { tone: 'sepia', zins: 5 },
  ];
  for (const { tone, zins } of turnedPrints) {
    test(`pages shown in ${tone} at ${zins ? 300 : 147} % print as Paper`, () =>
      withViewer(browser, { init: countPrints }, async (page) => {
        await openFixture(page, 'colours.pdf');
        for (let i = 0; i < zins; i++) await page.click('#zin');
        await page.click('#tone');
        await page.click(`#tonemenu [data-tone="${tone}"]`);
        await page.waitForFunction(() => document.querySelector('#pages > .page > canvas'));
        await page.click('#print');
        await page.waitForFunction(() => window.__prints === 1);
        const { dir, out } = await printedPdf(page);
        execFileSync('pdftoppm', ['-r', '72', '-png', out, join(dir, 'sheet')]);
        // At 72 dots per inch, one pixel a point: the top left margin, and the stem of the black heading's P.
        const rgb = (x, y) =>
          execFileSync('convert', [join(dir, 'sheet-1.png'), '-format', `%[pixel:p{${x},${y}}]`, 'info:'], {
            encoding: 'utf8',
          })
            .match(/\d+/g)
            .map(Number);
        assert.deepEqual(rgb(5, 5), [255, 255, 255], 'white paper');
        assert.ok(Math.max(...rgb(75, 82)) < 60, `black ink: ${rgb(75, 82)}`);
      }));
  }

  // The screen's canvases follow the zoom; the printout never has fewer than 150 dots per inch.
  const resolutions = [
    { what: '50 %', zouts: 8, scale: 0.5, image: [1275, 1650] }, // 8.5 × 11 in at 150 dpi
    { what: '50 %', zouts: 8, scale: 0.5, image: [1275, 1650], ...WITHOUT_WORKERS },
    { what: '300 %', zins: 5, scale: 3, image: [1836, 2376] }, // the screen's canvas is sharper: it prints
  ];
  for (const { what, zouts = 0, zins = 0, scale, image, how = '', init = '' } of resolutions) {
    test(`a Letter page printed at ${what} zoom is a ${image.join(' × ')} image${how}`, () =>
      withViewer(browser, { init: countPrints + init }, async (page) => {
        await openFixture(page, 'three.pdf');
        for (let i = 0; i < zouts; i++) await page.click('#zout');
        for (let i = 0; i < zins; i++) await page.click('#zin');
        await settle(page);
        assert.equal((await state(page)).zl, `${scale * 100}%`);
        await page.click('#print');
        await page.waitForFunction(() => window.__prints === 1);
        const s = await state(page);
        assert.ok(
          s.slots.every((x) => x.canvas && x.canvas[0] === Math.floor(612 * scale)),
          'the screen keeps its own canvases',
        );
        const { dir, out } = await printedPdf(page);
        const list = execFileSync('pdfimages', ['-list', out], { encoding: 'utf8' })
          .split('\n')
          .slice(2)
          .filter(Boolean)
          .map((line) => line.trim().split(/\s+/))
          .filter((cols) => cols[2] === 'image');
        assert.deepEqual(
          list.map((cols) => [Number(cols[0]), Number(cols[3]), Number(cols[4])]),
          [1, 2, 3].map((n) => [n, ...image]),
        );
      }));
  }
});
