// A stand-in for the desktop's default browser (and mail and text handler): a .desktop entry named the
// default for web and mail addresses and for text files, whose program records each address it is handed.
// Start the program with `env`; `opened()` reads what was handed so far, one address a line.
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const HANDLED = ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto', 'text/plain'];

export async function standInBrowser() {
  const dir = await mkdtemp(join(tmpdir(), 'ovelo-e2e-browser-'));
  const record = join(dir, 'record-url');
  const log = join(dir, 'opened');
  await writeFile(record, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  await chmod(record, 0o755);
  await mkdir(join(dir, 'data', 'applications'), { recursive: true });
  await mkdir(join(dir, 'config'), { recursive: true });
  await writeFile(
    join(dir, 'data', 'applications', 'test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${record} %u\nMimeType=${HANDLED.join(';')};\n`,
  );
  await writeFile(
    join(dir, 'config', 'mimeapps.list'),
    `[Default Applications]\n${HANDLED.map((type) => `${type}=test-browser.desktop\n`).join('')}`,
  );
  return {
    env: { XDG_DATA_HOME: join(dir, 'data'), XDG_CONFIG_HOME: join(dir, 'config') },
    opened: () => readFile(log, 'utf8').catch(() => ''),
    remove: () => rm(dir, { recursive: true, force: true }),
  };
}
