// The viewer's shared state: read by every part, changed only through its functions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newLayout, setScale, showDocument, view } from '../../www/src/state.js';

test('the shared state cannot be written to from outside, field or new field', () => {
  assert.throws(() => {
    view.doc = {};
  }, TypeError);
  assert.throws(() => {
    view.elsewhere = 1;
  }, TypeError);
  assert.equal(view.doc, null);
});

test("the state's functions change what every part reads", () => {
  const d = { numPages: 1 };
  showDocument(d, new Uint8Array(1), 'a.pdf', [{ w: 1, h: 1, p: null }]);
  assert.equal(view.doc, d);
  assert.equal(view.fileName, 'a.pdf');
  setScale(2);
  assert.deepEqual([view.scale, view.fitMode, view.auto], [2, false, false]);
  const before = view.renderToken;
  assert.equal(newLayout(), before + 1);
  assert.equal(view.renderToken, before + 1);
});
