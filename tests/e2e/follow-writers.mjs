// The ways writers replace a followed file, the documents they write, and the page's log of its frames while
// it shows the new one: shared by the end-to-end test of following a file and its benchmark.
import { createRequire } from 'node:module';
import { open, rename, truncate, unlink, writeFile } from 'node:fs/promises';
import { sleep } from './harness.mjs';

const { buildPdf } = createRequire(import.meta.url)('../fixtures/make.js');

// Letter pages, five unless told; page 3 says which version of the file this is.
export const version = (k, pages = 5) =>
  buildPdf(
    Array.from({ length: pages }, (_, i) => i + 1).map((n) => ({
      w: 612,
      h: 792,
      content: `BT /F1 24 Tf 72 700 Td (${n === 3 ? `Version ${k} of the third page.` : `Page ${n}.`}) Tj ET\n`,
    })),
  );

export const WAITING = 'Waiting for a complete file…';

// Each writer replaces the file at path with bytes its own way and answers when it wrote its last byte.
export const writers = [
  {
    name: 'rewrite in place',
    write: async (path, bytes) => {
      const file = await open(path, 'r+');
      await file.write(bytes, 0, bytes.length, 0);
      await file.truncate(bytes.length);
      await file.close();
    },
  },
  {
    name: 'truncate, then write in two pieces',
    write: async (path, bytes) => {
      await truncate(path, 0);
      await sleep(50);
      const file = await open(path, 'a');
      await file.write(bytes.subarray(0, bytes.length >> 1));
      await sleep(100);
      await file.write(bytes.subarray(bytes.length >> 1));
      await file.close();
    },
  },
  {
    name: 'write a temporary, rename it over',
    write: async (path, bytes) => {
      const temporary = `${path}.part`;
      await writeFile(temporary, bytes);
      await rename(temporary, path);
    },
  },
  {
    name: 'delete, then create',
    write: async (path, bytes) => {
      await unlink(path);
      await sleep(100);
      await writeFile(path, bytes);
    },
  },
  {
    // A typesetter writes its output as it goes and its cross-reference table last, here after a pause
    // longer than the quiet period: the page is told of a half-written file first.
    name: 'two steps with a long pause (half-written meanwhile)',
    halfWritten: true,
    write: async (path, bytes) => {
      const file = await open(path, 'w');
      await file.write(bytes.subarray(0, bytes.length - 200));
      await sleep(1200);
      await file.write(bytes.subarray(bytes.length - 200));
      await file.close();
    },
  },
];

// From now on the page notes, at each frame, whether page 3's place shows a page picture (the copy over
// the view or the slot's own drawing), where the view is scrolled, and when page 3's text first says `want`.
export const watchFrames = (app, want) =>
  app.exec((text) => {
    window.e2eFrames = [];
    window.e2eShownAt = 0;
    cancelAnimationFrame(window.e2eFrameLoop);
    const frame = () => {
      const slot = document.querySelector('#pages > .page[data-n="3"]');
      const drawing = slot && slot.querySelector(':scope > canvas');
      window.e2eFrames.push({
        shown: Boolean(document.querySelector('.cover canvas') || (drawing && drawing.width)),
        top: Math.round(document.getElementById('main').scrollTop),
      });
      if (!window.e2eShownAt && slot && slot.textContent.includes(text) && drawing && drawing.width) {
        window.e2eShownAt = Date.now();
      }
      window.e2eFrameLoop = requestAnimationFrame(frame);
    };
    window.e2eFrameLoop = requestAnimationFrame(frame);
  }, want);
