// The colour profiles the library reads synchronously: which addresses the page fetches first, which requests
// the held bytes answer, and that every other request reaches the web view's own request untouched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { syncFileUrls, heldAddress, answeringRequest, loadColourProfiles } from '../../www/src/colour-profiles.js';

const BASE = 'http://ovelo.test/index.html';
const ICC = 'http://ovelo.test/iccs/CGATS001Compat-v2-micro.icc';
const QCMS = 'http://ovelo.test/wasm/qcms_bg.wasm';

test('the files come from the folders the options name, resolved against the page', () => {
  const cases = [
    [{ iccUrl: 'iccs/', wasmUrl: 'wasm/' }, [ICC, QCMS]],
    [{ iccUrl: '/iccs/', wasmUrl: 'http://ovelo.test/wasm/' }, [ICC, QCMS]],
    [{ iccUrl: 'lib/iccs/' }, ['http://ovelo.test/lib/iccs/CGATS001Compat-v2-micro.icc']],
    [{ cMapUrl: 'cmaps/' }, []],
  ];
  for (const [options, want] of cases) assert.deepEqual(syncFileUrls(options, BASE), want, JSON.stringify(options));
});

test('only a synchronous GET of exactly a held address is answered', () => {
  const held = new Map([[ICC, new ArrayBuffer(4)]]);
  const cases = [
    [['GET', 'iccs/CGATS001Compat-v2-micro.icc', false], ICC],
    [['get', ICC, false], ICC],
    [['GET', './iccs/../iccs/CGATS001Compat-v2-micro.icc', false], ICC],
    [['GET', ICC, true], null],
    [['GET', ICC, undefined], null],
    [['POST', ICC, false], null],
    [['GET', `${ICC}?v=2`, false], null],
    [['GET', `${ICC}#x`, false], null],
    [['GET', 'iccs/other.icc', false], null],
    [['GET', 'http://elsewhere.test/iccs/CGATS001Compat-v2-micro.icc', false], null],
    [['GET', 'http://[bad', false], null],
  ];
  for (const [[method, url, async], want] of cases) {
    assert.equal(heldAddress(held, method, url, async, BASE), want, `${method} ${url} ${async}`);
  }
});

// A stand-in for the web view's request that records what reaches it.
class Recorded {
  static calls = [];
  open(...args) {
    Recorded.calls.push(['open', ...args]);
  }
  send(body) {
    Recorded.calls.push(['send', body]);
  }
  set responseType(type) {
    Recorded.calls.push(['responseType', type]);
  }
  get responseType() {
    return 'text';
  }
  get response() {
    return 'from the web view';
  }
  get status() {
    return 404;
  }
  get readyState() {
    return 1;
  }
}

test('a held address is answered at send with a copy of its bytes; others go to the web view', () => {
  Recorded.calls = [];
  const bytes = new Uint8Array([1, 2, 3]).buffer;
  const Request = answeringRequest(Recorded, new Map([[ICC, bytes]]), () => BASE);

  // As the library reads its profile.
  const xhr = new Request();
  xhr.open('GET', 'iccs/CGATS001Compat-v2-micro.icc', false);
  xhr.responseType = 'arraybuffer';
  xhr.send(null);
  assert.deepEqual(Recorded.calls, [], 'nothing reached the web view');
  assert.equal(xhr.readyState, 4);
  assert.equal(xhr.status, 200);
  assert.equal(xhr.responseType, 'arraybuffer');
  assert.deepEqual([...new Uint8Array(xhr.response)], [1, 2, 3]);
  assert.notEqual(xhr.response, bytes, 'a copy: the held bytes serve the next document too');

  // The same object used again for another address, and a fresh one asynchronously for the held one.
  xhr.open('GET', 'iccs/other.icc', false);
  xhr.responseType = 'arraybuffer';
  xhr.send(null);
  const later = new Request();
  later.open('GET', ICC);
  later.send('x');
  assert.deepEqual(Recorded.calls, [
    ['open', 'GET', 'iccs/other.icc', false],
    ['responseType', 'arraybuffer'],
    ['send', null],
    ['open', 'GET', ICC],
    ['send', 'x'],
  ]);
  assert.equal(later.response, 'from the web view');
  assert.equal(later.status, 404);
});

// A window whose request serves files by address, asynchronously, and answers 404 for the rest; it records
// each address asked for.
function fakeWindow(files) {
  const fetched = [];
  class Served {
    open(method, url) {
      this.url = url;
    }
    send() {
      fetched.push(this.url);
      const body = files[this.url];
      this.status = body === undefined ? 404 : 200;
      this.response = body ?? null;
      setTimeout(() => this.onload());
    }
  }
  return { fetched, Served, document: { baseURI: BASE }, XMLHttpRequest: Served };
}

test('the request is replaced once every file came, and left as it was when one did not', async () => {
  const options = { iccUrl: 'iccs/', wasmUrl: 'wasm/' };
  const both = fakeWindow({ [ICC]: new Uint8Array([7]).buffer, [QCMS]: new Uint8Array([8]).buffer });
  assert.equal(await loadColourProfiles(options, { win: both }), true);
  assert.deepEqual(both.fetched.sort(), [ICC, QCMS].sort());
  assert.notEqual(both.XMLHttpRequest, both.Served);
  const xhr = new both.XMLHttpRequest();
  xhr.open('GET', 'wasm/qcms_bg.wasm', false);
  xhr.send(null);
  assert.deepEqual([...new Uint8Array(xhr.response)], [8]);
  assert.deepEqual(both.fetched.sort(), [ICC, QCMS].sort(), 'answered from the bytes held');

  const warn = console.warn;
  console.warn = () => {};
  try {
    const one = fakeWindow({ [ICC]: new Uint8Array([7]).buffer });
    assert.equal(await loadColourProfiles(options, { win: one }), false);
    assert.equal(one.XMLHttpRequest, one.Served, 'a missing wasm leaves the request alone');
  } finally {
    console.warn = warn;
  }
  const none = fakeWindow({});
  assert.equal(await loadColourProfiles({}, { win: none }), false);
  assert.deepEqual(none.fetched, []);
  assert.equal(none.XMLHttpRequest, none.Served);
});
