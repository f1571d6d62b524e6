// ovelo.exe with a runtime to find: the stand-in engine (stand_in/), registered in a scratch prefix's
// registry as the installed runtime's folder, plays the page's side from a script and records what the shell
// did. Each case is a script and what its record must show.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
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
function assertSound(record) {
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
  for (const e of live) assert.equal(e.count, '0', `every ${e.kind} released`);
}

wineServer.registered = false;
test.before(async () => {
  await runWine(winePrefix, 'reg', [
    'add',
    clientState,
    '/v',
    'EBWebView',
    '/t',
    'REG_SZ',
    '/d',
    windowsPath(runtimeFolder),
    '/f',
    '/reg:32',
  ]);
});

test('the engine is found through the registry and serves the page start', async (t) => {
  const pageFiles = ['index.html'];
  const script = [
    ...pageFiles.map((file) => ['request', 'GET', `${origin}/${file}`]),
    ['request', 'POST', `${calls}pending_files`, `H:Origin: ${origin}`, 'B:{}'],
    ['request', 'POST', `${calls}pending_files`, 'B:{}'],
    ['close'],
  ];
  const { exit, record, stderr } = await play(t, script, { args: ['a.pdf'] });
  if (process.env.OVELO_SHOW_RECORD) console.log(record.map((e) => JSON.stringify(e)).join('\n'), stderr);
  const created = record.find((e) => e.event === 'create-environment');
  assert.ok(created, 'the environment was made through the engine');
  assert.equal(created.type, '0');
  assert.equal(created.check, '1');
  assertSound(record);
  assert.equal(exit.code, 0);
});
