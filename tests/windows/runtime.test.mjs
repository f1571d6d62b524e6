// ovelo.exe with a runtime to find: the stand-in engine (stand_in/), registered in a scratch prefix's
// registry as the installed runtime's folder, plays the page's side from a script and records what the shell
// did. Each case is a script and what its record must show.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, readFile, writeFile } from 'node:fs/promises';
import { userInfo } from 'node:os';
import { join } from 'node:path';
import { findWindow, pressKeys } from '../e2e/harness.mjs';
import { buildDir, runWine, scratchPrefix, startWine, tempFolder, windowsPath, wineServer } from './wine.mjs';

const winePrefix = scratchPrefix('runtime');
wineServer(winePrefix);

const runtimeFolder = join(buildDir, 'tests', 'windows', 'stand-in-runtime', '120.0.2210.91');
const clientState = 'HKLM\\SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const www = join(buildDir, 'www');
const origin = 'http://ovelo.localhost';
const calls = `${origin}/.ipc/`;

// One record line as an object: its event and its key=value fields, unescaped.
function parseLine(line) {
  const [event, ...fields] = line.split(' ');
  const entry = { event };
  for (const f of fields) {
    const at = f.indexOf('=');
    if (at < 0) entry[f] = true;
    else
      entry[f.slice(0, at)] = f
        .slice(at + 1)
        .replace(/\\(s|n|r|0|\\)/g, (_, c) => ({ s: ' ', n: '\n', r: '\r', 0: '', '\\': '\\' })[c]);
  }
  return entry;
}

function fnv1a(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const b of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(b)) * 0x100000001b3n);
  return hash.toString();
}

// Runs ovelo.exe with the stand-in playing script (lines of tab-separated fields); returns the record.
async function play(t, script, { env = {}, loader = null, args = [] } = {}) {
  const folder = await tempFolder(t);
  await copyFile(join(buildDir, 'ovelo.exe'), join(folder, 'ovelo.exe'));
  if (loader) await copyFile(loader, join(folder, 'WebView2Loader.dll'));
  const log = join(folder, 'record.log');
  await writeFile(join(folder, 'script.txt'), script.map((step) => step.join('\t')).join('\n') + '\n');
  await writeFile(log, '');
  const program = startWine(t, join(folder, 'ovelo.exe'), args, {
    cwd: folder,
    winePrefix,
    env: {
      OVELO_STAND_IN_LOG: windowsPath(log),
      OVELO_STAND_IN_SCRIPT: windowsPath(join(folder, 'script.txt')),
      ...env,
    },
  });
  const exit = await program.waitExit(120_000);
  const lines = (await readFile(log, 'utf8')).split('\n').filter(Boolean);
  return { exit, stderr: program.stderr(), record: lines.map(parseLine), folder };
}

const responses = (record) => new Map(record.filter((e) => e.event === 'response').map((e) => [Number(e.id), e]));

// What every run must show: each deferral completed once on the UI thread, each answer read without the
// UI thread, nothing called on a closed view, every object let go.
// inFlight: kinds a pool task still held when the process ended (a call the user closed the window on).
function assertSound(record, inFlight = []) {
  const taken = record.filter((e) => e.event === 'deferral-taken').map((e) => e.id);
  const completed = record.filter((e) => e.event === 'deferral-complete');
  assert.deepEqual(completed.map((e) => e.id).sort(), [...taken].sort(), 'each deferral completed');
  for (const e of completed) {
    assert.equal(e.count, '1', `deferral ${e.id} completed once`);
    assert.equal(e.ui, '1', `deferral ${e.id} completed on the UI thread`);
  }
  for (const e of record.filter((e) => e.event === 'response' && e.read)) {
    assert.equal(e.read, 'direct', `answer ${e.id} read off the UI thread as itself`);
    assert.ok(Number(e['stream-refs']) <= 1, `answer ${e.id}'s stream is freed with its response`);
  }
  assert.deepEqual(
    record.filter((e) => e.event === 'after-close'),
    [],
    'nothing called after Close',
  );
  assert.deepEqual(
    record.filter((e) => e.event === 'fault' || e.event === 'timeout'),
    [],
  );
  assert.deepEqual(
    record.filter((e) => e.event === 'unexpected'),
    [],
    'only the methods the stand-in serves',
  );
  const live = record.filter((e) => e.event === 'live');
  assert.ok(live.length > 0, 'the engine was unloaded at exit');
  for (const e of live) if (!inFlight.includes(e.kind)) assert.equal(e.count, '0', `every ${e.kind} released`);
}

test.before(async () => {
  const value = ['/v', 'EBWebView', '/t', 'REG_SZ', '/d', windowsPath(runtimeFolder), '/f', '/reg:32'];
  await runWine(winePrefix, 'reg', ['add', clientState, ...value]);
});

const pageFiles = ['index.html', 'pdf.min.js', 'pdf.worker.min.js', 'manrope-500.woff2', 'cmaps/78-EUC-H.bcmap'];
const call = (name, body, headers = [`H:Origin: ${origin}`]) => [
  'request',
  'POST',
  `${calls}${name}`,
  ...headers,
  `B:${body}`,
];
const byId = (record, pick) => responses(record).get(Number(record.find(pick)?.id));
const requestsFor = (record, uri) =>
  record.filter((e) => e.event === 'request' && e.uri === uri).map((e) => Number(e.id));
const calledOn = (record, method) => record.filter((e) => e.event === 'call' && e.method === method);

// A document larger than one slice, so read_pdf answers with a descriptor and the page fetches its slices.
async function bigDocument(folder) {
  const bytes = Buffer.alloc(9 * 1024 * 1024 + 123);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 2654435761) >>> 24;
  bytes.write('%PDF-1.4\n');
  const path = join(folder, 'big.pdf');
  await writeFile(path, bytes);
  return { path, bytes };
}

const cases = [
  {
    what: 'the page start: its files, calls with and without an Origin header, a caller from elsewhere',
    args: ['a.pdf'],
    script: () => [
      ...pageFiles.map((file) => ['request', 'GET', `${origin}/${file}`]),
      call('pending_files', '{}'),
      call('pending_files', '{}', []),
      call('pending_files', '{}', ['H:Origin: https://example.com']),
      call('pending_files', '{}').concat(['failput']),
      ['close'],
    ],
    async check({ record }) {
      const created = record.find((e) => e.event === 'create-environment');
      assert.equal(created.type, '0', 'an installed runtime');
      assert.equal(created.check, '1');
      assert.match(created.folder, /com\.morvix\.ovelo$/);
      const answers = responses(record);
      for (const file of pageFiles) {
        const answer = answers.get(requestsFor(record, `${origin}/${file}`)[0]);
        const bytes = await readFile(join(www, file));
        assert.equal(answer.status, '200', file);
        assert.equal(Number(answer.length), bytes.length, file);
        assert.equal(answer.fnv, fnv1a(bytes), file);
      }
      const [withOrigin, without, elsewhere] = requestsFor(record, `${calls}pending_files`).map((id) =>
        answers.get(id),
      );
      assert.equal(withOrigin.body, '["a.pdf"]');
      assert.equal(without.status, '200', 'a same-origin call without Origin is the page’s');
      assert.equal(without.body, '[]');
      assert.equal(elsewhere.status, '400');
      // An answer the web view does not take is followed by an error, and the call still completes once.
      const [, , , failed] = requestsFor(record, `${calls}pending_files`);
      assert.ok(record.some((e) => e.event === 'put-response-failed' && Number(e.id) === failed));
      assert.equal(answers.get(failed).status, '400');
      // Focus goes into the page once the controller exists.
      const focus = calledOn(record, 'MoveFocus');
      assert.ok(focus.length >= 1);
      assert.equal(focus[0].reason, '0');
      const settings = calledOn(record, 'settings');
      assert.ok(
        settings.some((e) => e.IsZoomControlEnabled === '0'),
        'Ctrl and the wheel zoom the page, not the view',
      );
    },
  },
  {
    what: 'a read answered in slices, and a call answered while the save dialog is open',
    script: ({ document }) => [
      call('read_pdf', JSON.stringify({ path: windowsPath(document.path) })),
      ['slices'],
      call(
        'save_pdf',
        JSON.stringify({ data: Buffer.from('%PDF-1.4 small').toString('base64'), name: 'a.pdf' }),
      ).concat(['nowait']),
      ['wait-dialog'],
      call('pending_files', '{}'),
      ['cancel-dialog'],
      ['await'],
      ['close'],
    ],
    async check({ record, document }) {
      const answers = responses(record);
      const slices = record
        .filter((e) => e.event === 'request' && /\/slice\/\d+\/\d+$/.test(e.uri))
        .map((e) => answers.get(Number(e.id)));
      const slice = 8 * 1024 * 1024;
      assert.equal(slices.length, Math.ceil(document.bytes.length / slice));
      slices.forEach((answer, i) => {
        const piece = document.bytes.subarray(i * slice, (i + 1) * slice);
        assert.equal(Number(answer.length), piece.length);
        assert.equal(answer.fnv, fnv1a(piece), `slice ${i}`);
      });
      const reads = record.filter((e) => e.event === 'content-read').map((e) => Number(e.size));
      assert.ok(Math.max(...reads) <= 4 << 20, 'a body is read in pieces of a few MiB at most');
      const order = record.filter((e) => e.event === 'response').map((e) => Number(e.id));
      const [save] = requestsFor(record, `${calls}save_pdf`);
      const [pending] = requestsFor(record, `${calls}pending_files`);
      assert.ok(order.indexOf(pending) < order.indexOf(save), 'answered while the dialog was open');
      assert.ok(answers.get(save), 'the save was answered once the dialog closed');
    },
  },
  {
    what: 'a save whose bytes go up as an upload: the pieces, the save that takes them, and a second that finds none',
    script: () => [
      call('upload/start/14', ''),
      call('upload/1/0', '%PDF-1.4 small'),
      call('save_pdf', JSON.stringify({ data: { upload: '1' }, name: 'a.pdf' })).concat(['nowait']),
      ['wait-dialog'],
      ['cancel-dialog'],
      ['await'],
      call('save_pdf', JSON.stringify({ data: { upload: '1' }, name: 'a.pdf' })),
      ['close'],
    ],
    async check({ record }) {
      const answers = responses(record);
      const [start] = requestsFor(record, `${calls}upload/start/14`);
      assert.equal(answers.get(start).status, '200');
      assert.deepEqual(JSON.parse(answers.get(start).body), { id: '1', piece: 4 * 1024 * 1024 });
      const [piece] = requestsFor(record, `${calls}upload/1/0`);
      assert.equal(answers.get(piece).status, '200', 'the piece was taken');
      const [taken, again] = requestsFor(record, `${calls}save_pdf`).map((id) => answers.get(id));
      assert.deepEqual([taken.status, taken.body], ['200', 'null'], 'the dialog came, and was cancelled');
      assert.deepEqual([again.status, again.body], ['400', '"no such upload"'], 'an upload is taken once');
    },
  },
  {
    what: 'navigations away, new windows (by the user or by a script), the reload keys and the context menu',
    script: () => [
      ['navigate', 'https://example.com/', 'script'],
      ['frame-navigate', 'https://example.com/', 'script'],
      ['new-window', 'ftp://example.com/', 'user'],
      ['new-window', 'https://example.com/', 'script'],
      // F5, Ctrl+R and Ctrl+Shift+R reload; R alone, Ctrl+F and Ctrl+P stay the browser's or the page's.
      ...[
        ['116', 'plain'],
        ['82', 'ctrl'],
        ['82', 'plain'],
        ['70', 'ctrl'],
        ['80', 'ctrl'],
      ].map(([vk, modifier]) => ['key', vk, modifier]),
      ['context-menu', 'back', 'forward', 'reload', 'saveAs', 'print', 'copy', 'selectAll', 'inspectElement'],
      ['close'],
    ],
    async check({ record }) {
      const navigations = record.filter((e) => e.event === 'navigation');
      assert.deepEqual(
        navigations.map((e) => e.cancelled),
        ['1', '1'],
      );
      const windows = record.filter((e) => e.event === 'new-window');
      assert.deepEqual(
        windows.map((e) => e.handled),
        ['1', '1'],
        'no new window opens',
      );
    },
  },
  {
    what: 'the process-failure table: unresponsive waits, browser exit recreates, a spent budget says so',
    script: () => [
      ['process-failed', '2'],
      ['process-failed', '0'],
      ['wait-load'],
      ['process-failed', '1'],
      ['wait-load'],
      ['process-failed', '1'],
      ['wait-load'],
      ['process-failed', '1'],
      ['wait-dialog'],
      ['cancel-dialog'],
      ['close'],
    ],
    async check({ record, stderr }) {
      // What followed each failure, up to the next one.
      const marks = record.map((e, i) => [e, i]).filter(([e]) => e.event === 'step' && e['process-failed']);
      const segments = marks.map(([, at], k) =>
        record
          .slice(at + 1, marks[k + 1]?.[1] ?? record.length)
          .filter(
            (e) =>
              e.event === 'create-environment' ||
              e.event === 'page-loaded' ||
              (e.event === 'call' && ['Navigate', 'Reload', 'Close'].includes(e.method)),
          )
          .map((e) => e.method || e.event),
      );
      const [unresponsive, browser, render, , spent] = segments;
      assert.deepEqual(unresponsive, [], 'an unresponsive page is left alone');
      assert.deepEqual(
        browser,
        ['Close', 'create-environment', 'Navigate', 'page-loaded'],
        'a new view loads the page',
      );
      assert.deepEqual(render, ['Navigate', 'page-loaded'], 'the page is loaded again in the same view');
      assert.equal(record.filter((e) => e.event === 'page-loaded').at(-1).view, '2');
      assert.deepEqual(spent, ['Close'], 'once the budget is spent the view is closed and not made again');
      assert.match(stderr, /it is not started again/);
      // What went to standard error is in the profile's log too, where a GUI program's user can find it.
      const profile = join(winePrefix, 'drive_c', 'users', userInfo().username, 'AppData', 'Local', 'com.morvix.ovelo');
      assert.match(
        await readFile(join(profile, 'ovelo.log'), 'utf8'),
        /the web view failed again; it is not started again/,
      );
      assert.ok(record.some((e) => e.event === 'step' && e['cancel-dialog']));
      assert.ok(!record.some((e) => e.event === 'timeout'), 'the notice came');
    },
  },
  {
    what: 'a fixed-version runtime named by the environment comes before the registry',
    env: () => ({ WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: windowsPath(runtimeFolder) }),
    script: () => [['close']],
    async check({ record }) {
      const created = record.filter((e) => e.event === 'create-environment');
      assert.deepEqual(
        created.map((e) => e.type),
        ['1'],
      );
    },
  },
  {
    what: 'a close in the middle of a call',
    inFlight: ['content'],
    script: ({ document }) => [
      call('read_pdf', JSON.stringify({ path: windowsPath(document.path) })).concat(['nowait']),
      ['close'],
    ],
    async check({ record }) {
      const [read] = record.filter((e) => e.event === 'deferral-taken').map((e) => e.id);
      assert.ok(read, 'the read was deferred');
      const completed = record.findIndex((e) => e.event === 'deferral-complete' && e.id === read);
      const closed = record.findIndex((e) => e.event === 'call' && e.method === 'Close');
      assert.ok(completed >= 0 && completed < closed, 'the call was answered before the view closed');
    },
  },
];

for (const { what, script, check, args = [], inFlight, env = () => ({}) } of cases) {
  test(what, async (t) => {
    const scratch = await tempFolder(t);
    const document = await bigDocument(scratch);
    const outcome = await play(t, script({ document }), { args, env: env() });
    if (process.env.OVELO_SHOW_RECORD)
      console.log(outcome.record.map((e) => JSON.stringify(e)).join('\n'), outcome.stderr);
    assert.equal(outcome.exit.code, 0, outcome.stderr);
    assertSound(outcome.record, inFlight);
    await check({ ...outcome, document });
  });
}

// Starts that end in the "Error" task dialog although a runtime is registered: a loader beside the exe is
// asked first (this one finds no runtime), and an environment the engine cannot make is a missing runtime.
const failedStarts = [
  {
    what: 'a loader beside the exe is used before the registered runtime',
    loader: join(buildDir, 'tests', 'windows', 'fake-loader', 'WebView2Loader.dll'),
    reason: /no WebView2 Runtime is installed: .*0x80070002/,
    engineAsked: false,
  },
  { what: 'the engine fails at once', env: { OVELO_STAND_IN_FAIL: 'sync' }, reason: /environment/, engineAsked: true },
  { what: 'the engine fails later', env: { OVELO_STAND_IN_FAIL: 'async' }, reason: /environment/, engineAsked: true },
];

for (const { what, loader, env, reason, engineAsked } of failedStarts) {
  test(`${what}: the Error task dialog and a failed start`, async (t) => {
    const folder = await tempFolder(t);
    await copyFile(join(buildDir, 'ovelo.exe'), join(folder, 'ovelo.exe'));
    if (loader) await copyFile(loader, join(folder, 'WebView2Loader.dll'));
    const log = join(folder, 'record.log');
    await writeFile(log, '');
    const program = startWine(t, join(folder, 'ovelo.exe'), [], {
      cwd: folder,
      winePrefix,
      env: { OVELO_STAND_IN_LOG: windowsPath(log), ...env },
    });
    const dialog = await findWindow({ name: '^Error$', timeout: 90_000 });
    await pressKeys(dialog, 'Escape');
    const { code } = await program.waitExit(30_000);
    assert.notEqual(code, 0);
    assert.match(program.stderr(), reason);
    const record = (await readFile(log, 'utf8')).split('\n').filter(Boolean).map(parseLine);
    assert.equal(
      record.some((e) => e.event === 'create-environment'),
      engineAsked,
    );
  });
}
