// Runs `zelvar-rig SCENE --serve` on a copy of a scene and checks the live page in headless
// Chromium as a rigger editing the scene would see it: an edited control point shows on the page
// (the vertebrae where the runner's JSON of the edited scene puts them, at the frame that was
// shown), a broken scene shows the runner's message over the last rig, nothing but the page and
// its data is served, and SIGTERM ends the server with exit code 0.
//   node serve_test.mjs <node_modules folder> <zelvar-rig> <scene.json> <frame>
import { createRequire } from 'node:module';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { launchChromium } from './chromium.mjs';

const [modulesPath, rigPath, scenePath, frameText] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesPath), 'noop.js'));
const puppeteer = require('puppeteer-core');
const tolerance = 1e-6;
const frame = Number(frameText);
// Only a bound for a page that never follows: the time each change took is printed, not judged,
// since a loaded machine can take long.
const updateTimeoutMs = 60000;

const failures = [];
const work = mkdtempSync(path.join(os.tmpdir(), 'zelvar-serve-'));
const scene = path.join(work, 'scene.json');
const servedJson = path.join(work, 'served.json');
const original = readFileSync(scenePath, 'utf8');
writeFileSync(scene, original);

// Writes the scene as editors often do: a new file renamed over the old one.
function replaceScene(text) {
  const temporary = path.join(work, '.scene.json.new');
  writeFileSync(temporary, text);
  renameSync(temporary, scene);
}

// The runner's own JSON report of `text`, run on its own, as the rigger would.
function runOnce(text) {
  const file = path.join(work, 'once.json');
  writeFileSync(file, text);
  const run = spawnSync(rigPath, [file, '--quiet', '--json', path.join(work, 'once.report.json')]);
  if (run.status !== 0) throw new Error(`zelvar-rig on the edited scene: ${run.stderr}`);
  return JSON.parse(readFileSync(path.join(work, 'once.report.json'), 'utf8'));
}

// The largest difference of any vertebra's position, quaternion or scaling from the report's at
// `frame`; Infinity when the vertebrae differ.
function worstDifference(shown, report) {
  const expected = report.frames.find((f) => f.frame === frame);
  if (!expected || shown.length !== expected.vertebrae.length) return Infinity;
  let worst = 0;
  for (const want of expected.vertebrae) {
    const got = shown.find((v) => v.name === want.name);
    if (!got) return Infinity;
    for (const field of ['position', 'scaling']) {
      for (let c = 0; c < 3; ++c) {
        worst = Math.max(worst, Math.abs(got[field][c] - want[field][c]));
      }
    }
    // q and -q are one rotation.
    const same = Math.max(...want.quaternion.map((w, c) => Math.abs(got.quaternion[c] - w)));
    const opposite = Math.max(...want.quaternion.map((w, c) => Math.abs(got.quaternion[c] + w)));
    worst = Math.max(worst, Math.min(same, opposite));
  }
  return worst;
}

// A raw request, so that the path reaches the server exactly as written ("/../" included).
function request(port, method, target, host = `127.0.0.1:${port}`) {
  return new Promise((resolve, reject) => {
    const sent = http.request({ host: '127.0.0.1', port, method, path: target, headers: { host } },
      (answer) => {
        answer.resume();
        answer.on('end', () => resolve(answer.statusCode));
      });
    sent.on('error', reject);
    sent.end();
  });
}

const server = spawn(rigPath, [scene, '--serve', '--json', servedJson], {
  stdio: ['ignore', 'pipe', 'pipe'],
});
let serverErrors = '';
server.stderr.on('data', (data) => { serverErrors += data; });
const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));

let closeBrowser = null;
try {
  const url = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')));
    });
    server.on('exit', () => reject(new Error(`zelvar-rig --serve ended: ${serverErrors}`)));
  });
  console.log(`serving at ${url}`);
  if (!/^http:\/\/127\.0\.0\.1:\d+\/$/.test(url)) {
    throw new Error(`the first line "${url}" is not the page's address`);
  }
  const port = Number(new URL(url).port);

  // Only the page and its data are served; no path reaches the file system.
  const answers = [
    ['GET', '/', 200], ['HEAD', '/', 200], ['GET', '/rig/state', 200],
    ['GET', '/rig/state?after=3', 200],
    ['GET', '/../', 404], ['GET', '/../../../etc/passwd', 404], ['GET', '/%2e%2e/', 404],
    ['GET', '/index.html', 404], ['GET', '/rig/state/', 404], ['GET', '/rig/../rig/state', 404],
    ['GET', '//rig/state', 404], ['GET', '/scene.json', 404], ['POST', '/rig/state', 404],
  ];
  for (const [method, target, status] of answers) {
    const got = await request(port, method, target);
    if (got !== status) failures.push(`${method} ${target}: ${got}, not ${status}`);
  }
  // A page of another site whose name resolves to 127.0.0.1 names that site as the host.
  const foreign = await request(port, 'GET', '/rig/state', `rebound.example:${port}`);
  if (foreign !== 403) failures.push(`a request for another host: ${foreign}, not 403`);

  const { browser, close } = await launchChromium(puppeteer);
  closeBrowser = close;
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  // Until the server is stopped, when the page's polls fail as they should.
  let serving = true;
  page.on('console', (message) => {
    if (serving && message.type() === 'error') failures.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.zelvarViewer?.ready === true, { timeout: 60000 });
  await page.evaluate((f) => window.zelvarViewer.showFrame(f), frame);

  const before = runOnce(original);
  const first = worstDifference(await page.evaluate(() => window.zelvarViewer.vertebrae()), before);
  if (!(first <= tolerance)) failures.push(`the first rig differs from the report by ${first}`);

  // The camera orbited by a drag, as a rigger looks around; the view it gives is compared once
  // the scene, edited and mended, is back as it was.
  const box = await (await page.$('#view canvas')).boundingBox();
  const framedView = await view();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 250, box.y + box.height / 2 + 60, { steps: 10 });
  await page.mouse.up();
  const orbitedView = await view();
  const orbited = await differingShare(framedView, orbitedView);
  if (!(orbited > 0.005)) throw new Error(`the drag does not turn the view (${orbited})`);

  // A picture of the 3D view, after two frames drawn.
  async function view() {
    await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve))));
    return page.screenshot({ type: 'png', clip: box });
  }
  // The share of the pixels of two pictures that differ, by the browser's own PNG decoder.
  async function differingShare(a, b) {
    return page.evaluate(async (first, second) => {
      const pixels = async (data) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height).data;
      };
      const [p, q] = [await pixels(first), await pixels(second)];
      if (p.length !== q.length) return 1;
      let differing = 0;
      for (let i = 0; i < p.length; i += 4) {
        const d = Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]);
        if (d > 30) differing += 1;
      }
      return differing / (p.length / 4);
    }, Buffer.from(a).toString('base64'), Buffer.from(b).toString('base64'));
  }

  // Waits until the page shows `report` at `frame`; the time it took, or null.
  async function waitForRig(report) {
    const start = Date.now();
    while (Date.now() - start < updateTimeoutMs) {
      const shown = await page.evaluate(() => window.zelvarViewer.vertebrae());
      if (worstDifference(shown, report) <= tolerance) return Date.now() - start;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return null;
  }

  // An edited control point, written by rename.
  const edited = original.replace('[3, 0, 0]', '[3, 1.5, 0]');
  if (edited === original) throw new Error('the scene has no control point [3, 0, 0] to edit');
  const after = runOnce(edited);
  if (!(worstDifference(await page.evaluate(() => window.zelvarViewer.vertebrae()), after) > 1e-3)) {
    throw new Error('the edit does not move the vertebrae at the frame shown');
  }
  replaceScene(edited);
  const latency = await waitForRig(after);
  if (latency === null) {
    failures.push(`the page does not show the edited scene within ${updateTimeoutMs} ms`);
  } else {
    console.log(`the edited scene shows on the page after ${latency} ms`);
  }
  const shownFrame = await page.evaluate(() => window.zelvarViewer.frame());
  if (shownFrame !== frame) failures.push(`after the edit the page shows frame ${shownFrame}, not ${frame}`);
  // The other outputs asked for are rewritten on the change too.
  const served = JSON.parse(readFileSync(servedJson, 'utf8'));
  if (JSON.stringify(served.frames) !== JSON.stringify(after.frames)) {
    failures.push('--json is not the report of the edited scene');
  }

  // A broken scene, written in place: the runner's message over the last rig.
  const broken = edited.replace('"degree": 3', '"degree": "three"');
  writeFileSync(scene, broken);
  const refused = spawnSync(rigPath, [scene, '--quiet']);
  const message = refused.stderr.toString().trim();
  if (refused.status === 0 || !message) throw new Error('the broken scene is not refused');
  const start = Date.now();
  let shownError = '';
  while (Date.now() - start < updateTimeoutMs) {
    shownError = await page.$eval('#error', (box) =>
      (box.style.display === 'block' ? box.textContent : ''));
    if (shownError.includes(message)) break;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  if (!shownError.includes(message)) {
    failures.push(`the page shows "${shownError}", not the runner's message "${message}"`);
  } else {
    console.log(`the broken scene's message shows after ${Date.now() - start} ms: ${message}`);
  }
  const kept = worstDifference(await page.evaluate(() => window.zelvarViewer.vertebrae()), after);
  if (!(kept <= tolerance)) failures.push(`with the broken scene the last rig is not shown (${kept})`);

  // Mended again, the message goes and the rig shows.
  replaceScene(original);
  if ((await waitForRig(before)) === null) failures.push('the mended scene does not show');
  const cleared = await page.$eval('#error', (element) => element.style.display);
  if (cleared !== 'none') failures.push('the error stays on the page after the scene is mended');
  const mendedView = await differingShare(orbitedView, await view());
  console.log(`the mended scene's view differs from the orbited one in ${mendedView * 100}% of it`);
  if (!(mendedView < 0.001)) failures.push('the camera is not kept over the changes');

  // SIGTERM ends the server at once, with exit code 0, while the page still polls it.
  const stopping = Date.now();
  serving = false;
  server.kill('SIGTERM');
  const ending = await Promise.race([
    exited, new Promise((resolve) => setTimeout(() => resolve(null), 10000)),
  ]);
  if (ending === null) {
    failures.push('zelvar-rig --serve does not end within 10 s of SIGTERM');
  } else {
    console.log(`SIGTERM: exit code ${ending.code} after ${Date.now() - stopping} ms`);
    if (ending.code !== 0) failures.push(`SIGTERM: exit code ${ending.code} (signal ${ending.signal})`);
  }
} finally {
  if (server.exitCode === null && server.signalCode === null) server.kill('SIGKILL');
  if (closeBrowser) await closeBrowser();
  rmSync(work, { recursive: true, force: true });
}
for (const failure of failures) console.log(`FAIL ${failure}`);
process.exit(failures.length > 0 ? 1 : 0);
