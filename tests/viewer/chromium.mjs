// Starts the system's headless Chromium (found on PATH or in ZELVAR_CHROMIUM) for the page tests:
// software WebGL, an empty profile of its own, and nothing fetched in the background.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

function findChromium() {
  if (process.env.ZELVAR_CHROMIUM) return process.env.ZELVAR_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name]).toString().trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found on PATH; set ZELVAR_CHROMIUM to its executable');
}

// The browser, and a function that closes it and removes its profile.
export async function launchChromium(puppeteer) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'zelvar-viewer-'));
  const args = [
    '--headless', '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--window-size=1280,800',
  ];
  // Chromium's sandbox cannot start as root; as any other user it stays on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: findChromium(), headless: true, args, defaultViewport: null, pipe: true,
    });
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}
