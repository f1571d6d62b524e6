// Base64 of a document's bytes, as the text-only bridges take them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { b64 } from '../../www/src/base64.js';

// Bytes that differ at every place, so a piece copied twice or left out shows.
const bytes = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 131 + (i >> 8)) & 0xff);

test('base64 of bytes of every length around the pieces the text is built in', () => {
  for (const n of [0, 1, 2, 3, 4, 0x8000 - 1, 0x8000, 0x8000 + 1, 3 * 0x8000 + 2]) {
    const u8 = bytes(n);
    assert.equal(b64(u8), Buffer.from(u8).toString('base64'), `${n} bytes`);
  }
});

test("an engine's own base64 of the bytes is used where it has one", () => {
  const u8 = bytes(5);
  u8.toBase64 = () => 'from the engine';
  assert.equal(b64(u8), 'from the engine');
});
