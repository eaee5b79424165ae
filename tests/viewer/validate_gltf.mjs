// Validates glTF assets with the Khronos glTF validator; fails on any error or warning.
//   node validate_gltf.mjs <node_modules folder> <asset.glb|asset.gltf>...
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [modulesPath, ...assets] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesPath), 'noop.js'));
const validator = require('gltf-validator');

let failed = 0;
for (const asset of assets) {
  const report = await validator.validateBytes(new Uint8Array(readFileSync(asset)), {
    uri: path.basename(asset),
    maxIssues: 0,
    // The runner's assets are self-contained: anything outside the file is a fault.
    externalResourceFunction: (uri) => Promise.reject(new Error(`external resource ${uri}`)),
  });
  const { numErrors, numWarnings, numInfos, numHints, messages } = report.issues;
  for (const message of messages) {
    const severity = ['error', 'warning', 'info', 'hint'][message.severity];
    console.log(`${asset}: ${severity} ${message.code} at ${message.pointer ?? ''}: ${message.message}`);
  }
  console.log(`${asset}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos, ` +
              `${numHints} hints; ${report.info?.animationCount ?? 0} animations, morph targets: ` +
              `${report.info?.hasMorphTargets ? 'yes' : 'no'}`);
  if (numErrors > 0 || numWarnings > 0) failed += 1;
}
process.exit(failed > 0 ? 1 : 0);
