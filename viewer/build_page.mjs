// Builds the viewer page into C++ source: bundles viewer.js with three.js (esbuild, from the
// node_modules of the build folder), puts the bundle into page.html, and writes the page's two
// halves, before and after the rig's data, as string constants.
//   node build_page.mjs <page.html> <viewer.js> <node_modules folder> <out.cpp>
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [pagePath, scriptPath, modulesPath, outPath] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesPath), 'noop.js'));
const esbuild = require('esbuild');

const bundle = await esbuild.build({
  entryPoints: [scriptPath],
  bundle: true,
  write: false,
  format: 'iife',
  minify: true,
  legalComments: 'eof',
  target: 'es2020',
  nodePaths: [path.resolve(modulesPath)],
  logLevel: 'warning',
});
const script = bundle.outputFiles[0].text;
if (/<\/script/i.test(script)) {
  throw new Error('the bundle holds "</script", which would end its script element');
}

const page = readFileSync(pagePath, 'utf8');
const scriptMark = '<script>/*zelvar-rig viewer script*/</script>';
const dataMark = '<!--zelvar-rig data-->';
if (!page.includes(scriptMark) || !page.includes(dataMark)) {
  throw new Error(`${pagePath} lacks its script or data mark`);
}
const built = page.replace(scriptMark, () => `<script>${script}</script>`);
const [head, tail] = built.split(dataMark);

// Raw string literals, cut into pieces well under any compiler's limit on one literal.
const delimiter = 'zelvar_page';
function literal(text) {
  if (text.includes(`)${delimiter}"`)) throw new Error('the page holds the literal delimiter');
  const pieces = [];
  for (let i = 0; i < text.length; i += 60000) {
    pieces.push(`R"${delimiter}(${text.slice(i, i + 60000)})${delimiter}"`);
  }
  return pieces.join('\n');
}
writeFileSync(
  outPath,
  `// Generated from viewer/page.html and viewer/viewer.js by viewer/build_page.mjs.\n` +
    `#include "runner/outputs/viewer_page.h"\n\nnamespace runner {\n\n` +
    `const char kViewerPageHead[] =\n${literal(head)};\n\n` +
    `const char kViewerPageTail[] =\n${literal(tail)};\n\n}  // namespace runner\n`,
);
