// A document read from a path follows its file: the host's file-changed event has the page read it again
// and swap it in place, the old pages on screen until the new ones are drawn where the reader was.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launch, openPage } from './harness.mjs';
import {
  withViewer,
  nextCall,
  answer,
  hostEvent,
  waitForLoad,
  settle,
  state,
  scrollToPoint,
  fixtureBytes,
} from './viewer.mjs';
import { linesDoc, openDoc } from './text-docs.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const PATH = '/home/u/report.pdf';
const pagesSaying = (third) => linesDoc([['One.'], ['Two.'], [third], ['Four.'], ['Five.']]);
const FIRST = pagesSaying('The third page as first written.');
const SECOND = pagesSaying('The third page rewritten since.');
const WAITING = 'Waiting for a complete file…';

// Opens FIRST from PATH as the host's pending file and puts the reading line 40 % down page 3.
async function openOnPageThree(page) {
  await answer(page, (await nextCall(page, 'pending_files')).index, { value: [PATH] });
  await answer(page, (await nextCall(page, 'read_pdf')).index, { bytes: FIRST });
  await waitForLoad(page, 'report.pdf');
  await scrollToPoint(page, 3, 0.4);
  await settle(page);
}

const pageText = (page, n) =>
  page.evaluate((i) => document.querySelector(`#pages > .page[data-n="${i}"]`).textContent, n);

// From now on, each frame notes whether page 3's place in the view shows a page picture (the copy laid over
// the view or the slot's own drawing) and where the view is scrolled.
const logFrames = (page) =>
  page.evaluate(() => {
    window.__frames = [];
    const frame = () => {
      const cover = document.querySelector('.cover canvas');
      const slot = document.querySelector('#pages > .page[data-n="3"] > canvas');
      window.__frames.push({
        shown: Boolean(cover || (slot && slot.width)),
        top: document.getElementById('main').scrollTop,
      });
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
const frames = (page) => page.evaluate(() => window.__frames);

// The file changes; the page reads it again and is answered with bytes.
async function fileChanges(page, bytes) {
  await hostEvent(page, 'file-changed', { path: PATH });
  await answer(page, (await nextCall(page, 'read_pdf')).index, { bytes });
}

describe('following the file', () => {
  test('a document read from a path asks the host to follow that path; a dropped file without one stops it', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openOnPageThree(page);
      assert.deepEqual((await nextCall(page, 'follow_file')).args, { path: PATH });
      await openDoc(page, 'dropped.pdf', linesDoc([['Dropped.']]));
      assert.deepEqual((await nextCall(page, 'unfollow_file')).args, {});
    }));

  test('a rewritten file shows in place: same page and place, no frame without the page, new text', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openOnPageThree(page);
      const before = await state(page);
      assert.equal(before.pg, '3');
      await logFrames(page);
      await fileChanges(page, SECOND);
      await page.waitForFunction(() => !document.querySelector('.cover'));
      await settle(page);
      assert.match(await pageText(page, 3), /rewritten since/);
      const after = await state(page);
      assert.equal(after.pg, '3');
      assert.equal(after.scrollTop, before.scrollTop);
      assert.equal(after.title, 'report.pdf · Ovelo');
      const log = await frames(page);
      assert.ok(log.length > 0);
      assert.deepEqual(
        log.filter((f) => !f.shown),
        [],
        'every frame shows page 3',
      );
      assert.deepEqual([...new Set(log.map((f) => f.top))], [before.scrollTop], 'the view never moves');
    }));

  test('an open find bar searches the new document for its query', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openOnPageThree(page);
      await page.keyboard.press('Control+f');
      await page.fill('#findq', 'rewritten');
      await page.waitForFunction(() => document.getElementById('findn').textContent === 'No matches');
      await fileChanges(page, SECOND);
      await page.waitForFunction(() => document.getElementById('findn').textContent === '1 of 1');
    }));

  test("the outline is the new document's", () =>
    withViewer(browser, { host: true }, async (page) => {
      await openOnPageThree(page);
      assert.equal(await page.$eval('#toc', (b) => b.disabled), true);
      await fileChanges(page, fixtureBytes('chapters.pdf'));
      await page.waitForFunction(() => !document.getElementById('toc').disabled);
      const entries = await page.$$eval('#tree [role="treeitem"]', (items) => items.map((li) => li.textContent.trim()));
      assert.deepEqual(entries, ['Chapter One', 'Chapter Two', 'Chapter Three']);
    }));

  const incomplete = [
    { name: 'cut off half-way', bytes: () => SECOND.subarray(0, SECOND.length >> 1) },
    { name: 'empty', bytes: () => new Uint8Array(0) },
    { name: 'not a PDF', bytes: () => new TextEncoder().encode('%%EOF but nothing else') },
  ];
  for (const { name, bytes } of incomplete) {
    test(`a file ${name} keeps the old pages with a quiet notice, and the next change is shown`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await openOnPageThree(page);
        const before = await state(page);
        await fileChanges(page, bytes());
        await page.waitForFunction((m) => document.getElementById('toast').textContent === m, WAITING);
        await settle(page);
        const kept = await state(page);
        assert.equal(kept.err, '');
        assert.equal(kept.dropHidden, true);
        assert.equal(kept.scrollTop, before.scrollTop);
        assert.match(await pageText(page, 3), /as first written/);
        await fileChanges(page, SECOND);
        await page.waitForFunction(() =>
          /rewritten since/.test(document.querySelector('#pages > .page[data-n="3"]').textContent),
        );
      }));
  }

  test('a read that fails waits too, and an event for another path reads nothing', () =>
    withViewer(browser, { host: true }, async (page) => {
      await openOnPageThree(page);
      await hostEvent(page, 'file-changed', { path: '/home/u/other.pdf' });
      await hostEvent(page, 'file-changed', { path: PATH });
      await answer(page, (await nextCall(page, 'read_pdf')).index, { error: 'No such file or directory (os error 2)' });
      await page.waitForFunction((m) => document.getElementById('toast').textContent === m, WAITING);
      const reads = await page.evaluate(() =>
        window.__host.calls.filter((c) => c.cmd === 'read_pdf').map((c) => c.args.path),
      );
      assert.deepEqual(reads, [PATH, PATH]);
    }));

  const renames = [
    { to: '/home/u/final.pdf', title: 'final.pdf · Ovelo', fname: 'final.pdf' },
    { to: '/home/u/old/report.pdf', title: 'report.pdf · Ovelo', fname: 'report.pdf' },
  ];
  for (const { to, title, fname } of renames) {
    test(`a file renamed to ${to} is followed there, and shows as ${fname}`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await openOnPageThree(page);
        await hostEvent(page, 'file-changed', { path: '/home/u/other.pdf', from: '/home/u/elsewhere.pdf' });
        await hostEvent(page, 'file-changed', { path: to, from: PATH });
        const s = await state(page);
        assert.deepEqual([s.title, s.fname, s.fnameTitle], [title, fname, fname]);
        // Nothing was read for a rename; a change at the old name reads nothing, one at the new name reads it.
        await hostEvent(page, 'file-changed', { path: PATH });
        await hostEvent(page, 'file-changed', { path: to });
        assert.deepEqual((await nextCall(page, 'read_pdf')).args, { path: to });
        const reads = await page.evaluate(() => window.__host.calls.filter((c) => c.cmd === 'read_pdf').length);
        assert.equal(reads, 2);
      }));
  }

  test('a shorter new document shows its last page', () =>
    withViewer(browser, { host: true }, async (page) => {
      await answer(page, (await nextCall(page, 'pending_files')).index, { value: [PATH] });
      await answer(page, (await nextCall(page, 'read_pdf')).index, { bytes: FIRST });
      await waitForLoad(page, 'report.pdf');
      await scrollToPoint(page, 5, 0.2);
      await settle(page);
      await fileChanges(page, linesDoc([['One.'], ['Two, and the end.']]));
      await page.waitForFunction(() => document.getElementById('count').textContent === '/ 2');
      await page.waitForFunction(() => !document.querySelector('.cover'));
      const s = await state(page);
      assert.equal(s.pg, '2');
      assert.equal(s.slots.length, 2);
    }));

  test('a document opened with a password reads again with it, without asking', () =>
    withViewer(browser, { host: true }, async (page) => {
      const locked = fixtureBytes('locked.pdf');
      await answer(page, (await nextCall(page, 'pending_files')).index, { value: ['/home/u/locked.pdf'] });
      await answer(page, (await nextCall(page, 'read_pdf')).index, { bytes: locked });
      await page.waitForFunction(() => document.activeElement?.type === 'password');
      await page.fill('#pwd', 'secret');
      await page.press('#pwd', 'Enter');
      await waitForLoad(page, 'locked.pdf');
      assert.deepEqual((await nextCall(page, 'follow_file')).args, { path: '/home/u/locked.pdf' });
      const opens = await page.evaluate(() => window.__hooks.opens);
      await hostEvent(page, 'file-changed', { path: '/home/u/locked.pdf' });
      await answer(page, (await nextCall(page, 'read_pdf')).index, { bytes: locked });
      await page.waitForFunction((n) => window.__hooks.opens === n + 1 && !document.querySelector('.cover'), opens);
      await settle(page);
      const s = await state(page);
      assert.equal(s.err, '');
      assert.equal(s.toast, null);
      assert.equal(await page.evaluate(() => document.getElementById('pw')?.isConnected ?? false), false);
    }));
});

// Where the web view delivers host events as web messages, the real bridge hands them to its listeners.
describe('host events as web messages', () => {
  const bridgeSource = readFileSync(new URL('../../src/shell/bridge.js', import.meta.url), 'utf8');
  const bridge = `window.chrome = { webview: new EventTarget() };
    (${bridgeSource})({ base: '/ipc/', slicePath: 'slices/', slicesType: 'application/x-slices', uploadPath: 'uploads/' });`;
  const messages = [
    { what: 'an event', data: { event: 'file-changed', payload: '{"path":"/a.pdf"}' }, heard: [{ path: '/a.pdf' }] },
    { what: 'a payload that is no text', data: { event: 'file-changed', payload: { path: '/a.pdf' } }, heard: [] },
    { what: 'a message that is text', data: 'file-changed', heard: [] },
    { what: 'another event', data: { event: 'drop-files', payload: '[]' }, heard: [] },
  ];
  test("a message naming an event with its payload as JSON text reaches that event's listeners alone", async () => {
    const { context, page } = await openPage(browser, { bridge });
    try {
      for (const { what, data, heard } of messages) {
        const got = await page.evaluate(async (d) => {
          const heard = [];
          const unlisten = await window.hostBridge.listen('file-changed', (e) => heard.push(e.payload));
          window.chrome.webview.dispatchEvent(new MessageEvent('message', { data: d }));
          unlisten();
          return heard;
        }, data);
        assert.deepEqual(got, heard, what);
      }
    } finally {
      await context.close();
    }
  });
});
