// A generated document for the benches: pages of a made-up report.
import { createRequire } from 'node:module';

const { buildPdf } = createRequire(import.meta.url)('../tests/fixtures/make.js');

// A long document that looks like a real report: running heads, headings, justified-looking text in
// two fonts, a rule and a figure now and then, so pages differ in content and cost.
export function reportDoc(pages) {
  const words = (
    'the of and a to in is that for it as was with be by on not he this are or his from at which but ' +
    'have an they you were her all she there would their we him been has when who will more no if out so said what ' +
    'up its about into than them can only other new some could time these two may then do first any my now such ' +
    'like our over man me even most made after also did many before must through back years where much your way'
  ).split(' ');
  let seed = 12345;
  const pick = () => words[(seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) % words.length];
  const line = (n) => Array.from({ length: n }, pick).join(' ');
  const esc = (s) => s.replace(/[\\()]/g, (c) => `\\${c}`);
  return buildPdf(
    Array.from({ length: pages }, (_, i) => {
      const n = i + 1;
      let c = `0.3 0.3 0.35 rg BT /F1 9 Tf 56 760 Td (${esc(`Annual report - chapter ${1 + Math.floor(i / 12)}`)}) Tj ET\n`;
      c += `0.6 0.6 0.65 RG 0.5 w 56 752 m 556 752 l S\n`;
      let y = 720;
      if (n % 12 === 1) {
        c += `0.1 0.15 0.35 rg BT /F2 20 Tf 56 ${y} Td (${esc(`Chapter ${1 + Math.floor(i / 12)}`)}) Tj ET\n`;
        y -= 36;
      }
      while (y > 90) {
        if (seed % 9 === 0 && y > 260) {
          c += `${(seed % 7) / 10 + 0.2} 0.45 0.8 rg 56 ${y - 140} 500 130 re f\n`;
          y -= 160;
          continue;
        }
        c += `0.12 0.12 0.15 rg BT /F1 10.5 Tf 56 ${y} Td (${esc(line(14))}) Tj ET\n`;
        y -= 14.5;
      }
      c += `0.3 0.3 0.35 rg BT /F1 9 Tf 290 40 Td (${n}) Tj ET\n`;
      return { w: 612, h: 792, content: c };
    }),
  );
}
