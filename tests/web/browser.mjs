// What the browser tests share: the site's server and a headless Chromium
// (Debian's, driven by puppeteer-core, which downloads no browser).
//   TAVOLIN_CHROMIUM  the browser to run (default /usr/bin/chromium, else
//                     chromium on PATH)
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromiumPath, serveSite } from './touch.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const require = createRequire(import.meta.url);

/// Serves `site` on a free port of 127.0.0.1: { url, close } with url
/// ending in "/"; close() stops the server and waits for it.
export const serve = serveSite;

/// Starts headless Chromium on a fresh profile: { browser, close }.
export async function launchBrowser() {
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch (e) {
    throw new Error('puppeteer-core not found (scripts/web-npm installs it; NODE_PATH=' +
                    (process.env.NODE_PATH || '') + ')');
  }
  const profile = mkdtempSync(path.join(os.tmpdir(), 'tavolin-chromium-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
                 // Pages play side by side; none of them is "hidden" and
                 // slowed down for it.
                 '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                 '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  try {
    const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args: flags,
                                             protocolTimeout: 600000 });
    return { browser, close: async () => {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    } };
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
}
