// Where the browser build's time goes, per scene: plays the tour in headless
// Chromium at the display's pace, as bench.mjs does, with the CPU profiler
// sampling (CDP Profiler), and prints per scene the functions with the most
// self time. The profile is cut at each "scene:" trace line the page logs.
// A site linked with --profiling-funcs names the wasm functions.
//
//   node tests/web/profile.mjs --site DIR [--rate R] [--top N] [--scenes A,B]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

import { launchBrowser, serveSite } from './touch.mjs';

const require = createRequire(import.meta.url);
const options = { site: null, rate: 1, top: 15, scenes: null, script: 'tour' };
{
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    const value = () => {
      if (i + 1 >= argv.length) fail(`missing value after ${argv[i]}`);
      return argv[++i];
    };
    switch (argv[i]) {
      case '--site': options.site = path.resolve(value()); break;
      case '--rate': options.rate = Number(value()); break;
      case '--top': options.top = Number(value()); break;
      case '--scenes': options.scenes = value().split(','); break;
      case '--script': options.script = value(); break;
      default: fail(`unknown argument "${argv[i]}"`);
    }
  }
  if (!options.site) fail('--site is needed');
  if (!(options.rate >= 1 && options.rate <= 20)) fail('--rate takes a rate from 1 to 20');
}

function fail(message) {
  console.error(`profile: ${message}`);
  process.exit(2);
}

/// Self time per function name, in ms, from one CDP profile.
function selfTimes(profile, into) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const f = node.callFrame;
    const name = f.functionName || `(${f.url ? path.basename(f.url) : 'anonymous'})`;
    into.set(name, (into.get(name) || 0) + dt);
  }
}

async function main() {
  const puppeteer = require('puppeteer-core');
  const site = await serveSite(options.site, ['--isolated']);
  const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavolin-profile-'));
  const browser = await launchBrowser(puppeteer, profileDir, ['--disable-background-timer-throttling',
                                                             '--disable-renderer-backgrounding',
                                                             '--disable-backgrounding-occluded-windows']);
  const scenes = new Map();  // scene -> Map(function -> ms)
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 768, height: 1024, deviceScaleFactor: 1 });
    const cdp = await page.createCDPSession();
    if (options.rate !== 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: options.rate });
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    let scene = '-';
    let cutting = Promise.resolve();
    const cut = (next) => {
      cutting = cutting.then(async () => {
        const { profile } = await cdp.send('Profiler.stop');
        if (!scenes.has(scene)) scenes.set(scene, new Map());
        selfTimes(profile, scenes.get(scene));
        scene = next;
        await cdp.send('Profiler.start');
      });
      return cutting;
    };
    page.on('console', (m) => {
      const match = /^\d+\.\d{3} scene: (\S+)/.exec(m.text());
      if (match) cut(match[1]);
    });
    await cdp.send('Profiler.start');
    // draw=every, as tests/web/bench.mjs: pictures decoded as the game does.
    await page.goto(`${site.url}index.html?script=${options.script}&pace=display&trace=1&draw=every`);
    while (!(await page.evaluate(() => !!(window.tavolin && window.tavolin.done))))
      await new Promise((r) => setTimeout(r, 500));
    await cut('-');
  } finally {
    await browser.close().catch(() => {});
    await site.close();
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
  for (const [name, times] of scenes) {
    if (options.scenes && !options.scenes.includes(name)) continue;
    const total = [...times.values()].reduce((a, b) => a + b, 0);
    const busy = [...times.entries()].filter(([f]) => !/^\((idle|program|garbage collector)\)$/.test(f));
    const busyTotal = busy.reduce((a, [, t]) => a + t, 0);
    console.log(`${name}: ${total.toFixed(0)} ms sampled, ${busyTotal.toFixed(0)} ms busy`);
    for (const [f, t] of busy.sort((a, b) => b[1] - a[1]).slice(0, options.top))
      console.log(`  ${(100 * t / busyTotal).toFixed(1).padStart(5)} %  ${t.toFixed(0).padStart(6)} ms  ${f}`);
  }
}

main().catch((e) => {
  console.error(`profile: ${e.stack || e.message}`);
  process.exit(1);
});
