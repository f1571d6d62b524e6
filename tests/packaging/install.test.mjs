// Installs the build into a temporary prefix and checks the desktop integration it lays down.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { accessSync, constants, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { appId, buildDir, description, pngInfo, RGBA, run, tempDir, version } from './support.mjs';

function install(t) {
  const prefix = tempDir(t, 'ovelo-install-');
  run('cmake', ['--install', buildDir, '--prefix', prefix]);
  return prefix;
}

// The [Desktop Entry] group as a map.
function desktopEntry(text) {
  const entry = new Map();
  let inGroup = false;
  for (const line of text.split('\n')) {
    if (line.startsWith('[')) inGroup = line === '[Desktop Entry]';
    else if (inGroup && line.includes('='))
      entry.set(line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1));
  }
  return entry;
}

test('install into a temporary prefix', async (t) => {
  const prefix = install(t);
  const share = join(prefix, 'share');
  const desktopFile = join(share, 'applications', `${appId}.desktop`);
  const metainfoFile = join(share, 'metainfo', `${appId}.metainfo.xml`);

  await t.test('the program is installed and executable', () => {
    accessSync(join(prefix, 'bin', 'ovelo'), constants.X_OK);
  });

  await t.test('its web-process extension is installed where the program looks for it', () => {
    accessSync(join(prefix, 'lib', 'ovelo', 'ovelo-web-extension.so'), constants.R_OK);
  });

  await t.test('hicolor icons under the application id, each of its folder size, 8-bit RGBA', () => {
    for (const size of [32, 128, 256]) {
      const info = pngInfo(readFileSync(join(share, 'icons', 'hicolor', `${size}x${size}`, 'apps', `${appId}.png`)));
      assert.deepEqual(info, { width: size, height: size, depth: 8, colorType: RGBA }, `${size}x${size}`);
    }
    assert.match(readFileSync(join(share, 'icons', 'hicolor', 'scalable', 'apps', `${appId}.svg`), 'utf8'), /<svg/);
  });

  await t.test('the desktop entry passes desktop-file-validate without a remark', () => {
    assert.equal(run('desktop-file-validate', [desktopFile]), '');
  });

  await t.test('the desktop entry launches ovelo with the chosen files for PDF documents', () => {
    const entry = desktopEntry(readFileSync(desktopFile, 'utf8'));
    assert.equal(entry.get('Type'), 'Application');
    assert.equal(entry.get('Name'), 'Ovelo');
    assert.equal(entry.get('Comment'), description);
    assert.equal(entry.get('Exec'), 'ovelo %F');
    assert.equal(entry.get('Icon'), appId);
    assert.deepEqual(entry.get('MimeType').split(';').filter(Boolean), ['application/pdf']);
  });

  await t.test('the AppStream metadata validates and matches the package', () => {
    run('appstreamcli', ['validate', '--no-net', '--pedantic', metainfoFile]);
    const xml = readFileSync(metainfoFile, 'utf8');
    assert.match(xml, new RegExp(`<id>${appId}</id>`));
    assert.match(xml, new RegExp(`<launchable type="desktop-id">${appId}\\.desktop</launchable>`));
    assert.match(xml, new RegExp(`<release version="${version.replaceAll('.', '\\.')}"`));
    assert.ok(xml.replace(/\s+/g, ' ').includes(description), 'the description is in the metadata');
    assert.match(xml, /<mediatype>application\/pdf<\/mediatype>/);
  });

  await t.test('the installed tree is consistent for software centres', () => {
    run('appstreamcli', ['validate-tree', '--no-net', prefix]);
  });
});
