// Where the PDF library's worker code runs under the desktop host: in a Worker of its own when the web view
// gives one, in the page otherwise (no Worker constructor, or a worker script that does not start). Either
// way a document from the host opens, draws, is searched, prints and saves its bytes as read, and the next
// document opens after the first is destroyed.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import { withViewer, waitForLoad, settle, nextCall, answer } from './viewer.mjs';
import { FIND_PAGES, linesDoc } from './text-docs.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const FIND_DOC = linesDoc(FIND_PAGES);
const OTHER_DOC = linesDoc([['A second document about a lighthouse.']]);
const IN_PAGE = 'Warning: Setting up fake worker.'; // the library's word that it runs the worker code in the page

const WAYS = [
  { way: 'a Worker', init: '', worker: true },
  {
    way: 'the page, without a Worker constructor',
    init: 'window.Worker = function () { throw new DOMException("no workers here", "SecurityError"); };',
    worker: false,
  },
  {
    way: 'the page, when the worker script does not start',
    init: 'window.Worker = class extends Worker { constructor(url, o) { super("missing-worker.js", o); } };',
    worker: false,
  },
];

// Opens path through the host: pending_files names it, read_pdf answers with bytes.
async function openFromHost(page, name, bytes) {
  const read = await nextCall(page, 'read_pdf');
  assert.equal(read.args.path, `/docs/${name}`);
  await answer(page, read.index, { bytes });
  await waitForLoad(page, name);
}

// Whether page n's canvas has something dark on it: the page's text was drawn.
const drawnDark = (page, n) => page.evaluate((i) => {
  const canvas = document.querySelector(`#pages .page[data-n="${i}"] > canvas`);
  const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  for (let k = 0; k < data.length; k += 4) if (data[k + 3] > 0 && data[k] + data[k + 1] + data[k + 2] < 300) return true;
  return false;
}, n);

async function findCount(page, query) {
  await page.keyboard.press('Control+f');
  await page.fill('#findq', query);
  await page.waitForFunction(() => /^(\d+ of \d+|No matches)$/.test(document.getElementById('findn').textContent));
  return page.$eval('#findn', (el) => el.textContent);
}

describe('the worker code of the PDF library under the host', () => {
  for (const { way, init, worker } of WAYS) {
    test(`runs in ${way}: open, draw, find, print, save, another document`,
      () => withViewer(browser, { host: true, init }, async (page) => {
        const messages = [];
        page.on('console', (m) => messages.push(m.text()));
        const pending = await nextCall(page, 'pending_files');
        await answer(page, pending.index, { value: ['/docs/find.pdf'] });
        await openFromHost(page, 'find.pdf', FIND_DOC);
        assert.equal(await drawnDark(page, 1), true);
        assert.equal(await findCount(page, 'lantern'), '1 of 4');

        await page.click('#print');
        await nextCall(page, 'print_page');
        assert.equal(await page.evaluate(() => [...document.querySelectorAll('#pages .page')].every((el) => el.firstChild)), true);

        // The bytes went to the library; what Save sends is the file as read.
        await page.click('#save');
        const save = await nextCall(page, 'save_pdf');
        assert.equal(save.args.data, Buffer.from(FIND_DOC).toString('base64'));
        await answer(page, save.index, { value: null });

        // The first document is destroyed once the second has opened; the second still draws and is searched.
        await page.keyboard.press('Escape');
        await page.evaluate(() => window.__host.listeners['open-files'][0](['/docs/other.pdf']));
        await openFromHost(page, 'other.pdf', OTHER_DOC);
        await settle(page);
        assert.equal(await drawnDark(page, 1), true);
        assert.equal(await findCount(page, 'lighthouse'), '1 of 1');

        assert.equal(page.workers().some((w) => w.url().endsWith('/pdf.worker.min.js')), worker);
        assert.equal(messages.includes(IN_PAGE), !worker, messages.join('\n'));
      }));
  }
});
