// Form fields: a document's fields without appearance streams show over the page as inputs with the values
// the document holds, and take what is typed and clicked; Save writes the filled form, or the bytes as read
// while nothing has changed.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './harness.mjs';
import { withViewer, markSlots, waitForLoad, nextCall, answer, nextTask } from './viewer.mjs';

const { buildPdf } = createRequire(import.meta.url)('../fixtures/make.js');

// One page with a text field, a check box and a choice; none has an appearance stream (the form asks the
// viewer to make them, NeedAppearances), so the screen's canvas draws nothing of them and only the fields'
// layer shows them.
const FIELDS = [
  '<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [72 680 300 704] /F 4 /DA (/Helv 12 Tf 0 g) >>',
  '<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off /Rect [72 640 90 658] /F 4 ' +
    '/MK << /CA (4) >> /DA (/ZaDb 12 Tf 0 g) >>',
  '<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (colour) /Opt [(Red) (Green) (Blue)] /V (Green) ' +
    '/Rect [72 600 200 620] /F 4 /DA (/Helv 12 Tf 0 g) >>',
];
const formPdf = () =>
  buildPdf(
    [{ w: 612, h: 792, content: '', annots: () => FIELDS }],
    'flat',
    undefined,
    () => '/AcroForm << /NeedAppearances true >> ',
  );

async function openForm(page) {
  await markSlots(page);
  await page.setInputFiles('#fi', { name: 'form.pdf', mimeType: 'application/pdf', buffer: formPdf() });
  await waitForLoad(page, 'form.pdf');
  await page.waitForSelector('#pages > .page[data-n="1"] > .forms input[type="text"]');
}

const field = (name) => `#pages > .page[data-n="1"] > .forms [name="${name}"]`;

let browser;
before(async () => {
  browser = await launch();
});
after(() => browser?.close());

describe('form fields', () => {
  test('fields without appearance streams show with their values, over their places on the page', () =>
    withViewer(browser, {}, async (page) => {
      await openForm(page);
      assert.equal(await page.inputValue(field('name')), 'Ada');
      assert.equal(await page.isChecked(field('agree')), false);
      assert.equal(await page.inputValue(field('colour')), 'Green');
      const [slot, box] = await page.evaluate((sel) => {
        const r = (el) => el.getBoundingClientRect();
        const s = r(document.querySelector('#pages > .page[data-n="1"]'));
        const b = r(document.querySelector(sel));
        return [
          [s.left, s.top, s.width],
          [b.left, b.top, b.width, b.height],
        ];
      }, field('name'));
      const scale = slot[2] / 612;
      assert.ok(Math.abs(box[0] - slot[0] - 72 * scale) <= 2, `left ${box[0] - slot[0]}`);
      assert.ok(Math.abs(box[1] - slot[1] - (792 - 704) * scale) <= 2, `top ${box[1] - slot[1]}`);
      assert.ok(Math.abs(box[2] - 228 * scale) <= 2, `width ${box[2]}`);
    }));

  test('typing, a click and a choice change the fields, and the document keeps the new values', () =>
    withViewer(browser, {}, async (page) => {
      await openForm(page);
      await page.click(field('name'));
      await page.keyboard.press('End');
      await page.keyboard.type(' Lovelace');
      // Keys that page through the document stay in the field while it has the focus.
      await page.keyboard.press('Home');
      await page.keyboard.type('Dr ');
      assert.equal(await page.inputValue(field('name')), 'Dr Ada Lovelace');
      const box = await page.locator(field('agree')).boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      assert.equal(await page.isChecked(field('agree')), true);
      await page.focus(field('colour'));
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.inputValue(field('colour')), 'Blue');
      await page.click(field('name')); // leaving the choice commits it
      const stored = await page.evaluate(() =>
        [...window.__hooks.doc.annotationStorage.serializable.map.values()].map((v) => v.value),
      );
      assert.ok(stored.includes('Dr Ada Lovelace'), JSON.stringify(stored));
      assert.ok(stored.includes(true), JSON.stringify(stored));
      assert.ok(
        stored.some((v) => String(v) === 'Blue'),
        JSON.stringify(stored),
      );
    }));

  // The field values of a PDF, read back by the page's library.
  const valuesIn = (page, b64) =>
    page.evaluate(async (b) => {
      const data = Uint8Array.from(atob(b), (c) => c.charCodeAt(0));
      const task = window.pdfjsLib.getDocument({ data });
      const annots = await (await (await task.promise).getPage(1)).getAnnotations();
      await task.destroy();
      return Object.fromEntries(annots.map((a) => [a.fieldName, a.fieldValue]));
    }, b64);

  const toastText = (page) => page.evaluate(() => document.getElementById('toast').textContent);

  const saveCases = [
    { change: null, notice: 'Saved form.pdf', values: { name: 'Ada', agree: 'Off', colour: ['Green'] } },
    {
      change: async (page) => {
        await page.click(field('name'));
        await page.keyboard.press('End');
        await page.keyboard.type(' Lovelace');
        await page.keyboard.press('Tab');
      },
      notice: 'Saved form.pdf with your changes',
      values: { name: 'Ada Lovelace', agree: 'Off', colour: ['Green'] },
    },
  ];
  for (const { change, notice, values } of saveCases) {
    test(`Save ${change ? 'after typing in a field' : 'with nothing changed'}: ${notice}`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await openForm(page);
        if (change) await change(page);
        await page.click('#save');
        const call = await nextCall(page, 'save_pdf');
        const written = Buffer.from(call.args.data, 'base64');
        if (!change) assert.ok(written.equals(formPdf()), 'the bytes exactly as read');
        assert.deepEqual(await valuesIn(page, call.args.data), values);
        await answer(page, call.index, { value: 'form.pdf' });
        await nextTask(page);
        assert.equal(await toastText(page), notice);
      }));
  }

  // Dark pixels of page 1's print picture within the text field's box.
  const inkInField = (page) =>
    page.evaluate(async () => {
      const img = document.querySelector('#pages > .page[data-n="1"] > .sheet');
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const [x0, y0, x1, y1] = [72 / 612, (792 - 704) / 792, 300 / 612, (792 - 680) / 792];
      const { data } = ctx.getImageData(
        Math.round(x0 * c.width),
        Math.round(y0 * c.height),
        Math.round((x1 - x0) * c.width),
        Math.round((y1 - y0) * c.height),
      );
      let dark = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] < 300) dark++;
      return dark;
    });

  const printCases = [
    { typed: null, inked: true, what: "the document's value" },
    { typed: '', inked: false, what: 'the emptied field' },
    { typed: 'WWWWWWWWWWWW', inked: true, what: 'the value typed' },
  ];
  for (const { typed, inked, what } of printCases) {
    test(`the printout shows ${what}`, () =>
      withViewer(browser, { host: true }, async (page) => {
        await openForm(page);
        if (typed !== null) {
          await page.click(field('name'));
          await page.keyboard.press('Control+A');
          await page.keyboard.press('Delete');
          if (typed) await page.keyboard.type(typed);
          await page.keyboard.press('Tab');
        }
        await page.click('#print');
        await nextCall(page, 'print_page');
        const dark = await inkInField(page);
        assert.equal(dark > 0, inked, `${dark} dark pixels in the field`);
      }));
  }
});
