// Opens the viewer page in headless Chromium (see chromium.mjs) and checks it as a rigger would
// see it: no console error, the slider set to a frame shows the vertebrae where the JSON report
// puts them, and the picture is not blank.
//   node page_test.mjs <node_modules folder> <page.html> <report.json> <frame> [screenshot.png]
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './chromium.mjs';

const [modulesPath, pagePath, reportPath, frameText, screenshotPath] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesPath), 'noop.js'));
const puppeteer = require('puppeteer-core');
const tolerance = 1e-6;

const report = JSON.parse(readFileSync(reportPath, 'utf8'));
// A frame number, or "middle": the frame halfway through the report.
const frame = frameText === 'middle'
  ? report.frames[Math.floor(report.frames.length / 2)].frame
  : Number(frameText);
const failures = [];

// The share of the view the vertebrae span, along its width or its height, whichever is more;
// a vertebra outside the view is a failure.
function checkFraming(shown, what) {
  const xs = shown.vertebrae.map((v) => v.x);
  const ys = shown.vertebrae.map((v) => v.y);
  for (const v of shown.vertebrae) {
    if (!(v.x >= 0 && v.x <= shown.width && v.y >= 0 && v.y <= shown.height)) {
      failures.push(`${what}: ${v.name} is drawn at (${v.x}, ${v.y}), outside the view`);
    }
  }
  return Math.max((Math.max(...xs) - Math.min(...xs)) / shown.width,
                  (Math.max(...ys) - Math.min(...ys)) / shown.height);
}
const { browser, close } = await launchChromium(puppeteer);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  // Offline: any request that leaves the file is refused and counted.
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith('file:') || url.startsWith('data:') || url.startsWith('blob:')) {
      request.continue();
    } else {
      failures.push(`request off the page: ${url}`);
      request.abort();
    }
  });
  await page.goto(pathToFileURL(path.resolve(pagePath)).href, { waitUntil: 'load' });
  await page.waitForFunction(() => window.zelvarViewer?.ready === true, { timeout: 60000 });

  // The camera opens framed on the frame shown: the vertebrae span at least 40% of the view along
  // its width or its height, all in view. A frames the whole run (every vertebra of every frame
  // in view), F the frame shown again.
  const frames = await page.evaluate(() => window.zelvarViewer.frames());
  const opening = await page.evaluate(() => window.zelvarViewer.onScreen());
  const framing = checkFraming(opening, `frame ${frames[0]}, as the page opens`);
  console.log(`frame ${frames[0]}: the vertebrae span ${(framing * 100).toFixed(0)}% of the view`);
  if (opening.vertebrae.length > 1 && !(framing >= 0.4)) {
    failures.push(`frame ${frames[0]}: the vertebrae span ${(framing * 100).toFixed(0)}%`);
  }
  await page.keyboard.press('a');
  for (const f of [frames[0], frames[Math.floor(frames.length / 2)], frames[frames.length - 1]]) {
    await page.evaluate((value) => window.zelvarViewer.showFrame(value), f);
    const shown = await page.evaluate(() => window.zelvarViewer.onScreen());
    checkFraming(shown, `frame ${f}, whole run`);
  }
  await page.evaluate((value) => window.zelvarViewer.showFrame(value), frames[0]);
  await page.keyboard.press('f');
  const again = await page.evaluate(() => window.zelvarViewer.onScreen());
  if (again.vertebrae.some((v, i) => Math.hypot(v.x - opening.vertebrae[i].x,
                                                v.y - opening.vertebrae[i].y) > 1e-3)) {
    failures.push('F does not frame the frame shown as the page opened');
  }

  // Moves the slider as a rigger would, then reads what the page shows.
  const index = frames.indexOf(frame);
  if (index < 0) throw new Error(`frame ${frame} is not among the page's frames`);
  await page.$eval('#timeline', (slider, value) => {
    slider.value = String(value);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }, index);
  const shown = await page.evaluate(() => ({
    frame: window.zelvarViewer.frame(),
    label: document.getElementById('frame-number').textContent,
    subtitle: document.getElementById('subtitle').textContent,
    vertebrae: window.zelvarViewer.vertebrae(),
  }));
  if (shown.frame !== frame) failures.push(`the page shows frame ${shown.frame}, not ${frame}`);
  if (!shown.label.includes(`frame ${frame}`)) failures.push(`frame label "${shown.label}"`);
  // The page names the program and version that made it, as the report does.
  if (!shown.subtitle.endsWith(`, zelvar-rig ${report.version}`)) {
    failures.push(`subtitle "${shown.subtitle}" does not name zelvar-rig ${report.version}`);
  }

  const expected = report.frames.find((f) => f.frame === frame);
  if (!expected) throw new Error(`the report has no frame ${frame}`);
  if (shown.vertebrae.length !== expected.vertebrae.length) {
    failures.push(`${shown.vertebrae.length} vertebrae shown, ${expected.vertebrae.length} reported`);
  }
  let worst = 0;
  for (const want of expected.vertebrae) {
    const got = shown.vertebrae.find((v) => v.name === want.name);
    if (!got) {
      failures.push(`vertebra ${want.name} is not shown`);
      continue;
    }
    for (let c = 0; c < 3; ++c) {
      const error = Math.abs(got.position[c] - want.position[c]);
      worst = Math.max(worst, error);
      if (!(error <= tolerance)) {
        failures.push(`${want.name} position[${c}]: page ${got.position[c]}, report ${want.position[c]}`);
      }
    }
  }
  console.log(`frame ${frame}: ${shown.vertebrae.length} vertebrae, largest position difference ${worst}`);

  // Every warning is listed; a click on one of a frame jumps there.
  const listed = await page.$$eval('#warnings li', (items) => items.length);
  if (listed !== report.warnings.length) {
    failures.push(`${listed} warnings listed, ${report.warnings.length} reported`);
  }
  const jump = await page.$('#warnings li.jump');
  if (jump) {
    const wanted = await jump.$eval('.frame', (e) => Number(e.textContent.replace('frame ', '')));
    await jump.click();
    const now = await page.evaluate(() => window.zelvarViewer.frame());
    if (now !== wanted) failures.push(`a click on a warning of frame ${wanted} shows frame ${now}`);
    console.log(`a click on a warning of frame ${wanted} shows frame ${now}`);
    await page.$eval('#timeline', (slider, value) => {
      slider.value = String(value);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    }, index);
  }

  // The picture: not one colour. Counted by the browser's own PNG decoder, once the page has
  // drawn two frames since the last change (it draws on every animation frame), however long
  // that takes.
  await page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  const png = await page.screenshot({ type: 'png' });
  if (screenshotPath) writeFileSync(screenshotPath, png);
  const painted = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    // The 3D view only, without the page's header and side panel.
    const box = document.querySelector('#view canvas').getBoundingClientRect();
    const pixels = context.getImageData(box.left, box.top, box.width, box.height).data;
    const background = [pixels[0], pixels[1], pixels[2]];
    let differing = 0;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      const d = Math.abs(pixels[i] - background[0]) + Math.abs(pixels[i + 1] - background[1]) +
                Math.abs(pixels[i + 2] - background[2]);
      if (d > 30) differing += 1;
      colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    }
    return { share: differing / (pixels.length / 4), colours: colours.size };
  }, Buffer.from(png).toString('base64'));
  console.log(`screenshot: ${(painted.share * 100).toFixed(2)}% of the view drawn, ` +
              `${painted.colours} colours`);
  if (painted.share < 0.005 || painted.colours < 8) failures.push('the view is blank');
} finally {
  await close();
}
for (const failure of failures) console.log(`FAIL ${failure}`);
process.exit(failures.length > 0 ? 1 : 0);
