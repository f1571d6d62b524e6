// Builds the Debian package with CPack and checks its control fields and contents.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { appId, buildDir, description, run, tempDir, version } from './support.mjs';

test('the Debian package', async (t) => {
  const out = tempDir(t, 'ovelo-deb-');
  run('cpack', ['-G', 'DEB', '--config', join(buildDir, 'CPackConfig.cmake'), '-B', out]);
  const arch = run('dpkg', ['--print-architecture']).trim();
  const debs = readdirSync(out).filter((f) => f.endsWith('.deb'));
  assert.deepEqual(debs, [`ovelo_${version}_${arch}.deb`]);
  const deb = join(out, debs[0]);
  const field = (name) => run('dpkg-deb', ['--field', deb, name]).trim();

  await t.test('control fields', () => {
    assert.equal(field('Package'), 'ovelo');
    assert.equal(field('Version'), version);
    assert.equal(field('Maintainer'), 'Morvix');
    assert.equal(field('Architecture'), arch);
    assert.equal(field('Description').split('\n')[0], description);
  });

  await t.test('dependencies are derived from the shared libraries the program links', () => {
    const depends = field('Depends')
      .split(',')
      .map((d) => d.trim().split(' ')[0]);
    for (const lib of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libbrotli1', 'libsimdjson14']) {
      assert.ok(depends.includes(lib), `${lib} in Depends: ${depends.join(', ')}`);
    }
  });

  await t.test('recommends a CJK font for documents that embed none', () => {
    assert.equal(field('Recommends'), 'fonts-noto-cjk');
  });

  await t.test('contents', () => {
    const files = run('dpkg-deb', ['--contents', deb])
      .split('\n')
      .filter(Boolean)
      .map((line) => line.split(/\s+/).slice(5).join(' ').replace(/^\./, ''));
    for (const path of [
      '/usr/bin/ovelo',
      '/usr/lib/ovelo/ovelo-web-extension.so',
      `/usr/share/applications/${appId}.desktop`,
      `/usr/share/metainfo/${appId}.metainfo.xml`,
      `/usr/share/icons/hicolor/32x32/apps/${appId}.png`,
      `/usr/share/icons/hicolor/128x128/apps/${appId}.png`,
      `/usr/share/icons/hicolor/256x256/apps/${appId}.png`,
      `/usr/share/icons/hicolor/scalable/apps/${appId}.svg`,
    ]) {
      assert.ok(files.includes(path), `${path} in the package`);
    }
  });
});
