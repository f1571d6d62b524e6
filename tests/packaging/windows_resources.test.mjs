// Compiles the generated Windows resource script with the MinGW resource compiler and reads the .res back:
// icon group 32512 made of icon.ico's six PNG images, the version information and the manifest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir, pngInfo, repoRoot, RGBA, run, tempDir, version } from './support.mjs';

const RT_ICON = 3, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_MANIFEST = 24;
// The build generates the script from packaging/windows/ovelo.rc.in.
const rcFile = process.env.OVELO_WINDOWS_RC || join(buildDir, 'packaging', 'ovelo.rc');
const icoFile = join(repoRoot, 'icons', 'icon.ico');
const manifestFile = join(repoRoot, 'packaging', 'windows', 'ovelo.manifest');
const align4 = (n) => (n + 3) & ~3;

// A type or name in a resource header: 0xFFFF and a number, or a zero-terminated UTF-16 string.
function readId(buf, at) {
  if (buf.readUInt16LE(at) === 0xffff) return { id: buf.readUInt16LE(at + 2), next: at + 4 };
  let end = at;
  while (buf.readUInt16LE(end) !== 0) end += 2;
  return { id: buf.toString('utf16le', at, end), next: end + 2 };
}

// Every entry of a .res file (a 32-bit resource file starts with one empty entry).
function parseRes(buf) {
  const entries = [];
  for (let at = 0; at < buf.length; ) {
    const dataSize = buf.readUInt32LE(at);
    const headerSize = buf.readUInt32LE(at + 4);
    const type = readId(buf, at + 8);
    const name = readId(buf, type.next);
    const fields = align4(name.next);
    const language = buf.readUInt16LE(fields + 6);
    const data = buf.subarray(at + headerSize, at + headerSize + dataSize);
    if (dataSize > 0) entries.push({ type: type.id, name: name.id, language, data });
    at = align4(at + headerSize + dataSize);
  }
  return entries;
}

// The images of an .ico file, or the entries of a group icon resource (which names images by id).
function parseIconDirectory(buf, { group }) {
  assert.equal(buf.readUInt16LE(0), 0, 'reserved');
  assert.equal(buf.readUInt16LE(2), 1, 'type icon');
  const count = buf.readUInt16LE(4);
  const size = group ? 14 : 16;
  return Array.from({ length: count }, (_, i) => {
    const e = 6 + size * i;
    const entry = {
      width: buf[e] || 256, height: buf[e + 1] || 256, colors: buf[e + 2],
      planes: buf.readUInt16LE(e + 4), bits: buf.readUInt16LE(e + 6), bytes: buf.readUInt32LE(e + 8),
    };
    if (group) entry.id = buf.readUInt16LE(e + 12);
    else entry.data = buf.subarray(buf.readUInt32LE(e + 12), buf.readUInt32LE(e + 12) + entry.bytes);
    return entry;
  });
}

// One node of a version resource: key, value bytes, children.
function parseVersionNode(buf, at) {
  const length = buf.readUInt16LE(at), valueLength = buf.readUInt16LE(at + 2), type = buf.readUInt16LE(at + 4);
  let end = at + 6;
  while (buf.readUInt16LE(end) !== 0) end += 2;
  const key = buf.toString('utf16le', at + 6, end);
  const valueAt = align4(end + 2);
  const valueBytes = type === 1 ? valueLength * 2 : valueLength; // text values count UTF-16 units
  const value = buf.subarray(valueAt, valueAt + valueBytes);
  const children = [];
  for (let c = align4(valueAt + valueBytes); c < at + length; ) {
    const child = parseVersionNode(buf, c);
    children.push(child);
    c = align4(c + child.length);
  }
  return { key, type, value, children, length };
}
const child = (node, key) => node.children.find((c) => c.key === key);
const text = (node) => node.value.toString('utf16le').replace(/\0+$/, '');

function versionWords(v) {
  const [major, minor = 0, patch = 0, build = 0] = v.split('.').map(Number);
  return [((major << 16) | minor) >>> 0, ((patch << 16) | build) >>> 0];
}

test('the Windows resources', async (t) => {
  const res = join(tempDir(t, 'ovelo-res-'), 'ovelo.res');
  // The host's C preprocessor stands in for the MinGW compiler's; the script needs nothing target-specific.
  run('x86_64-w64-mingw32-windres', ['--preprocessor=cpp', '-i', rcFile, '-O', 'res', '-o', res]);
  const entries = parseRes(readFileSync(res));
  const find = (type, name) => entries.filter((e) => e.type === type && e.name === name);

  await t.test('icon.ico holds six 32-bit PNG images, 16 to 256 pixels square', () => {
    const images = parseIconDirectory(readFileSync(icoFile), { group: false });
    assert.deepEqual(images.map((i) => i.width), [16, 24, 32, 48, 64, 256]);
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
    assert.deepEqual(members.map((m) => m.width), [16, 24, 32, 48, 64, 256]);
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
      CompanyName: 'Morvix', FileDescription: 'Ovelo', FileVersion: version,
      ProductName: 'Ovelo', ProductVersion: version,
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
});
