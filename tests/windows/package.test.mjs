// The Windows package (cpack, ZIP): ovelo.exe with the licences of what it holds, and WebView2Loader.dll beside
// it only when the build names one (OVELO_WEBVIEW2_LOADER). The program imports only the system's own DLLs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir, tempFolder } from './wine.mjs';

const listZip = `
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    if not info.is_dir(): print(info.filename)
`;
const extract = `
import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))
`;

// What a program needs of Windows itself; nothing from the toolchain (libstdc++, winpthread) or WebView2.
const systemDlls = new Set([
  'advapi32.dll',
  'comctl32.dll',
  'comdlg32.dll',
  'gdi32.dll',
  'kernel32.dll',
  'msvcrt.dll',
  'ole32.dll',
  'oleaut32.dll',
  'shell32.dll',
  'shlwapi.dll',
  'user32.dll',
]);

const licenses = [
  'brotli.txt',
  'gcc-runtime.txt',
  'manrope.txt',
  'mingw-w64-runtime.txt',
  'nlohmann-json.txt',
  'pdf.js.txt',
  'simdjson.txt',
  'standard-fonts-foxit.txt',
  'standard-fonts-liberation.txt',
];

test('the ZIP package holds ovelo.exe, its licences and the loader the build names', async (t) => {
  const cache = readFileSync(join(buildDir, 'CMakeCache.txt'), 'utf8');
  const loader = (cache.match(/^OVELO_WEBVIEW2_LOADER:FILEPATH=(.*)$/m) || [])[1] || '';
  const out = await tempFolder(t, 'ovelo-package-');
  execFileSync('cpack', ['--config', join(buildDir, 'CPackConfig.cmake'), '-B', out], {
    stdio: 'ignore',
    timeout: 240_000,
  });
  const zips = readdirSync(out).filter((name) => name.endsWith('.zip'));
  assert.equal(zips.length, 1, zips.join(', '));
  const zip = join(out, zips[0]);
  const folder = zips[0].replace(/\.zip$/, '');
  assert.match(folder, /^ovelo-\d+\.\d+\.\d+-windows-x64$/);
  const entries = execFileSync('python3', ['-c', listZip, zip], { encoding: 'utf8' }).trim().split('\n').sort();
  const expected = [`${folder}/ovelo.exe`, ...licenses.map((name) => `${folder}/licenses/${name}`)];
  if (loader) expected.unshift(`${folder}/WebView2Loader.dll`);
  assert.deepEqual(entries, expected.sort());

  const exe = join(out, 'ovelo.exe');
  writeFileSync(exe, execFileSync('python3', ['-c', extract, zip, `${folder}/ovelo.exe`], { maxBuffer: 256 << 20 }));
  const headers = execFileSync('x86_64-w64-mingw32-objdump', ['-p', exe], { encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.match(headers, /^Magic\s+020b\s+\(PE32\+\)/m, 'a 64-bit program');
  assert.match(headers, /^Subsystem\s+00000002\s+\(Windows GUI\)/m);
  const imports = [...headers.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1].toLowerCase());
  assert.ok(imports.length > 0);
  for (const dll of imports) assert.ok(systemDlls.has(dll), `imports ${dll}`);
  // Stripped for the package: no debug sections.
  assert.doesNotMatch(execFileSync('x86_64-w64-mingw32-objdump', ['-h', exe], { encoding: 'utf8' }), /\.debug_info/);
});
