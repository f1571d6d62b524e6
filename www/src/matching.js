// Find's matching rules, with no page around them: folding text for comparison (case, accents,
// compatibility forms), the query as a pattern, and the matches in a folded text.

// Text as find compares it: compatibility forms taken apart (ligatures, full-width letters), accents
// dropped, lower case. from[k] and to[k] are where folded character k came from in the text; ASCII text
// folds one to one and needs neither.
export function fold(text) {
  if (!/[^\0-\x7f]/.test(text)) return { norm: text.toLowerCase(), from: null, to: null };
  let norm = '';
  const from = [];
  const to = [];
  for (let i = 0; i < text.length;) {
    if (text.charCodeAt(i) < 0x80) {
      norm += text[i].toLowerCase();
      from.push(i);
      to.push(++i);
      continue;
    }
    const ch = String.fromCodePoint(text.codePointAt(i));
    let f = ch.normalize('NFKD').toLowerCase().replace(/\p{M}/gu, '');
    if (!f.trim() && ch.trim()) f = ''; // an accent standing on its own (´, ¨) is no part of a word
    for (let k = 0; k < f.length; k++) {
      from.push(i);
      to.push(i + ch.length);
    }
    norm += f;
    i += ch.length;
  }
  return { norm, from: Int32Array.from(from), to: Int32Array.from(to) };
}

// The query as a pattern over folded text: any run of white space matches any run, line breaks too.
export function queryPattern(query) {
  const q = fold(query).norm.trim();
  if (!q) return null;
  return new RegExp(q.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\s+/g, '\\s+'), 'gu');
}

export function matchesIn({ norm, from, to }, pattern) {
  const out = [];
  pattern.lastIndex = 0;
  for (let m = pattern.exec(norm); m; m = pattern.exec(norm)) {
    const end = m.index + m[0].length;
    out.push(from ? from[m.index] : m.index, to ? to[end - 1] : end);
  }
  return out;
}
