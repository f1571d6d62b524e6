// The Viewer page's shell: head, markup, artwork and the style rules, checked in headless Chromium.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, origin } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Opens the page, runs fn(page) and always closes the context.
async function withPage(options, fn) {
  const { context, page } = await openPage(browser, options);
  try {
    return await fn(page);
  } finally {
    await context.close();
  }
}

const style = (page, selector, props) =>
  page.$eval(
    selector,
    (el, names) => {
      const cs = getComputedStyle(el);
      return Object.fromEntries(names.map((n) => [n, cs.getPropertyValue(n)]));
    },
    props,
  );

describe('document head', () => {
  test('holds its elements in order, with the exact texts', () =>
    withPage({}, async (page) => {
      const head = await page.evaluate(() => ({
        doctype: document.doctype?.name,
        lang: document.documentElement.lang,
        children: [...document.head.children].map((el) => {
          const a = (n) => el.getAttribute(n);
          switch (el.tagName) {
            case 'META':
              return a('charset') ? `meta charset=${a('charset')}` : `meta ${a('name')}=${a('content')}`;
            case 'TITLE':
              return `title ${el.textContent}`;
            case 'LINK':
              return `link ${a('rel')} ${a('href').slice(0, 22)}`;
            case 'STYLE':
              return el.textContent.includes('@font-face') ? 'style fonts' : 'style rules';
            case 'SCRIPT':
              return `script ${a('src')} ${[...el.attributes].map((x) => (x.name === 'src' ? 'src' : `${x.name}=${x.value}`)).join(',')}`;
            default:
              return el.tagName;
          }
        }),
      }));
      assert.equal(head.doctype, 'html');
      assert.equal(head.lang, 'en');
      assert.deepEqual(head.children, [
        'meta charset=utf-8',
        'meta viewport=width=device-width, initial-scale=1, viewport-fit=cover',
        'title Ovelo',
        'link icon data:image/png;base64,',
        'style fonts',
        'style rules',
        'script pdf.min.js type=module,src',
        'script pdf.worker.min.js type=module,src',
      ]);
    }));

  test('the icon is a 64x64 8-bit RGBA non-interlaced PNG', () =>
    withPage({}, async (page) => {
      const href = await page.$eval('link[rel="icon"]', (el) => el.getAttribute('href'));
      const png = Buffer.from(href.slice('data:image/png;base64,'.length), 'base64');
      assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
      assert.equal(png.subarray(12, 16).toString('latin1'), 'IHDR');
      assert.deepEqual(
        {
          width: png.readUInt32BE(16),
          height: png.readUInt32BE(20),
          depth: png[24],
          colour: png[25],
          interlace: png[28],
        },
        { width: 64, height: 64, depth: 8, colour: 6, interlace: 0 },
      );
      // The cut corners are transparent, the middle of the square is not.
      const alpha = await page.evaluate(async (url) => {
        const img = new Image();
        img.src = url;
        await img.decode();
        const ctx = Object.assign(document.createElement('canvas'), { width: 64, height: 64 }).getContext('2d');
        ctx.drawImage(img, 0, 0);
        return [ctx.getImageData(0, 0, 1, 1).data[3], ctx.getImageData(32, 32, 1, 1).data[3]];
      }, href);
      assert.deepEqual(alpha, [0, 255]);
    }));

  test('three Manrope faces with only family, weight and source; all three load', () =>
    withPage({}, async (page) => {
      const faces = await page.evaluate(() =>
        [...document.styleSheets[0].cssRules].map((r) => ({
          descriptors: [...r.style].join(','),
          family: r.style.getPropertyValue('font-family'),
          weight: r.style.getPropertyValue('font-weight'),
          src: r.style.getPropertyValue('src'),
        })),
      );
      assert.deepEqual(
        faces,
        ['500', '700', '800'].map((weight) => ({
          descriptors: 'font-family,font-weight,src',
          family: 'Manrope',
          weight,
          src: `url("manrope-${weight}.woff2") format("woff2")`,
        })),
      );
      const loaded = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts]
          .filter((f) => f.status === 'loaded')
          .map((f) => f.weight)
          .sort();
      });
      assert.deepEqual(loaded, ['500', '700', '800']);
    }));

  test('the page fetches only its own files', async () => {
    const { context, page, requests } = await openPage(browser);
    try {
      await page.evaluate(() => document.fonts.ready);
      const names = [...new Set(requests.map((u) => u.replace(`${origin}/`, '')))].sort();
      assert.deepEqual(names, [
        'index.html',
        'manrope-500.woff2',
        'manrope-700.woff2',
        'manrope-800.woff2',
        'pdf.min.js',
        'pdf.worker.min.js',
      ]);
    } finally {
      await context.close();
    }
  });
});

describe('body markup', () => {
  // id, tag, visible text, title, aria-label, disabled (null: attribute absent)
  const controls = [
    ['prev', 'BUTTON', '‹', 'Previous page', 'Previous page', true],
    ['pg', 'INPUT', '', null, 'Page number', true],
    ['next', 'BUTTON', '›', 'Next page', 'Next page', true],
    ['zout', 'BUTTON', '−', 'Zoom out', 'Zoom out', true],
    ['zl', 'BUTTON', '100%', 'Reset to 100%', 'Reset to 100%', true],
    ['zin', 'BUTTON', '+', 'Zoom in', 'Zoom in', true],
    ['fit', 'BUTTON', 'Fit', 'Fit to width', null, true],
    ['save', 'BUTTON', 'Save', 'Save a copy', 'Save', true],
    ['print', 'BUTTON', 'Print', 'Print', 'Print', true],
    ['open', 'BUTTON', 'Open', null, 'Open PDF', false],
    ['open2', 'BUTTON', 'Choose PDF', null, null, false],
  ];

  test('controls: texts, titles, labels and disabled states', () =>
    withPage({}, async (page) => {
      const seen = await page.evaluate(
        (ids) =>
          ids.map((id) => {
            const el = document.getElementById(id);
            return (
              el && [
                id,
                el.tagName,
                el.textContent.trim(),
                el.getAttribute('title'),
                el.getAttribute('aria-label'),
                el.disabled,
              ]
            );
          }),
        controls.map((c) => c[0]),
      );
      assert.deepEqual(seen, controls);
      const disabled = await page.$$eval('button:disabled, input:disabled', (els) => els.map((el) => el.id));
      assert.deepEqual(disabled, ['prev', 'pg', 'next', 'zout', 'zl', 'zin', 'fit', 'save', 'print']);
    }));

  test('elements, classes, roles and start values in document order', () =>
    withPage({}, async (page) => {
      const tree = await page.evaluate(() => {
        // A compact outline: tag#id.class[role], children indented, pictures and scripts shown by tag only.
        const label = (el) =>
          el.tagName.toLowerCase() +
          (el.id ? `#${el.id}` : '') +
          [...el.classList].map((c) => `.${c}`).join('') +
          (el.getAttribute('role') ? `[${el.getAttribute('role')}]` : '');
        const walk = (el, depth) => [
          `${'  '.repeat(depth)}${label(el)}`,
          ...(['svg', 'script', 'button'].includes(el.tagName.toLowerCase())
            ? []
            : [...el.children].flatMap((c) => walk(c, depth + 1))),
        ];
        return [...document.body.children].flatMap((c) => walk(c, 0));
      });
      assert.deepEqual(tree, [
        'header',
        '  div.brand',
        '    svg',
        '    span#fname.file',
        '  div.grp.nav',
        '    button#prev',
        '    input#pg',
        '    span#count.cnt',
        '    button#next',
        '  div.grp.zm',
        '    button#zout',
        '    button#zl',
        '    button#zin',
        '    button#fit',
        '  div.grp',
        '    button#save',
        '    button#print',
        '  button#open.primary',
        '  input#fi.hide',
        'main#main',
        '  div#drop',
        '    div.zone',
        '      svg',
        '      h1',
        '      p',
        '      button#open2.primary',
        '      div#err[alert]',
        '  div#pages',
        'div#toast[status]',
        'footer',
        '  span',
        '  span',
        '    a',
        'script',
      ]);
      const values = await page.evaluate(() => ({
        brand: document.querySelector('.brand').textContent.trim(),
        fname: document.getElementById('fname').textContent,
        pg: [
          document.getElementById('pg').type,
          document.getElementById('pg').inputMode,
          document.getElementById('pg').value,
        ],
        count: document.getElementById('count').textContent,
        fi: [
          document.getElementById('fi').type,
          document.getElementById('fi').accept,
          document.getElementById('fi').multiple,
        ],
        zone: [...document.querySelectorAll('.zone h1, .zone p')].map((el) => el.textContent),
        empty: ['err', 'pages', 'toast'].map((id) => document.getElementById(id).innerHTML),
        labels: [...document.querySelectorAll('#fit span, #save span, #print span, #open span')].map(
          (el) => `${el.className}:${el.textContent}`,
        ),
        footer: [...document.querySelectorAll('footer > span')].map((el) => el.textContent),
        link: (({ href, target, rel, textContent }) => ({ href, target, rel, textContent }))(
          document.querySelector('footer a'),
        ),
        ids: [...document.querySelectorAll('[id]')].map((el) => el.id),
      }));
      assert.deepEqual(
        { ...values, ids: undefined },
        {
          brand: 'Ovelo',
          fname: '',
          pg: ['text', 'numeric', '0'],
          count: '/ 0',
          fi: ['file', 'application/pdf,.pdf', false],
          zone: ['Drop a PDF here', 'or choose one from your device'],
          empty: ['', '', ''],
          labels: ['lbl:Fit', 'lbl:Save', 'lbl:Print', ':Open'],
          footer: ['Ovelo · files stay on your device', 'Powered by morvix.com'],
          link: { href: 'https://morvix.com/', target: '_blank', rel: 'noopener', textContent: 'morvix.com' },
          ids: undefined,
        },
      );
      assert.equal(new Set(values.ids).size, values.ids.length, `duplicate ids in ${values.ids}`);
    }));

  test('artwork: sizes, canvases, paths and line styles; every picture hidden from assistive technology', () =>
    withPage({}, async (page) => {
      const pictures = await page.$$eval('svg', (svgs) =>
        svgs.map((svg) => ({
          where: svg.parentElement.id || svg.parentElement.className,
          size: `${svg.getAttribute('width')}x${svg.getAttribute('height')} ${svg.getAttribute('viewBox')}`,
          hidden: svg.getAttribute('aria-hidden'),
          shown: (({ width, height }) => `${width}x${height}`)(svg.getBoundingClientRect()),
          stroke: svg.getAttribute('stroke') && [
            svg.getAttribute('fill'),
            svg.getAttribute('stroke'),
            svg.getAttribute('stroke-width'),
            svg.getAttribute('stroke-linecap'),
            svg.getAttribute('stroke-linejoin'),
          ],
          paths: [...svg.querySelectorAll('path')].map((p) => p.getAttribute('d')),
        })),
      );
      assert.deepEqual(
        pictures.map(({ where, size, hidden, shown, stroke }) => [where, size, hidden, shown, stroke]),
        [
          ['brand', '30x30 0 0 1024 1024', 'true', '30x30', null],
          ['fit', '18x18 0 0 24 24', 'true', '18x18', ['none', 'currentColor', '2.2', 'round', null]],
          ['save', '18x18 0 0 24 24', 'true', '18x18', ['none', 'currentColor', '2.2', 'round', null]],
          ['print', '18x18 0 0 24 24', 'true', '18x18', ['none', 'currentColor', '2.2', null, 'round']],
          ['open', '18x18 0 0 24 24', 'true', '18x18', ['none', 'currentColor', '2.2', 'round', null]],
          ['zone', '96x96 0 0 96 96', 'true', '96x96', null],
        ],
      );
      assert.deepEqual(
        pictures.slice(1, 5).map((p) => p.paths),
        [
          ['M3 12h18M7 8l-4 4 4 4M17 8l4 4-4 4'],
          ['M12 4v12M7 11l5 5 5-5M4 20h16'],
          ['M7 9V3h10v6M7 18H4v-8h16v8h-3M7 14h10v7H7z'],
          ['M12 16V4M7 9l5-5 5 5M4 20h16'],
        ],
      );
      assert.deepEqual(pictures[0].paths, [
        'M314 234h330l130 130v426a64 64 0 0 1-64 64H314a64 64 0 0 1-64-64V298a64 64 0 0 1 64-64z',
        'M644 234v94a36 36 0 0 0 36 36h94z',
        'M372 470L512 680L652 470',
      ]);
      const logo = await page.evaluate(() => {
        const svg = document.querySelector('.brand svg');
        const stops = (id) => [...svg.querySelectorAll(`#${id} stop`)].map((s) => s.getAttribute('stop-color'));
        const g = (id) => ['x1', 'y1', 'x2', 'y2'].map((a) => svg.querySelector(`#${id}`).getAttribute(a)).join(' ');
        return {
          vg: [g('vg'), ...stops('vg')],
          vb: [g('vb'), ...stops('vb')],
          fills: [...svg.querySelectorAll('rect, path')].map((el) => el.getAttribute('fill')),
          chevron: ['stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin'].map((a) =>
            svg.querySelector('path:last-child').getAttribute(a),
          ),
        };
      });
      assert.deepEqual(logo, {
        vg: ['0 0 0 1', '#16244d', '#0b1020'],
        vb: ['0 0 1 1', '#6aa0ff', '#2f66f0'],
        fills: ['url(#vg)', '#22305a', 'url(#vb)', '#a9c6ff', 'none'],
        chevron: ['#fff', '64', 'round', 'round'],
      });
      const zone = await page.$eval('.zone svg', (svg) => ({
        rects: [...svg.querySelectorAll('rect')].map((r) =>
          ['x', 'y', 'width', 'height', 'rx', 'fill'].map((a) => r.getAttribute(a)).join(' '),
        ),
        text: ['x', 'y', 'text-anchor', 'font-family', 'font-weight', 'font-size', 'fill']
          .map((a) => svg.querySelector('text').getAttribute(a))
          .concat(svg.querySelector('text').textContent),
      }));
      assert.deepEqual(zone, {
        rects: ['20 8 56 74 8 #1b2a57', '26 14 56 74 8 #3d7bff'],
        text: ['54', '58', 'middle', 'Manrope,sans-serif', '800', '18', '#fff', 'PDF'],
      });
    }));
});

describe('style rules', () => {
  test('tokens and the main rules are live', () =>
    withPage({}, async (page) => {
      await page.evaluate(() => document.fonts.ready);
      const tokens = await page.evaluate(() => {
        const cs = getComputedStyle(document.documentElement);
        return ['--bg', '--panel', '--line', '--ink', '--mute', '--blue', '--blue2', 'color-scheme'].map((n) =>
          cs.getPropertyValue(n).trim(),
        );
      });
      assert.deepEqual(tokens, ['#0b1020', '#121a30', '#22305a', '#e8eefc', '#8d9bc2', '#3d7bff', '#6aa0ff', 'dark']);
      assert.deepEqual(
        await style(page, 'body', [
          'background-color',
          'color',
          'font-size',
          'line-height',
          'display',
          'flex-direction',
          'overflow',
          'margin',
        ]),
        {
          'background-color': 'rgb(11, 16, 32)',
          color: 'rgb(232, 238, 252)',
          'font-size': '16px',
          'line-height': '24px',
          display: 'flex',
          'flex-direction': 'column',
          overflow: 'hidden',
          margin: '0px',
        },
      );
      assert.ok(await page.evaluate(() => document.fonts.check('800 20px Manrope')), 'Manrope 800 is in use');
      assert.deepEqual(await style(page, 'header', ['background-color', 'border-bottom', 'padding']), {
        'background-color': 'rgb(18, 26, 48)',
        'border-bottom': '1px solid rgb(34, 48, 90)',
        padding: '16px 14px 10px',
      });
      assert.deepEqual(await style(page, '.grp', ['background-color', 'border-radius', 'padding', 'gap']), {
        'background-color': 'rgb(13, 20, 40)',
        'border-radius': '12px',
        padding: '3px',
        gap: '4px',
      });
      assert.deepEqual(await style(page, '#open', ['background-color', 'color', 'height', 'padding', 'font-weight']), {
        'background-color': 'rgb(61, 123, 255)',
        color: 'rgb(255, 255, 255)',
        height: '40px',
        padding: '0px 16px',
        'font-weight': '700',
      });
      assert.deepEqual(await style(page, '#save', ['opacity', 'cursor']), { opacity: '0.35', cursor: 'default' });
      assert.deepEqual(await style(page, '#next', ['font-size', 'font-weight']), {
        'font-size': '22px',
        'font-weight': '600',
      });
      assert.deepEqual(await style(page, '#zl', ['font-size', 'min-width']), {
        'font-size': '14px',
        'min-width': '58px',
      });
      assert.deepEqual(await style(page, '#pg', ['height', 'text-align', 'background-color']), {
        height: '34px',
        'text-align': 'center',
        'background-color': 'rgb(11, 16, 32)',
      });
      // 3.4 em at 16 px, within the engine's layout rounding.
      assert.equal(Math.round(await page.$eval('#pg', (el) => el.getBoundingClientRect().width * 10)), 544);
      assert.deepEqual(await style(page, '.zone', ['border', 'border-radius', 'width', 'height']), {
        border: '2px dashed rgb(34, 48, 90)',
        'border-radius': '22px',
        width: '560px',
        height: '420px',
      });
      assert.deepEqual(await style(page, '#err', ['color', 'min-height']), {
        color: 'rgb(255, 138, 138)',
        'min-height': '24px',
      });
      assert.deepEqual(await style(page, 'footer', ['font-size', 'color', 'justify-content']), {
        'font-size': '13px',
        color: 'rgb(141, 155, 194)',
        'justify-content': 'space-between',
      });
      assert.deepEqual(await style(page, 'footer a', ['color', 'text-decoration-line']), {
        color: 'rgb(106, 160, 255)',
        'text-decoration-line': 'none',
      });
      assert.deepEqual(await style(page, '#toast', ['position', 'bottom', 'opacity', 'pointer-events']), {
        position: 'fixed',
        bottom: '56px',
        opacity: '0',
        'pointer-events': 'none',
      });
      assert.equal((await style(page, '#fi', ['display'])).display, 'none');
    }));

  test('the page column: at least the main area wide, its content wider scrolls sideways', () =>
    withPage({}, async (page) => {
      const widths = await page.evaluate(() => {
        const main = document.getElementById('main');
        const pages = document.getElementById('pages');
        const before = [pages.offsetWidth, main.clientWidth];
        const slot = Object.assign(document.createElement('div'), { className: 'page' });
        slot.style.cssText = 'width: 3000px; height: 100px';
        pages.append(slot);
        return [...before, pages.offsetWidth, main.scrollWidth > main.clientWidth, getComputedStyle(slot).boxShadow];
      });
      assert.deepEqual(widths, [1100, 1100, 3024, true, 'rgba(0, 0, 0, 0.533) 0px 6px 24px 0px']);
    }));

  test('pointer, keyboard focus and drag states', () =>
    withPage({ reducedMotion: 'reduce' }, async (page) => {
      await page.hover('#open');
      assert.equal((await style(page, '#open', ['background-color']))['background-color'], 'rgb(106, 160, 255)');
      await page.hover('#save');
      assert.equal((await style(page, '#save', ['background-color']))['background-color'], 'rgba(0, 0, 0, 0)');
      await page.mouse.move(0, 400);
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'open');
      assert.deepEqual(await style(page, '#open', ['outline', 'outline-offset']), {
        outline: 'rgb(106, 160, 255) solid 2px',
        'outline-offset': '2px',
      });
      await page.evaluate(() => document.body.classList.add('over'));
      assert.deepEqual(await style(page, '.zone', ['border-top-color', 'background-image']), {
        'border-top-color': 'rgb(61, 123, 255)',
        'background-image': 'radial-gradient(circle at 50% 35%, rgb(29, 52, 115), rgba(0, 0, 0, 0) 75%)',
      });
    }));

  test('.hide wins over any display rule', () =>
    withPage({}, async (page) => {
      const shown = await page.evaluate(() => {
        const drop = document.getElementById('drop');
        drop.classList.add('hide');
        drop.style.display = 'grid';
        return getComputedStyle(drop).display;
      });
      assert.equal(shown, 'none');
    }));
});

describe('narrow layout', () => {
  // width, narrow, the header's last item and its distance to the header's right edge (null: the wide
  // header wraps there, so its second line has no item at the end)
  const narrowAt = [
    [640, true, ['grp zm', 8]],
    [641, false, null],
    [400, true, ['grp zm', 8]],
    [1100, false, ['open', 14]],
  ];
  for (const [width, narrow, rightEnd] of narrowAt) {
    test(`at ${width} px it is ${narrow ? 'on' : 'off'}`, () =>
      withPage({ width }, async (page) => {
        const seen = await page.evaluate(() => {
          const shown = (sel) =>
            [...document.querySelectorAll(sel)].map((el) => getComputedStyle(el).display !== 'none');
          const header = document.querySelector('header');
          const order = [...header.children].map((el) => `${el.id || el.className}:${getComputedStyle(el).order}`);
          // Reading order: by line (items of a line share their centre), then from the left.
          const boxes = [...header.children]
            .filter((el) => el.id !== 'fi')
            .map((el) => {
              const r = el.getBoundingClientRect();
              return {
                name: el.id || el.className,
                line: Math.round(r.top + r.height / 2),
                left: r.left,
                right: r.right,
              };
            })
            .sort((a, b) => a.line - b.line || a.left - b.left);
          const last = boxes.at(-1);
          const open2 = document.getElementById('open2');
          return {
            labels: shown('.lbl, .primary span'),
            fname: shown('#fname')[0],
            footerFirst: shown('footer > span')[0],
            choose: [open2.innerText, open2.getBoundingClientRect().width > 80],
            order,
            reading: boxes.map((b) => b.name),
            rightEnd: [last.name, Math.round(header.getBoundingClientRect().right - last.right)],
            buttonMin: getComputedStyle(document.getElementById('prev')).minWidth,
            footer: [
              getComputedStyle(document.querySelector('footer')).justifyContent,
              getComputedStyle(document.querySelector('footer')).color,
            ],
          };
        });
        assert.deepEqual(seen, {
          labels: Array(4).fill(!narrow),
          fname: !narrow,
          footerFirst: !narrow,
          choose: ['Choose PDF', true],
          order: narrow
            ? ['brand:0', 'grp nav:3', 'grp zm:4', 'grp:0', 'open:0', 'fi:0']
            : ['brand:0', 'grp nav:0', 'grp zm:0', 'grp:0', 'open:0', 'fi:0'],
          reading: narrow
            ? ['brand', 'grp', 'open', 'grp nav', 'grp zm']
            : ['brand', 'grp nav', 'grp zm', 'grp', 'open'],
          rightEnd: rightEnd ?? seen.rightEnd,
          buttonMin: narrow ? '36px' : '40px',
          footer: narrow ? ['center', 'rgb(232, 238, 252)'] : ['space-between', 'rgb(141, 155, 194)'],
        });
      }));
  }
});

describe('print media', () => {
  test('only the page slots print, one per sheet at the full width', () =>
    withPage({}, async (page) => {
      // Two slots sized for the screen, each holding a 2:1 canvas, as the layout would leave them.
      await page.evaluate(() => {
        for (let n = 1; n <= 2; n++) {
          const slot = Object.assign(document.createElement('div'), { className: 'page' });
          slot.style.cssText = 'width: 300px; height: 500px';
          slot.append(Object.assign(document.createElement('canvas'), { width: 200, height: 100 }));
          document.getElementById('pages').append(slot);
        }
      });
      await page.emulateMedia({ media: 'print' });
      const printed = await page.evaluate(() => {
        const cs = (el) => getComputedStyle(el);
        const pages = document.getElementById('pages');
        const slot = pages.firstElementChild;
        return {
          hidden: ['header', 'footer', '#drop', '#toast'].map((s) => cs(document.querySelector(s)).display),
          body: [cs(document.body).display, cs(document.body).overflow, cs(document.body).backgroundColor],
          main: cs(document.getElementById('main')).overflow,
          pages: [cs(pages).display, cs(pages).padding, cs(pages).width === `${document.body.clientWidth}px`],
          slot: [
            slot.offsetWidth === pages.clientWidth,
            slot.offsetHeight === Math.round(pages.clientWidth / 2),
            cs(slot).boxShadow,
            cs(slot).breakAfter,
            cs(slot).margin,
          ],
        };
      });
      assert.deepEqual(printed, {
        hidden: ['none', 'none', 'none', 'none'],
        body: ['block', 'visible', 'rgb(255, 255, 255)'],
        main: 'visible',
        pages: ['block', '0px', true],
        slot: [true, true, 'none', 'page', '0px'],
      });
    }));

  test('a shown toast and an un-hidden drop zone still do not print', () =>
    withPage({}, async (page) => {
      await page.evaluate(() => {
        document.getElementById('toast').classList.add('on');
        document.getElementById('drop').classList.remove('hide');
      });
      await page.emulateMedia({ media: 'print' });
      assert.deepEqual(
        await page.evaluate(() => ['#toast', '#drop'].map((s) => getComputedStyle(document.querySelector(s)).display)),
        ['none', 'none'],
      );
    }));
});

describe('reduced motion', () => {
  // reducedMotion, then the transition durations of the drop zone and the toast
  const cases = [
    ['no-preference', ['0.15s, 0.15s', '0.2s']],
    ['reduce', ['0s', '0s']],
  ];
  for (const [reducedMotion, durations] of cases) {
    test(`${reducedMotion}: transitions ${durations.join(' / ')}`, () =>
      withPage({ reducedMotion }, async (page) => {
        assert.deepEqual(
          await page.evaluate(() =>
            ['.zone', '#toast'].map((s) => getComputedStyle(document.querySelector(s)).transitionDuration),
          ),
          durations,
        );
      }));
  }

  test('reduce: the toast changes at once', () =>
    withPage({ reducedMotion: 'reduce' }, async (page) => {
      const opacity = await page.evaluate(() => {
        const t = document.getElementById('toast');
        t.classList.add('on');
        return getComputedStyle(t).opacity;
      });
      assert.equal(opacity, '1');
    }));
});

describe('without the PDF library', () => {
  // Either script failing to load must leave a working shell behind.
  const blocked = [['pdf.min.js'], ['pdf.worker.min.js'], ['pdf.min.js', 'pdf.worker.min.js']];
  for (const blockScripts of blocked) {
    test(`blocked ${blockScripts.join(' and ')}: the shell, drop zone and Open buttons are there`, async () => {
      const errors = [];
      const { context, page } = await openPage(browser, {
        blockScripts,
        init: () => {
          window.addEventListener('error', (e) => {
            (window.__errors ??= []).push(String(e.message));
          });
        },
      });
      try {
        page.on('pageerror', (e) => errors.push(e.message));
        const state = await page.evaluate(() => ({
          lib: typeof window.pdfjsLib,
          errors: window.__errors ?? [],
          visible: ['header', '#drop', '.zone', '#open', '#open2', 'footer'].map((s) => {
            const r = document.querySelector(s).getBoundingClientRect();
            return r.width > 0 && r.height > 0;
          }),
          enabled: [document.getElementById('open').disabled, document.getElementById('open2').disabled],
        }));
        assert.equal(state.lib, blockScripts.includes('pdf.min.js') ? 'undefined' : 'object');
        assert.deepEqual(state.errors, []);
        assert.deepEqual(state.visible, Array(6).fill(true));
        assert.deepEqual(state.enabled, [false, false]);
        // The Choose PDF button still reaches the file input.
        const chooser = page.waitForEvent('filechooser', { timeout: 2000 }).then(
          () => true,
          () => false,
        );
        await page.click('#open2');
        assert.equal(await chooser, true, 'Choose PDF opens the file chooser');
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});
