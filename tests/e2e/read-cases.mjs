// read_pdf's cases, for every way its bytes can travel to the page: the files of a work folder, the arguments
// that read them, the texts the other arguments are rejected with, and how a call's outcome is taken from the page.
import { createHash } from 'node:crypto';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { workDir } from './harness.mjs';

// A work folder holding the files the cases read.
export async function readWorkDir(extra = {}) {
  const work = await workDir({
    'a.pdf': 'a.pdf',
    'b.PDF': 'b.pdf',
    'notes.txt': 'notes.txt',
    'SCAN.PDF': 'three.pdf',
    'fake.pdf': 'fake.pdf',
    ...extra,
  });
  await writeFile(join(work.dir, 'empty.pdf'), '');
  await mkdir(join(work.dir, 'folder.pdf'));
  return work;
}

// Arguments that read a file of the work folder, and that file.
export const byteCases = (dir) => [
  { args: { path: 'a.pdf' }, file: 'a.pdf' },
  { args: { path: 'b.PDF' }, file: 'b.PDF' },
  { args: { path: join(dir, 'SCAN.PDF') }, file: 'SCAN.PDF' },
  { args: { path: './folder.pdf/../a.pdf' }, file: 'a.pdf' },
  { args: { path: 'fake.pdf' }, file: 'fake.pdf' },
  { args: { path: 'empty.pdf' }, file: 'empty.pdf' },
  { args: { path: 'a.pdf', name: 'x', data: 5 }, file: 'a.pdf' },
];

const typeError = (reason) =>
  `invalid args \`path\` for command \`read_pdf\`: invalid type: ${reason}, expected a string`;
const missingPath = 'invalid args `path` for command `read_pdf`: command read_pdf missing required key path';

// Arguments and the exact text the call is rejected with.
export const errorCases = [
  [{ path: 'notes.txt' }, 'Not a PDF file'],
  [{ path: 'missing.txt' }, 'Not a PDF file'],
  [{ path: '.pdf' }, 'Not a PDF file'],
  [{ path: 'a.pdf ' }, 'Not a PDF file'],
  [{ path: 'missing.pdf' }, 'No such file or directory (os error 2)'],
  [{ path: 'notes.txt/x.pdf' }, 'Not a directory (os error 20)'],
  [{ path: 'folder.pdf' }, 'Is a directory (os error 21)'],
  [{ path: 5 }, typeError('integer `5`')],
  [{ path: 1.5 }, typeError('floating point `1.5`')],
  [{ path: true }, typeError('boolean `true`')],
  [{ path: null }, typeError('null')],
  [{ path: ['a.pdf'] }, typeError('sequence')],
  [{ path: { a: 1 } }, typeError('map')],
  [{}, missingPath],
  [{ Path: 'a.pdf' }, missingPath],
];

// Runs hostBridge.invoke in the page; a rejection comes back as data, with the type it had in the page.
export function invoke(app, cmd, args = {}) {
  return app.exec(
    async (cmd, args) => {
      try {
        const value = await window.hostBridge.invoke(cmd, args);
        return { ok: true, value };
      } catch (e) {
        return { ok: false, type: typeof e, error: typeof e === 'string' ? e : String(e) };
      }
    },
    cmd,
    args,
  );
}

export const rejected = (error) => ({ ok: false, type: 'string', error });

// read_pdf in the page, answering with what arrived: its kind, length and SHA-256 (hex).
export function readDigest(app, args) {
  return app.exec(async (args) => {
    try {
      const buf = await window.hostBridge.invoke('read_pdf', args);
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buf));
      return {
        ok: true,
        kind: Object.prototype.toString.call(buf),
        length: buf.byteLength,
        sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
      };
    } catch (e) {
      return { ok: false, type: typeof e, error: typeof e === 'string' ? e : String(e) };
    }
  }, args);
}

export async function fileDigest(path) {
  const bytes = await readFile(path);
  const sha256 = createHash('sha256').update(bytes).digest('hex');
  return { ok: true, kind: '[object ArrayBuffer]', length: bytes.length, sha256 };
}

// The bytes a process has read from files and pipes so far (its rchar count).
export async function bytesRead(pid) {
  return Number((await readFile(`/proc/${pid}/io`, 'utf8')).match(/^rchar: (\d+)$/m)[1]);
}
