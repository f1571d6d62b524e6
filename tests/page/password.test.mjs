// Files that need a password: the prompt below the message, a wrong password and then the right one, from
// every source; the bytes kept exactly as read; the prompt over an open document; the password kept nowhere.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness.mjs';
import {
  MSG,
  withViewer,
  openFixture,
  waitForLoad,
  markSlots,
  state,
  dropFiles,
  filePayload,
  fixtureBytes,
  nextCall,
  answer,
} from './viewer.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const WRONG = 'Incorrect password.';
const PASSWORD = 'secret'; // the user password of locked.pdf
const locked = fixtureBytes('locked.pdf');

// The prompt as the page shows it, or null when there is none.
const prompt = (page) =>
  page.evaluate(() => {
    const form = document.querySelector('#drop form');
    if (!form) return null;
    const field = form.querySelector('input');
    return {
      label: field.labels[0]?.textContent,
      type: field.type,
      value: field.value,
      focused: document.activeElement === field,
      open: form.querySelector('button[type="submit"]').textContent,
      below: document.getElementById('err').nextElementSibling === form,
    };
  });

const expectPrompt = async (page, message) => {
  await page.waitForFunction(
    (m) => document.getElementById('err').textContent === m && document.activeElement?.type === 'password',
    message,
  );
  assert.deepEqual(await prompt(page), {
    label: 'Password',
    type: 'password',
    value: '',
    focused: true,
    open: 'Open',
    below: true,
  });
};

const answerPending = async (page, paths) =>
  answer(page, (await nextCall(page, 'pending_files')).index, { value: paths });

// Each source hands the page locked.pdf (all with the host bridge, whose Save shows the bytes kept).
const sources = [
  { what: 'the picker', open: (page) => page.setInputFiles('#fi', 'tests/fixtures/out/locked.pdf') },
  { what: 'a drop', open: (page) => dropFiles(page, [filePayload('locked.pdf', 'application/pdf', locked)]) },
  {
    what: 'the command line',
    pending: ['/home/u/locked.pdf'],
    open: async (page) => answer(page, (await nextCall(page, 'read_pdf')).index, { bytes: locked }),
  },
  {
    what: 'the URL hook',
    open: (page) =>
      page.evaluate(
        (b64) =>
          window.oveloOpenUrl(
            URL.createObjectURL(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))])),
            'locked.pdf',
          ),
        locked.toString('base64'),
      ),
  },
];

describe('a file that needs a password', () => {
  for (const { what, pending = [], open } of sources) {
    test(`from ${what}: asked for, a wrong one refused, the right one opens the file as read`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await answerPending(page, pending);
        await markSlots(page);
        await open(page);
        await expectPrompt(page, MSG.locked);
        await page.fill('#drop input', 'not it');
        await page.click('#drop button[type="submit"]');
        await expectPrompt(page, WRONG);
        await page.keyboard.type(PASSWORD);
        await page.keyboard.press('Enter');
        await waitForLoad(page, 'locked.pdf');
        const s = await state(page);
        assert.deepEqual([s.slots.length, s.err, s.dropHidden, await prompt(page)], [3, '', true, null]);
        await page.click('#save');
        const saved = await nextCall(page, 'save_pdf');
        assert.ok(Buffer.from(saved.args.data, 'base64').equals(locked), 'Save writes the encrypted file unchanged');
      }));
  }

  test('over an open document the prompt floats above the pages, which stay usable', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'pages-12.pdf');
      await openFixture(page, 'locked.pdf', { wait: false });
      await expectPrompt(page, MSG.locked);
      const shown = await page.evaluate(() => {
        const form = document.querySelector('#drop form');
        const r = form.getBoundingClientRect();
        return form.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
      });
      assert.equal(shown, true, 'nothing covers the prompt');
      assert.equal((await state(page)).toast, MSG.locked);
      await page.click('#next');
      await page.waitForFunction(() => document.getElementById('pg').value === '2');
      await page.focus('#drop input');
      await page.keyboard.type('not it');
      await page.keyboard.press('Enter');
      await expectPrompt(page, WRONG);
      assert.equal((await state(page)).toast, WRONG);
      // Beside the prompt nothing of the drop zone shows or takes the pointer in the gutters.
      const gutter = await page.evaluate(() => {
        const box = document.getElementById('main').getBoundingClientRect();
        return document.elementFromPoint(box.left + 4, box.top + box.height / 2).closest('#drop') !== null;
      });
      assert.equal(gutter, false, 'the gutter is not the drop zone');
      await page.keyboard.press('Escape');
      assert.equal(await prompt(page), null);
      const s = await state(page);
      assert.equal(s.title, 'pages-12.pdf · Ovelo');
      assert.equal(s.dropHidden, true, 'the drop zone goes with the prompt');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'main', 'the keys scroll the pages again');
    }));

  test('Cancel drops the prompt; so does opening another file', () =>
    withViewer(browser, {}, async (page) => {
      await openFixture(page, 'locked.pdf', { wait: false });
      await expectPrompt(page, MSG.locked);
      await page.click('#drop button[type="button"]');
      assert.equal(await prompt(page), null);
      await openFixture(page, 'locked.pdf', { wait: false });
      await expectPrompt(page, MSG.locked);
      await openFixture(page, 'three.pdf');
      assert.equal(await prompt(page), null);
      // A file that fails otherwise drops it too.
      await openFixture(page, 'locked.pdf', { wait: false });
      await expectPrompt(page, MSG.locked);
      await openFixture(page, 'damaged.pdf', { wait: false });
      await page.waitForFunction((m) => document.getElementById('err').textContent === m, MSG.open);
      assert.equal(await prompt(page), null);
    }));

  test('the password goes nowhere: no address, no message, nothing left on the page', () =>
    withViewer(browser, {}, async (page, requests) => {
      const logged = [];
      page.on('console', (m) => logged.push(m.text()));
      await openFixture(page, 'locked.pdf', { wait: false });
      await expectPrompt(page, MSG.locked);
      await page.keyboard.type(PASSWORD);
      await page.keyboard.press('Enter');
      await waitForLoad(page, 'locked.pdf');
      const left = await page.evaluate(() => [
        document.documentElement.outerHTML,
        location.href,
        ...[...document.querySelectorAll('input')].map((el) => el.value),
        ...Object.values(sessionStorage),
        ...Object.values(localStorage),
      ]);
      for (const text of [...requests, ...logged, ...left])
        assert.ok(!text.includes(PASSWORD), `found in ${text.slice(0, 80)}`);
    }));
});
