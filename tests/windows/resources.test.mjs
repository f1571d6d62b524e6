// The resources inside the built ovelo.exe, read back with wrestool: exactly the entries the resource script
// compiles to, byte for byte (the .res test reads those: icon group 32512 with its six PNG images, the version
// strings, the manifest with Common Controls 6 and per-monitor DPI awareness).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { compileRes, RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION } from '../packaging/windows_res.mjs';
import { buildDir } from './wine.mjs';

const exe = join(buildDir, 'ovelo.exe');
const wrestool = (...args) => execFileSync('wrestool', args, { maxBuffer: 16 << 20 });

test('ovelo.exe carries the compiled resources and nothing else', (t) => {
  const compiled = compileRes(t, join(buildDir, 'packaging', 'ovelo.rc'));
  const listed = wrestool('-l', exe).toString('utf8').trim().split('\n');
  const key = (type, name) => `${type}/${name}`;
  assert.deepEqual(
    listed
      .map((line) =>
        line
          .match(/--type=(\d+) --name=(\d+)/)
          .slice(1, 3)
          .join('/'),
      )
      .sort(),
    compiled.map((entry) => key(entry.type, entry.name)).sort(),
  );
  for (const entry of compiled) {
    const bytes = wrestool('-x', '--raw', `--type=${entry.type}`, `--name=${entry.name}`, exe);
    assert.ok(bytes.equals(entry.data), `resource ${key(entry.type, entry.name)}`);
  }
  const types = new Set(compiled.map((entry) => entry.type));
  assert.deepEqual(
    [...types].sort((a, b) => a - b),
    [RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST],
  );
  assert.equal(compiled.filter((entry) => entry.type === RT_ICON).length, 6);
  const manifest = compiled.find((entry) => entry.type === RT_MANIFEST).data.toString('utf8');
  assert.match(manifest, /PerMonitorV2, PerMonitor/);
  // Paths past MAX_PATH reach the file functions where the system's long-path switch is on.
  assert.match(manifest, /<longPathAware [^>]*>true<\/longPathAware>/);
});
