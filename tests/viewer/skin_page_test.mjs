// Opens pages of skinned assets in headless Chromium (see chromium.mjs) and compares the vertices
// that three.js skins at each listed frame with the test's own skinning (skinned_gltf_check.py):
// within 1e-5 of the mesh's size. The page shows the mesh at first, and its button turns to the
// axes and back.
//   node skin_page_test.mjs <node_modules folder> <page.html> <skinned.json> [<page> <json>]...
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './chromium.mjs';

const [modulesPath, ...pairs] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesPath), 'noop.js'));
const puppeteer = require('puppeteer-core');
const tolerance = 1e-5;
const failures = [];

const { browser, close } = await launchChromium(puppeteer);
try {
  for (let p = 0; p + 1 < pairs.length; p += 2) {
    const [pagePath, expectedPath] = [pairs[p], pairs[p + 1]];
    const expected = JSON.parse(readFileSync(expectedPath, 'utf8'));
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    page.on('console', (message) => {
      if (message.type() === 'error') failures.push(`${pagePath}: console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => failures.push(`${pagePath}: page error: ${error.message}`));
    await page.goto(pathToFileURL(path.resolve(pagePath)).href, { waitUntil: 'load' });
    await page.waitForFunction(() => window.zelvarViewer?.ready === true, { timeout: 60000 });
    if ((await page.evaluate(() => window.zelvarViewer.showing())) !== 'mesh') {
      failures.push(`${pagePath}: the page does not open on the skinned mesh`);
    }
    for (const [name, byFrame] of Object.entries(expected)) {
      for (const [frameText, want] of Object.entries(byFrame)) {
        const frame = Number(frameText);
        await page.evaluate((value) => window.zelvarViewer.showFrame(value), frame);
        const shown = await page.evaluate(() => window.zelvarViewer.skinnedVertices());
        const got = shown[name];
        if (!got || got.length !== want.length) {
          failures.push(`${pagePath}: mesh ${name} at frame ${frame}: ` +
                        `${got ? got.length / 3 : 0} vertices, expected ${want.length / 3}`);
          continue;
        }
        const size = Math.max(...want.map(Math.abs));
        let worst = 0;
        for (let i = 0; i < want.length; ++i) worst = Math.max(worst, Math.abs(got[i] - want[i]));
        console.log(`${pagePath}: ${name}, frame ${frame}: ${want.length / 3} vertices, largest ` +
                    `difference ${(worst / size).toExponential(2)} of the mesh's size`);
        if (!(worst <= tolerance * size)) {
          failures.push(`${pagePath}: ${name} at frame ${frame} is off by ${worst / size} of its size`);
        }
      }
    }
    // The button turns to the axes and M back; without axes (--gltf-no-gizmos) it is hidden and
    // M leaves the mesh.
    const hidden = await page.$eval('#mesh-toggle', (button) => button.hidden);
    if (!hidden) await page.click('#mesh-toggle');
    const toggled = await page.evaluate(() => window.zelvarViewer.showing());
    await page.keyboard.press('m');
    const back = await page.evaluate(() => window.zelvarViewer.showing());
    const wanted = hidden ? 'mesh' : 'gizmos';
    if (toggled !== wanted || back !== 'mesh') {
      failures.push(`${pagePath}: the toggle shows ${toggled}, then ${back}`);
    }
    console.log(`${pagePath}: toggle ${hidden ? 'hidden (no axes)' : `to ${toggled} and back`}`);
    await page.close();
  }
} finally {
  await close();
}
for (const failure of failures) console.log(`FAIL ${failure}`);
process.exit(failures.length > 0 ? 1 : 0);
