// Compiles the generated Windows resource script with the MinGW resource compiler and reads the .res back:
// icon group 32512 made of icon.ico's six PNG images, the version information and the manifest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir, pngInfo, repoRoot, RGBA, version } from './support.mjs';
import {
  child,
  compileRes,
  parseIconDirectory,
  parseVersionNode,
  RT_GROUP_ICON,
  RT_ICON,
  RT_MANIFEST,
  RT_VERSION,
  text,
  versionWords,
} from './windows_res.mjs';

// The build generates the script from packaging/windows/ovelo.rc.in.
const rcFile = process.env.OVELO_WINDOWS_RC || join(buildDir, 'packaging', 'ovelo.rc');
const icoFile = join(repoRoot, 'icons', 'icon.ico');
const manifestFile = join(repoRoot, 'packaging', 'windows', 'ovelo.manifest');

test('the Windows resources', async (t) => {
  const entries = compileRes(t, rcFile);
  const find = (type, name) => entries.filter((e) => e.type === type && e.name === name);

  await t.test('icon.ico holds six 32-bit PNG images, 16 to 256 pixels square', () => {
    const images = parseIconDirectory(readFileSync(icoFile), { group: false });
    assert.deepEqual(
      images.map((i) => i.width),
      [16, 24, 32, 48, 64, 256],
    );
    for (const image of images) {
      assert.equal(image.bits, 32);
      assert.deepEqual(pngInfo(image.data), { width: image.width, height: image.width, depth: 8, colorType: RGBA });
    }
  });

  await t.test('icon group 32512 names six PNG images taken from icon.ico', () => {
    const groups = find(RT_GROUP_ICON, 32512);
    assert.equal(groups.length, 1);
    const members = parseIconDirectory(groups[0].data, { group: true });
    const sources = parseIconDirectory(readFileSync(icoFile), { group: false });
    assert.equal(members.length, 6);
    members.forEach((member, i) => {
      const image = find(RT_ICON, member.id);
      assert.equal(image.length, 1, `icon ${member.id}`);
      const png = pngInfo(image[0].data);
      assert.ok(png, `icon ${member.id} is stored as PNG`);
      assert.deepEqual([png.width, png.height, png.colorType], [member.width, member.height, RGBA]);
      assert.equal(member.bits, 32);
      assert.equal(member.bytes, image[0].data.length);
      assert.ok(image[0].data.equals(sources[i].data), `icon ${member.id} is icon.ico's image ${i}`);
    });
    assert.deepEqual(
      members.map((m) => m.width),
      [16, 24, 32, 48, 64, 256],
    );
  });

  await t.test('version information: fixed part, string table 000004b0, translation 0/1200', () => {
    const versions = find(RT_VERSION, 1);
    assert.equal(versions.length, 1);
    const root = parseVersionNode(versions[0].data, 0);
    assert.equal(root.key, 'VS_VERSION_INFO');
    const fixed = root.value;
    assert.equal(fixed.readUInt32LE(0), 0xfeef04bd, 'fixed part signature');
    const [ms, ls] = versionWords(version);
    assert.deepEqual([fixed.readUInt32LE(8), fixed.readUInt32LE(12)], [ms, ls], 'file version');
    assert.deepEqual([fixed.readUInt32LE(16), fixed.readUInt32LE(20)], [ms, ls], 'product version');
    assert.equal(fixed.readUInt32LE(32), 0x40004, 'VOS_NT_WINDOWS32');
    assert.equal(fixed.readUInt32LE(36), 1, 'VFT_APP');

    const table = child(child(root, 'StringFileInfo'), '000004b0');
    assert.ok(table, 'string table 000004b0');
    const strings = Object.fromEntries(table.children.map((s) => [s.key, text(s)]));
    assert.match(strings.LegalCopyright, /Morvix/);
    delete strings.LegalCopyright;
    assert.deepEqual(strings, {
      CompanyName: 'Morvix',
      FileDescription: 'Ovelo',
      FileVersion: version,
      ProductName: 'Ovelo',
      ProductVersion: version,
    });
    const translation = child(child(root, 'VarFileInfo'), 'Translation').value;
    assert.deepEqual([translation.length, translation.readUInt16LE(0), translation.readUInt16LE(2)], [4, 0, 1200]);
  });

  await t.test('the manifest, with its one Common Controls 6.0.0.0 dependency', () => {
    const manifests = find(RT_MANIFEST, 1);
    assert.equal(manifests.length, 1);
    const xml = manifests[0].data.toString('utf8');
    assert.equal(xml, readFileSync(manifestFile, 'utf8'));
    assert.equal(xml.match(/<dependency>/g).length, 1);
    assert.match(xml, /name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"\s+processorArchitecture="\*"/);
  });

  await t.test('the manifest asks for per-monitor DPI awareness, version 2 first', () => {
    const xml = find(RT_MANIFEST, 1)[0].data.toString('utf8');
    assert.match(
      xml,
      /<dpiAwareness xmlns="http:\/\/schemas\.microsoft\.com\/SMI\/2016\/WindowsSettings">PerMonitorV2, PerMonitor<\/dpiAwareness>/,
    );
    // Systems older than the dpiAwareness element read this one.
    assert.match(
      xml,
      /<dpiAware xmlns="http:\/\/schemas\.microsoft\.com\/SMI\/2005\/WindowsSettings">true\/pm<\/dpiAware>/,
    );
  });
});
