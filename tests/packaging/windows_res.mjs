// The formats of Windows resources, read back by the resource tests: .res files, icon directories and the
// version resource, and the resource script compiled the way the build compiles it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { run, tempDir } from './support.mjs';

export const RT_ICON = 3,
  RT_GROUP_ICON = 14,
  RT_VERSION = 16,
  RT_MANIFEST = 24;

const align4 = (n) => (n + 3) & ~3;

// A type or name in a resource header: 0xFFFF and a number, or a zero-terminated UTF-16 string.
function readId(buf, at) {
  if (buf.readUInt16LE(at) === 0xffff) return { id: buf.readUInt16LE(at + 2), next: at + 4 };
  let end = at;
  while (buf.readUInt16LE(end) !== 0) end += 2;
  return { id: buf.toString('utf16le', at, end), next: end + 2 };
}

// Every entry of a .res file (a 32-bit resource file starts with one empty entry).
export function parseRes(buf) {
  const entries = [];
  for (let at = 0; at < buf.length;) {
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
export function parseIconDirectory(buf, { group }) {
  assert.equal(buf.readUInt16LE(0), 0, 'reserved');
  assert.equal(buf.readUInt16LE(2), 1, 'type icon');
  const count = buf.readUInt16LE(4);
  const size = group ? 14 : 16;
  return Array.from({ length: count }, (_, i) => {
    const e = 6 + size * i;
    const entry = {
      width: buf[e] || 256,
      height: buf[e + 1] || 256,
      colors: buf[e + 2],
      planes: buf.readUInt16LE(e + 4),
      bits: buf.readUInt16LE(e + 6),
      bytes: buf.readUInt32LE(e + 8),
    };
    if (group) entry.id = buf.readUInt16LE(e + 12);
    else entry.data = buf.subarray(buf.readUInt32LE(e + 12), buf.readUInt32LE(e + 12) + entry.bytes);
    return entry;
  });
}

// One node of a version resource: key, value bytes, children.
export function parseVersionNode(buf, at) {
  const length = buf.readUInt16LE(at),
    valueLength = buf.readUInt16LE(at + 2),
    type = buf.readUInt16LE(at + 4);
  let end = at + 6;
  while (buf.readUInt16LE(end) !== 0) end += 2;
  const key = buf.toString('utf16le', at + 6, end);
  const valueAt = align4(end + 2);
  const valueBytes = type === 1 ? valueLength * 2 : valueLength; // text values count UTF-16 units
  const value = buf.subarray(valueAt, valueAt + valueBytes);
  const children = [];
  for (let c = align4(valueAt + valueBytes); c < at + length;) {
    const child = parseVersionNode(buf, c);
    children.push(child);
    c = align4(c + child.length);
  }
  return { key, type, value, children, length };
}
export const child = (node, key) => node.children.find((c) => c.key === key);
export const text = (node) => node.value.toString('utf16le').replace(/\0+$/, '');

export function versionWords(v) {
  const [major, minor = 0, patch = 0, build = 0] = v.split('.').map(Number);
  return [((major << 16) | minor) >>> 0, ((patch << 16) | build) >>> 0];
}

// Compiles the resource script into a .res in a temporary folder of the test, and reads its entries. The
// host's C preprocessor stands in for the MinGW compiler's; the script needs nothing target-specific.
export function compileRes(t, rcFile) {
  const res = join(tempDir(t, 'ovelo-res-'), 'ovelo.res');
  run('x86_64-w64-mingw32-windres', ['--preprocessor=cpp', '-i', rcFile, '-O', 'res', '-o', res]);
  return parseRes(readFileSync(res));
}
