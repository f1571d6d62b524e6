// Documents of known text for the text-layer and find tests, made on the fly: letter pages whose lines
// are set in Helvetica with the WinAnsi encoding (so accented letters show), one text item a line.
import { createRequire } from 'node:module';
import { dropFiles, filePayload, markSlots, waitForLoad } from './viewer.mjs';

const { buildPdf, serialise } = createRequire(import.meta.url)('../fixtures/make.js');

// Line i of a page has its baseline at top - i * gap, from x; in PDF units on a 612 x 792 page.
export const LINE = { x: 72, top: 700, gap: 40, size: 14 };
export const PAGE = { w: 612, h: 792 };

const helveticaWinAnsi = (add) => ({
  F1: add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'),
});
const esc = (s) => s.replace(/[\\()]/g, (c) => `\\${c}`);
const lineAt = (s, i) => `BT /F1 ${LINE.size} Tf ${LINE.x} ${LINE.top - i * LINE.gap} Td (${esc(s)}) Tj ET\n`;

// A link to address uri over the whole of line i, in PDF units.
const linkOver = (i, uri) =>
  `<< /Type /Annot /Subtype /Link /Rect [${LINE.x - 2} ${LINE.top - i * LINE.gap - 5} ${LINE.x + 400} ${
    LINE.top - i * LINE.gap + LINE.size
  }] /Border [0 0 0] /A << /S /URI /URI (${esc(uri)}) >> >>`;

// pages: per page, its lines of text; links: per page, {line: address} for the lines that are links.
export function linesDoc(pages, links = []) {
  return buildPdf(
    pages.map((lines, n) => {
      const over = Object.entries(links[n] ?? {});
      return {
        ...PAGE,
        content: lines.map(lineAt).join(''),
        annots: over.length ? () => over.map(([i, uri]) => linkOver(Number(i), uri)) : undefined,
      };
    }),
    'flat',
    helveticaWinAnsi,
  );
}

// "lantern" is first on page 2, in capitals once, and last on page 5; "brown fox" runs over a line break;
// "café" comes with its accent, once in capitals.
export const FIND_PAGES = [
  ['The first page names no target at all.'],
  [
    'A lantern hangs on page two,',
    'and a LANTERN in capitals below it.',
    'The quick brown',
    'fox crosses a line break.',
  ],
  ['CAFÉ au lait or café noir?', 'One lantern more on page three.'],
  ['Nothing here.'],
  ['The last lantern is on page five.'],
  ['The end.'],
];

// Opens a document made here, as a dropped file, and waits for its first page.
export async function openDoc(page, name, bytes) {
  await markSlots(page);
  await dropFiles(page, [filePayload(name, 'application/pdf', bytes)]);
  await waitForLoad(page, name);
}

// Holds the reading of page n's text (getTextContent) until the page calls window.__releaseText().
export const holdText = (page, n) =>
  page.evaluate(async (i) => {
    const p = await window.__hooks.doc.getPage(i);
    const read = p.getTextContent.bind(p);
    const gate = new Promise((go) => {
      window.__releaseText = go;
    });
    p.getTextContent = (...args) => gate.then(() => read(...args));
  }, n);

// A document of much text in few bytes: each page draws one form `uses` times, and the form holds a
// thousand lines of a hundred characters in invisible, tiny type (so drawing the page is quick), about
// 100,000 characters a use.
export function muchTextDoc(pages, uses) {
  const stream = (text, entries = '') => `<< ${entries} /Length ${text.length} >>\nstream\n${text}\nendstream`;
  const line = `(${'word '.repeat(20)}) '`;
  const form = `BT 3 Tr /F1 0.5 Tf 0.7 TL 72 750 Td ${Array(1000).fill(line).join(' ')} ET`;
  const objs = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    stream(form, '/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>'),
  ];
  const kids = [];
  for (let i = 0; i < pages; i++) {
    objs.push(stream('q /X0 Do Q\n'.repeat(uses)));
    objs.push(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> ` +
        `/XObject << /X0 4 0 R >> >> /Contents ${objs.length} 0 R >>`,
    );
    kids.push(`${objs.length} 0 R`);
  }
  objs[1] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages} >>`;
  return serialise(objs);
}
