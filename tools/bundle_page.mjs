// Bundles the page's script modules (www/src/, from ENTRY) into one script for the page's one inline <script>:
// node tools/bundle_page.mjs ENTRY OUT MAP.
// OUT gets the script, MAP its source map; the script names the map by MAP's file name, so a browser's tools
// find it beside the staged page. An ES module without imports (all are bundled in): the page's one inline script
// is a module script, so it runs after the library's module scripts of the head and reads their globals.
import { buildSync } from 'esbuild';
import { mkdirSync, writeFileSync } from 'node:fs';
import { basename, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const [entry, out, map] = process.argv.slice(2);
if (!entry || !out || !map) {
  console.error('usage: node tools/bundle_page.mjs ENTRY OUT MAP');
  process.exit(2);
}

// The bundle names each module by its path from the checkout's root, wherever the build runs.
const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const result = buildSync({
  absWorkingDir: root,
  entryPoints: [resolve(entry)],
  bundle: true,
  format: 'esm',
  // Not minified: start-up measured the same either way (bench/startup.sh), and the staged page stays readable.
  minify: false,
  sourcemap: 'external',
  sourcesContent: true,
  // The map's paths are relative to where it lies, so the bytes are the same in any checkout.
  outfile: resolve(map).replace(/\.map$/, ''),
  write: false,
  logLevel: 'error',
});

const script = result.outputFiles.find((f) => !f.path.endsWith('.map')).text;
const sourceMap = result.outputFiles.find((f) => f.path.endsWith('.map')).text;
// The script goes inside <script>...</script>: a closing tag in it would end the element there.
if (/<\/script/i.test(script)) {
  console.error(`bundle_page: the script from ${entry} holds "</script"`);
  process.exit(1);
}
for (const [file, text] of [
  [out, `${script}//# sourceMappingURL=${basename(map)}\n`],
  [map, sourceMap],
]) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, text);
}
