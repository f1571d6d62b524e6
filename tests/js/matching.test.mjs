// Find's matching: case, accents and compatibility forms folded, and matches mapped back onto the text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fold, matchesIn, queryPattern } from '../../www/src/matching.js';

test('text folds to lower case without accents, compatibility forms taken apart', () => {
  const cases = [
    ['Hello World', 'hello world'],
    ['Café', 'cafe'],
    ['CRÈME BRÛLÉE', 'creme brulee'],
    ['ﬁnal', 'final'], // a ligature becomes its letters
    ['ＡＢＣ', 'abc'], // full-width letters
    ['a´b', 'ab'], // an accent standing alone is no part of a word
    ['Ελληνικά', 'ελληνικα'],
  ];
  for (const [text, want] of cases) assert.equal(fold(text).norm, want, text);
});

test('each folded character knows where in the text it came from', () => {
  assert.deepEqual(fold('plain ascii'), { norm: 'plain ascii', from: null, to: null });
  const { from, to } = fold('ﬁé!');
  // 'ﬁ' gives two letters from text[0], 'é' one from text[1], '!' one from text[2].
  assert.deepEqual([...from], [0, 0, 1, 2]);
  assert.deepEqual([...to], [1, 1, 2, 3]);
  const astral = fold('𝐀b'); // a letter outside the basic plane takes two code units
  assert.equal(astral.norm, 'ab');
  assert.deepEqual([...astral.from], [0, 2]);
  assert.deepEqual([...astral.to], [2, 3]);
});

test('a query matches folded text, any white space matching any run of it, as [start, end) in the text', () => {
  const cases = [
    // [page text, query, matches]
    ['The Café and the cafe', 'CAFÉ', [4, 8, 17, 21]],
    ['a ﬁne day', 'fine', [2, 5]],
    ['end of a\nline', 'a line', [7, 13]],
    ['two   spaces', 'two spaces', [0, 12]],
    ['a+b (c)', 'a+b (c)', [0, 7]], // the query's own characters stand for themselves
    ['nothing here', 'absent', []],
  ];
  for (const [text, query, want] of cases) {
    assert.deepEqual(matchesIn(fold(text), queryPattern(query)), want, `${query} in ${text}`);
  }
});

test('a query of white space alone searches for nothing', () => {
  for (const q of ['', '   ', '\n']) assert.equal(queryPattern(q), null);
});
