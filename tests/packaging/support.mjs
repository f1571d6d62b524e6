// Shared by the packaging tests: where things are, temporary folders, and reading PNG headers.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const buildDir = resolve(process.env.OVELO_BUILD_DIR || join(repoRoot, 'build'));
export const version = process.env.OVELO_VERSION || '1.0.0';
export const appId = 'com.morvix.ovelo';
export const description = 'Ovelo, a simple offline PDF viewer from Morvix';

// A temporary folder that is removed when the test ends.
export function tempDir(t, prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Runs a program; returns its combined output, throws with that output when it fails.
export function run(program, args, options = {}) {
  try {
    return execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...options });
  } catch (e) {
    throw new Error(`${program} ${args.join(' ')} failed (${e.status}):\n${e.stdout}${e.stderr}`);
  }
}

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// Width, height, bit depth and colour type from a PNG's IHDR, or null when the bytes are not a PNG.
export function pngInfo(bytes) {
  if (bytes.length < 26 || !bytes.subarray(0, 8).equals(PNG_SIGNATURE)) return null;
  if (bytes.toString('latin1', 12, 16) !== 'IHDR') return null;
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), depth: bytes[24], colorType: bytes[25] };
}
export const RGBA = 6;
