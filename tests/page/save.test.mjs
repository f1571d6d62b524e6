// Saving a copy: every way out in its order, the notices, the base64 text and Ctrl/Cmd+S.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, tempDir } from './harness.mjs';
import { withViewer, openFixture, nextCall, answer, fixtureBytes, pauseClock, nextTask } from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const doc = fixtureBytes('three.pdf');
const toastText = (page) =>
  page.evaluate(() => {
    const t = document.getElementById('toast');
    return t.classList.contains('on') ? t.textContent : null;
  });

// Page globals for the other embedding hosts, each recording what it was handed.
const android = `window.OveloAndroid = { calls: [],
  save(data, name) { this.calls.push(['save', data, name]); }, print(data, name) { this.calls.push(['print', data, name]); } };`;
const downloads = (outcome) => `window.__saved = [];
  window.velkin = { use: async (what) => what === 'downloads' && { save: async (r) => {
    window.__saved.push({ filename: r.filename, type: r.data.type, size: r.data.size });
    if (${JSON.stringify(outcome)} !== 'ok') throw new Error('no'); } } };`;

describe('save', () => {
  const hostCases = [
    { outcome: 'a written file', reply: { value: 'Copy of three.pdf' }, notice: 'Saved Copy of three.pdf' },
    { outcome: 'a cancelled dialog (null)', reply: { value: null }, notice: null },
    { outcome: 'a cancelled dialog (empty text)', reply: { value: '' }, notice: null },
    {
      outcome: 'a failed write',
      reply: { error: 'Permission denied (os error 13)' },
      notice: 'Could not save the file.',
    },
  ];
  for (const { outcome, reply, notice } of hostCases) {
    test(`host bridge, ${outcome}: ${notice ?? 'no notice'}`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await openFixture(page, 'three.pdf');
        await page.click('#save');
        const call = await nextCall(page, 'save_pdf');
        assert.deepEqual(Object.keys(call.args), ['data', 'name']);
        assert.equal(call.args.name, 'three.pdf');
        assert.ok(Buffer.from(call.args.data, 'base64').equals(doc), 'the bytes exactly as read');
        await answer(page, call.index, reply);
        await nextTask(page); // the answer's handling has ended, notice or none
        assert.equal(await toastText(page), notice);
      }));
  }

  test('host bridge that carries binary arguments: the kept bytes themselves, not base64', () =>
    withViewer(browser, { host: true, init: 'window.hostBridge.binaryArgs = true;' }, async (page) => {
      await openFixture(page, 'three.pdf');
      await page.click('#save');
      const call = await nextCall(page, 'save_pdf');
      const sent = await page.evaluate((i) => {
        const { data, name } = window.__host.calls[i].args;
        return { binary: data instanceof Uint8Array, b64: data.toBase64(), name };
      }, call.index);
      assert.deepEqual(sent, { binary: true, b64: doc.toString('base64'), name: 'three.pdf' });
      await answer(page, call.index, { value: 'three.pdf' });
      await page.waitForTimeout(50);
      assert.equal(await toastText(page), 'Saved three.pdf');
    }));

  for (const [outcome, notice] of [
    ['ok', 'Saved three.pdf'],
    ['rejected', 'Save was cancelled.'],
  ]) {
    test(`downloads service, ${outcome}: ${notice}`, () =>
      withViewer(browser, { init: downloads(outcome) }, async (page) => {
        await openFixture(page, 'three.pdf');
        await page.click('#save');
        await page.waitForFunction(() => document.getElementById('toast').textContent !== '');
        assert.equal(await toastText(page), notice);
        assert.deepEqual(await page.evaluate(() => window.__saved), [
          { filename: 'three.pdf', type: 'application/pdf', size: doc.length },
        ]);
      }));
  }

  test('Android bridge: the base64 text and the name, no notice', () =>
    withViewer(browser, { init: android, host: true }, async (page) => {
      await openFixture(page, 'three.pdf');
      await page.click('#save');
      const calls = await page.evaluate(() => window.OveloAndroid.calls);
      assert.deepEqual(calls, [['save', doc.toString('base64'), 'three.pdf']]);
      assert.equal(await toastText(page), null);
      assert.deepEqual(await page.evaluate(() => window.__host.calls.map((c) => c.cmd)), ['pending_files']);
    }));

  test('host bridge before the downloads service', () =>
    withViewer(browser, { host: true, init: downloads('ok') }, async (page) => {
      await openFixture(page, 'three.pdf');
      await page.click('#save');
      await nextCall(page, 'save_pdf');
      assert.deepEqual(await page.evaluate(() => window.__saved), []);
    }));

  test('browser download under the name, its address revoked 5,000 ms later', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'three.pdf');
      // Paused, so only runFor moves the page's clock, however slow the download is to save.
      await pauseClock(page);
      await page.evaluate(() => {
        window.__revoked = [];
        const revoke = URL.revokeObjectURL;
        URL.revokeObjectURL = (u) => {
          window.__revoked.push(u);
          revoke(u);
        };
      });
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
      assert.equal(download.suggestedFilename(), 'three.pdf');
      const dir = tempDir('ovelo-save-');
      await download.saveAs(join(dir, 'got.pdf'));
      assert.ok(readFileSync(join(dir, 'got.pdf')).equals(doc));
      await page.clock.runFor(4990);
      assert.equal((await page.evaluate(() => window.__revoked)).length, 0);
      await page.clock.runFor(20);
      assert.equal((await page.evaluate(() => window.__revoked)).length, 1);
      assert.equal(await toastText(page), null);
    }));

  test('with no document Save does nothing and Ctrl+S is left to the web view', () =>
    withViewer(browser, { host: true }, async (page) => {
      await page.evaluate(() =>
        window.addEventListener('keydown', (e) => {
          window.__prevented = e.defaultPrevented;
        }),
      );
      await page.keyboard.press('Control+s');
      assert.equal(await page.evaluate(() => window.__prevented), false);
      await page.$eval('#save', (b) => {
        b.disabled = false;
        b.click();
      });
      await nextTask(page); // what the click started has run
      assert.deepEqual(await page.evaluate(() => window.__host.calls.map((c) => c.cmd)), ['pending_files']);
    }));

  for (const key of ['Control+s', 'Control+Shift+S', 'Meta+s']) {
    test(`${key} saves, also from the page field`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await openFixture(page, 'three.pdf');
        await page.keyboard.press(key);
        await nextCall(page, 'save_pdf');
        await page.click('#pg');
        await page.keyboard.press(key);
        await nextCall(page, 'save_pdf');
      }));
  }
});

describe('base64 of the kept bytes', () => {
  // Real documents padded after their end to lengths around the 32,768-byte runs and every
  // remainder modulo 3; the bytes must come back exactly, with and without the native encoder.
  const small = doc.length;
  const lengths = [small, small + 1, small + 2, 32767, 32768, 32769, 3 * 2 ** 20 + 1];
  const dir = tempDir('ovelo-b64-');
  const files = lengths.map((n) => {
    const file = join(dir, `padded-${n}.pdf`);
    writeFileSync(
      file,
      Buffer.concat([doc, Buffer.from('\n%'), randomBytes(Math.max(0, n - small - 2))]).subarray(0, n),
    );
    return file;
  });
  const noNative = 'delete Uint8Array.prototype.toBase64;';
  for (const [way, init] of [
    ['native encoder', ''],
    ['runs of 32,768 bytes', noNative],
  ]) {
    test(`${way}: lengths ${lengths.join(', ')}`, () =>
      withViewer(browser, { host: true, init }, async (page) => {
        const native = await page.evaluate(() => typeof Uint8Array.prototype.toBase64 === 'function');
        assert.equal(native, init === '', 'the way under test is the one in use');
        for (const file of files) {
          await page.setInputFiles('#fi', file);
          await page.waitForFunction((n) => document.title.startsWith(n), file.split('/').pop());
          await page.click('#save');
          const call = await nextCall(page, 'save_pdf');
          const want = readFileSync(file).toString('base64');
          assert.equal(call.args.data.length, want.length);
          assert.ok(call.args.data === want, `base64 of ${file}`);
          await answer(page, call.index, { value: null });
        }
      }));
  }
});
