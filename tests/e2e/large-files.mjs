// Large test documents written as sparse files, so they cost no disk.
import assert from 'node:assert/strict';
import { truncate, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const { numberedDoc } = createRequire(import.meta.url)('../fixtures/make.js');

// A valid one-page document of `size` bytes: an object that no page uses holds a stream of zeros,
// written as a hole, so the file costs no disk.
export async function sparseDocument(path, size) {
  const doc = numberedDoc([[612, 792]]).toString('latin1');
  const xref = doc.lastIndexOf('\nxref\n') + 1;
  const count = Number(doc.match(/\/Size (\d+)/)[1]);
  const entries = doc
    .slice(xref)
    .split('\n')
    .slice(3, 2 + count); // objects 1 .. count - 1
  entries.push(`${String(xref).padStart(10, '0')} 00000 n `); // the new object, where the table stood
  const end = (at) =>
    `\nendstream\nendobj\nxref\n0 ${count + 1}\n0000000000 65535 f \n${entries.join('\n')}\n` +
    `trailer\n<< /Size ${count + 1} /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`;
  const open = (length) =>
    `${doc.slice(0, xref)}${count} 0 obj\n<< /Length ${String(length).padStart(10, '0')} >>\nstream\n`;
  const hole = size - open(0).length - end(size).length;
  const tail = end(open(0).length + hole + '\nendstream\nendobj\n'.length);
  assert.equal(open(0).length + hole + tail.length, size, 'the table address has as many digits as the size');
  await writeFile(path, open(hole), 'latin1');
  await truncate(path, size - tail.length);
  await writeFile(path, tail, { encoding: 'latin1', flag: 'a' });
}
