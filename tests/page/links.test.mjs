// Links on the pages: an area for each link that leads somewhere, placed over its page at every scale,
// going inside the document through the jump, handed outside in a new browsing context, or not made at all.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch } from './harness.mjs';
import { withViewer, openFixture, settle, state, waitForPoint, nextTask } from './viewer.mjs';

const { STRUCTURE_LINKS, linkRect } = createRequire(import.meta.url)('../fixtures/make.js');

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const PAGE_H = 792;

// The link areas of page n, as the page shows them: box relative to the slot, title, address, cursor.
const areasOf = (page, n) =>
  page.evaluate((i) => {
    const slot = document.querySelector(`#pages > .page[data-n="${i}"]`);
    const s = slot.getBoundingClientRect();
    return [...slot.querySelectorAll('.links > a')].map((a) => {
      const r = a.getBoundingClientRect();
      return {
        box: [r.left - s.left, r.top - s.top, r.width, r.height].map(Math.round),
        title: a.title,
        href: a.getAttribute('href'),
        target: a.target,
        cursor: getComputedStyle(a).cursor,
      };
    });
  }, n);

const slotWidth = (page, n) => page.$eval(`#pages > .page[data-n="${n}"]`, (el) => el.offsetWidth);

// Where link i of page 1 lies in a slot drawn at scale s.
const expectedBox = (i, s) => {
  const [x1, y1, x2, y2] = linkRect(i);
  return [x1 * s, (PAGE_H - y2) * s, (x2 - x1) * s, (y2 - y1) * s].map(Math.round);
};

const leading = STRUCTURE_LINKS.map((link, i) => ({ ...link, i })).filter((link) => link.goes !== null);

// Opens the fixture and waits for the link areas of page 1, each named after the label drawn under it.
async function openLinks(page) {
  await openFixture(page, 'structure.pdf');
  await page.waitForSelector('[data-n="1"] .links');
  await page.evaluate(
    (labels) => {
      [...document.querySelectorAll('[data-n="1"] .links > a')].forEach((a, k) => {
        a.dataset.label = labels[k];
      });
    },
    leading.map((l) => l.label),
  );
}

describe('link areas', () => {
  test('one per link that leads somewhere, over its place on the page, titled with its target', () =>
    withViewer(browser, {}, async (page) => {
      await openLinks(page);
      const s = (await slotWidth(page, 1)) / 612;
      const areas = await areasOf(page, 1);
      assert.deepEqual(
        areas.map((a) => a.title),
        leading.map(({ goes }) => (typeof goes === 'string' ? goes : `Page ${goes.n}`)),
      );
      areas.forEach((a, k) => {
        const want = expectedBox(leading[k].i, s);
        a.box.forEach((v, j) => assert.ok(Math.abs(v - want[j]) <= 1, `${leading[k].label}: ${a.box} near ${want}`));
        assert.equal(a.cursor, 'pointer');
      });
      // The other pages have no links.
      assert.deepEqual(await areasOf(page, 2), []);
    }));

  test('follow the zoom and every new layout, and never print', () =>
    withViewer(browser, {}, async (page) => {
      await openLinks(page);
      for (const control of ['#zin', '#zin', '#zout', '#fit']) {
        await page.click(control);
        await settle(page);
        const s = (await slotWidth(page, 1)) / 612;
        await page.waitForSelector('[data-n="1"] .links');
        const [first] = await areasOf(page, 1);
        first.box.forEach((v, j) =>
          assert.ok(Math.abs(v - expectedBox(0, s)[j]) <= 1, `after ${control}: ${first.box}`),
        );
        assert.equal((await areasOf(page, 1)).length, leading.length, 'one layer, made once for the canvas');
      }
      await page.emulateMedia({ media: 'print' });
      assert.equal(await page.$eval('[data-n="1"] .links', (el) => getComputedStyle(el).display), 'none');
    }));

  test('come with the canvas: a page whose drawing failed has none', () =>
    withViewer(browser, {}, async (page) => {
      await page.evaluate(() => window.__hooks.fail.add(1));
      await page.setInputFiles('#fi', 'tests/fixtures/out/structure.pdf');
      await page.waitForFunction(() => document.querySelector('[data-n="2"] canvas'));
      await settle(page);
      const first = (await state(page)).slots[0];
      assert.deepEqual([first.child, await areasOf(page, 1)], [null, []]);
    }));
});

describe('following a link', () => {
  for (const link of leading.filter((l) => typeof l.goes !== 'string')) {
    const { n, top } = link.goes;
    test(`"${link.label}" goes to page ${n}${top === null ? ', its top' : `, y ${top}`}`, () =>
      withViewer(browser, {}, async (page) => {
        await openLinks(page);
        await page.clock.install();
        await page.click(`[data-label="${link.label}"]`);
        await waitForPoint(page, n, top === null ? 0 : (PAGE_H - top) / PAGE_H);
        await page.clock.runFor(700); // the jump's lock has gone: the page field still names the target
        assert.equal((await state(page)).pg, String(n));
        assert.equal(page.url(), 'http://ovelo.test/index.html', 'the page itself never navigates');
      }));
  }

  for (const link of leading.filter((l) => typeof l.goes === 'string')) {
    test(`"${link.label}" opens ${link.goes} in a new browsing context, the viewer stays`, () =>
      withViewer(browser, {}, async (page, requests) => {
        await openLinks(page);
        const opened = page.waitForEvent('popup');
        await page.click(`[data-label="${link.label}"]`);
        const popup = await opened;
        // The new context asks for a web address (which this harness refuses); a mail address goes to the
        // system's handler without a request.
        if (!link.goes.startsWith('mailto:')) {
          await popup.waitForLoadState().catch(() => {});
          assert.ok(requests.includes(link.goes), `${link.goes} in ${requests.slice(-3)}`);
        }
        assert.equal(await popup.evaluate(() => window.opener).catch(() => null), null, 'no way back into the viewer');
        assert.equal(page.url(), 'http://ovelo.test/index.html');
        assert.equal((await state(page)).title, 'structure.pdf · Ovelo');
      }));
  }

  test('a file: or javascript: link has no area, and clicking its place does nothing', () =>
    withViewer(browser, {}, async (page) => {
      await openLinks(page);
      const s = (await slotWidth(page, 1)) / 612;
      let popups = 0;
      page.on('popup', () => {
        popups++;
      });
      for (const link of STRUCTURE_LINKS.map((l, i) => ({ ...l, i })).filter((l) => l.goes === null)) {
        const [x, y, w, h] = expectedBox(link.i, s);
        const hit = await page.evaluate(
          ([cx, cy]) => {
            const slot = document.querySelector('[data-n="1"]').getBoundingClientRect();
            return document.elementFromPoint(slot.left + cx, slot.top + cy).tagName;
          },
          [x + w / 2, y + h / 2],
        );
        assert.notEqual(hit, 'A', link.label);
        const box = await page.$eval('[data-n="1"]', (el) => el.getBoundingClientRect().toJSON());
        await page.mouse.click(box.left + x + w / 2, box.top + y + h / 2);
      }
      // What the clicks started has run by the next task, and a jump would have moved the view within frames.
      await nextTask(page);
      await settle(page);
      const after = await state(page);
      assert.deepEqual([popups, page.url(), after.pg, after.scrollTop], [0, 'http://ovelo.test/index.html', '1', 8]);
    }));
});

describe('what a screen reader is told', () => {
  test('each page is a region named by its number, each link by the text under it, the zoom by its title', () =>
    withViewer(browser, {}, async (page) => {
      await openLinks(page);
      for (let n = 1; n <= 6; n++) {
        assert.equal(await page.getByRole('region', { name: `Page ${n} of 6`, exact: true }).count(), 1, `page ${n}`);
      }
      for (const { label } of leading) {
        await page.getByRole('link', { name: label, exact: true }).waitFor({ timeout: 5000 });
      }
      const zoom = page.getByRole('button', { name: 'Reset to 100%', exact: true });
      const described = () =>
        zoom.evaluate((el) => [
          el.textContent,
          document.getElementById(el.getAttribute('aria-describedby')).textContent,
        ]);
      const [shown, description] = await described();
      assert.equal(description, shown);
      await page.click('#zin');
      await settle(page);
      const [zoomed, after] = await described();
      assert.notEqual(zoomed, shown);
      assert.equal(after, zoomed);
    }));
});
