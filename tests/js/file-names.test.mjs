// The rules for file names: what is a PDF's name, and the name a path is shown by.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isPdfName, pathName } from '../../www/src/file-names.js';

test('a PDF is named .pdf in any case, as a name or at the end of a path', () => {
  const cases = [
    ['report.pdf', true],
    ['REPORT.PDF', true],
    ['/home/ann/Papers/x.Pdf', true],
    ['C:\\Users\\ann\\x.pdf', true],
    ['report.pdf.txt', false],
    ['pdf', false],
    ['report.pdfx', false],
    [null, false],
  ];
  for (const [name, want] of cases) assert.equal(isPdfName(name), want, String(name));
});

test('a path is shown by its last part, whichever separator it uses; none gives the default name', () => {
  const cases = [
    ['/home/ann/doc.pdf', 'doc.pdf'],
    ['C:\\Users\\ann\\doc.pdf', 'doc.pdf'],
    ['mixed/folder\\doc.pdf', 'doc.pdf'],
    ['doc.pdf', 'doc.pdf'],
    ['/home/ann/', 'document.pdf'],
    ['', 'document.pdf'],
  ];
  for (const [path, want] of cases) assert.equal(pathName(path), want, path);
});
