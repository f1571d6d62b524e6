// The version, name and description that the build generates into the host's configuration, the Windows
// resources, the desktop metadata and the package agree with package.json.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { appId, buildDir, repoRoot } from './support.mjs';

const pkg = JSON.parse(readFileSync(join(repoRoot, 'package.json'), 'utf8'));
const fileVersion = [...pkg.version.split('.'), '0', '0', '0'].slice(0, 4).join(',');

// Each row: a generated file, what it names, the text that carries it and what package.json says.
const rows = [
  ['generated/identity.hpp', 'version', /\bversion = "([^"]*)"/, pkg.version],
  ['packaging/ovelo.rc', 'FILEVERSION', /^FILEVERSION (\S+)$/m, fileVersion],
  ['packaging/ovelo.rc', 'PRODUCTVERSION', /^PRODUCTVERSION (\S+)$/m, fileVersion],
  ['packaging/ovelo.rc', 'FileVersion', /VALUE "FileVersion", "([^"]*)"/, pkg.version],
  ['packaging/ovelo.rc', 'ProductVersion', /VALUE "ProductVersion", "([^"]*)"/, pkg.version],
  [`packaging/${appId}.metainfo.xml`, 'release', /<release version="([^"]*)"/, pkg.version],
  [`packaging/${appId}.metainfo.xml`, 'description', /<p>([^.]*)\./, pkg.description],
  [`packaging/${appId}.desktop`, 'Comment', /^Comment=(.*)$/m, pkg.description],
  ['CPackConfig.cmake', 'CPACK_PACKAGE_NAME', /^set\(CPACK_PACKAGE_NAME "([^"]*)"\)$/m, pkg.name],
  ['CPackConfig.cmake', 'CPACK_PACKAGE_VERSION', /^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)$/m, pkg.version],
  [
    'CPackConfig.cmake',
    'CPACK_PACKAGE_DESCRIPTION_SUMMARY',
    /^set\(CPACK_PACKAGE_DESCRIPTION_SUMMARY "([^"]*)"\)$/m,
    pkg.description,
  ],
];

test('the generated identity agrees with package.json', () => {
  for (const [file, what, pattern, expected] of rows) {
    const found = readFileSync(join(buildDir, file), 'utf8').match(pattern);
    assert.ok(found, `${file} names no ${what}`);
    assert.equal(found[1], expected, `${what} in ${file}`);
  }
});
