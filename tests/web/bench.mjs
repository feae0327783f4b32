// The browser side of scripts/bench-web: plays the tour in headless Chromium
// at the display's pace (index.html?script=tour&pace=display: one frame of
// the script on each animation frame, every frame composited and presented)
// and prints, per scene, the frames per second and the median and 95th
// percentile of each frame's game logic, compositing, presenting and whole
// cost, beside the native runner's figures for the same frames.
//
//   node tests/web/bench.mjs --site build-web/site --native FRAMES.txt
//        [--rates 1,4] [--json FILE]
//
// --native names the output of tavolin_tour_frames (one line a frame: time,
// scene, logic ms, compositing ms). --rates lists CPU throttling rates
// (CDP Emulation.setCPUThrottlingRate), one run each; 4 stands in for a
// mid-range phone. puppeteer-core comes from NODE_PATH (scripts/web-npm).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

import { launchBrowser, serveSite } from './touch.mjs';

const require = createRequire(import.meta.url);

// --- options -------------------------------------------------------------------------
const options = { site: null, native: null, rates: [1, 4], json: null, script: 'tour' };
{
  const argv = process.argv.slice(2);
  const take = (i) => {
    if (i >= argv.length) fail(`missing value after ${argv[i - 1]}`);
    return argv[i];
  };
  for (let i = 0; i < argv.length; ++i) {
    switch (argv[i]) {
      case '--site': options.site = path.resolve(take(++i)); break;
      case '--native': options.native = path.resolve(take(++i)); break;
      case '--rates':
        options.rates = take(++i).split(',').map(Number);
        if (options.rates.some((r) => !(r >= 1 && r <= 20))) fail('--rates takes rates from 1 to 20, as 1,4');
        break;
      case '--json': options.json = path.resolve(take(++i)); break;
      case '--script': options.script = take(++i); break;
      default: fail(`unknown argument "${argv[i]}"`);
    }
  }
  if (!options.site) fail('--site is needed');
}

function fail(message) {
  console.error(`bench-web: ${message}`);
  process.exit(2);
}

/// Longest a run may take, in seconds: the tour is three minutes of game
/// time, and a throttled run plays it at well under 60 frames a second.
const RUN_TIMEOUT_S = 1800;

// --- figures -------------------------------------------------------------------------

/// The q-quantile (0..1) of `values`, nearest rank.
function quantile(values, q) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}

function spread(values) { return { median: quantile(values, 0.5), p95: quantile(values, 0.95) }; }

/// Frames grouped by scene, in the order the scenes first show: a Map of
/// scene -> frames, plus 'whole tour'.
function byScene(frames) {
  const groups = new Map();
  for (const f of frames) {
    if (!groups.has(f.scene)) groups.set(f.scene, []);
    groups.get(f.scene).push(f);
  }
  groups.set('whole tour', frames);
  return groups;
}

/// The scene the trace last named at each frame's game time.
function sceneAt(trace) {
  const changes = [];
  for (const line of trace) {
    const m = /^(\d+\.\d{3}) scene: (\S+)/.exec(line);
    if (m) changes.push([+m[1], m[2]]);
  }
  return (time) => {
    let scene = '-';
    for (const [t, s] of changes) {
      if (t > time + 1e-9) break;
      scene = s;
    }
    return scene;
  };
}

/// Game times of the trace lines that `pattern` matches after the time.
function timesOf(trace, pattern) {
  const times = [];
  for (const line of trace) {
    const m = /^(\d+\.\d{3}) (.*)$/.exec(line);
    if (m && pattern.test(m[2])) times.push(+m[1]);
  }
  return times;
}

function readNative(file) {
  const frames = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const w = line.trim().split(/\s+/);
    if (w.length !== 4) continue;
    frames.push({ time: +w[0], scene: w[1], logic: +w[2], compositing: +w[3] });
  }
  return frames;
}

// --- one run in the browser ------------------------------------------------------------

async function playTour(browser, url, rate) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 768, height: 1024, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const cdp = await page.createCDPSession();
    if (rate !== 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const started = Date.now();
    // draw=every: the pictures are then decoded when their scene is built,
    // as in the game a child plays (and as the native figures beside them),
    // not when a frame first shows them, as a script that composites only
    // its shots would.
    await page.goto(`${url}index.html?script=${encodeURIComponent(options.script)}&pace=display&stats=1&trace=1`
                    + '&draw=every');
    // Asked once a second from here: a wait inside the page would be one
    // protocol call lasting the whole run, longer than the protocol allows.
    while (!(await page.evaluate(() => !!(window.tavolin && window.tavolin.done)))) {
      if (Date.now() - started > RUN_TIMEOUT_S * 1000) throw new Error(`the tour took over ${RUN_TIMEOUT_S} s`);
      await new Promise((r) => setTimeout(r, 1000));
    }
    const isolated = await page.evaluate(() => window.crossOriginIsolated === true);
    const result = await page.evaluate(() => ({ stats: window.tavolin.stats, trace: window.tavolin.trace,
                                                status: window.tavolin.exitStatus, notices: window.tavolin.notices }));
    if (result.status !== 0) throw new Error(`the tour ended with status ${result.status}: ${result.notices.join('; ')}`);
    if (errors.length) throw new Error(`the page failed: ${errors.join('; ')}`);
    const scene = sceneAt(result.trace);
    // The script's shots: the page writes each as the native runner does, a
    // PNG encoded inside the step, which is the test's cost and not the
    // game's. Scene switches: as the native benchmark counts them.
    const shots = timesOf(result.trace, /^shot: /);
    const switches = timesOf(result.trace, /^scene: |Analytics\.sendScreen /);
    // The first record is the start-up frame, before any animation frame.
    const frames = result.stats.filter((s) => s.step !== null).map((s) => ({
      time: s.time, scene: scene(s.time), interval: s.interval,
      // The game's own work: the frame step and the script's touches and
      // other steps before it, as the native figures count them.
      logic: Math.max(0, s.step - s.compositing - s.convert), compositing: s.compositing,
      // Showing a composited frame: its pixels turned into the canvas's RGBA
      // bytes, then putImageData.
      present: s.convert + s.present,
      frame: s.step + s.present,
    }));
    // What a step did, from the trace's lines (in milliseconds; the step's
    // time is exact): a shot is written before the frame it precedes, at the
    // last frame's time, while a scene switches inside the frame, at its own
    // time. Both ends count, so a step next to a shot or a switch may be
    // left out of the play frames too, but a switch is never taken for play.
    frames.forEach((f, i) => {
      const from = i > 0 ? frames[i - 1].time : -Infinity;
      const within = (t) => t >= from - 1e-3 && t <= f.time + 1e-3;
      f.shot = shots.some(within);
      f.switching = switches.some(within);
    });
    return { rate, frames, seconds: (Date.now() - started) / 1000, isolated };
  } finally {
    await context.close().catch(() => {});
  }
}

// --- the report ---------------------------------------------------------------------------

/// How many of the longest play frames the report names, with their game time.
const kLongestShown = 5;

const f2 = (v) => (Number.isFinite(v) ? v.toFixed(2) : '-').padStart(6);

function report(run, native) {
  const groups = byScene(run.frames);
  const nativeGroups = native ? byScene(native) : new Map();
  const lines = [];
  lines.push(`Chromium ${run.version}, tour at 768x1024, CPU throttled ${run.rate}x `
             + `(${run.frames.length} frames in ${run.seconds.toFixed(0)} s, clock to ${run.isolated ? '5 us' : '100 us'}); `
             + 'times in ms, median / 95th percentile');
  lines.push(`${'scene'.padEnd(16)} ${'frames'.padStart(6)} ${'fps'.padStart(5)} | ${'interval'.padEnd(13)} | ${'logic'.padEnd(13)} | `
             + `${'compositing'.padEnd(13)} | ${'present'.padEnd(13)} | ${'frame'.padEnd(13)} || `
             + `${'native logic'.padEnd(13)} | native compositing`);
  const rows = [];
  for (const [name, frames] of groups) {
    const wall = frames.reduce((sum, f) => sum + f.interval, 0) / 1000;
    const row = { scene: name, frames: frames.length, fps: wall > 0 ? frames.length / wall : NaN };
    for (const key of ['interval', 'logic', 'compositing', 'present', 'frame']) row[key] = spread(frames.map((f) => f[key]));
    const nf = nativeGroups.get(name) || [];
    row.native = { logic: spread(nf.map((f) => f.logic)), compositing: spread(nf.map((f) => f.compositing)) };
    rows.push(row);
    const pair = (s) => `${f2(s.median)} ${f2(s.p95)}`;
    lines.push(`${name.padEnd(16)} ${String(row.frames).padStart(6)} ${row.fps.toFixed(1).padStart(5)} | `
               + `${pair(row.interval)} | ${pair(row.logic)} | ${pair(row.compositing)} | ${pair(row.present)} | ${pair(row.frame)} || `
               + `${pair(row.native.logic)} | ${pair(row.native.compositing)}`);
  }
  const scenes = rows.filter((r) => r.scene !== 'whole tour');
  const target = run.rate === 1 ? 60 : 30;
  // A display frame is 1/60 s; a scene holds its rate when it stays within 2 %.
  const slow = scenes.filter((r) => r.fps < target * 0.98);
  const worst = scenes.reduce((a, b) => (b.frame.p95 > a.frame.p95 ? b : a));
  lines.push(slow.length ? `below ${target} fps: ${slow.map((r) => `${r.scene} (${r.fps.toFixed(1)})`).join(', ')}`
                         : `${target} fps held in every scene`);
  lines.push(`costliest scene: ${worst.scene}, 95th percentile frame ${worst.frame.p95.toFixed(2)} ms `
             + `(compositing ${worst.compositing.p95.toFixed(2)}, present ${worst.present.p95.toFixed(2)}, `
             + `logic ${worst.logic.p95.toFixed(2)})`);
  // A hitch in play shows as one frame's logic, lost in the percentiles.
  // Steps that switch scenes or write a shot are left out here.
  const play = run.frames.filter((f) => !f.shot && !f.switching);
  const longest = [...play].sort((a, b) => b.logic - a.logic).slice(0, kLongestShown);
  if (longest.length) {
    lines.push(`longest game logic of play frames: ${longest.map((f) => `${f.logic.toFixed(2)} ms (${f.scene}, `
                                                     + `${f.time.toFixed(2)} s)`).join(', ')}`);
  }
  if (run.rate === 1) {
    const over = scenes.filter((r) => r.frame.p95 >= 12);
    lines.push(over.length ? `95th percentile frame at or over 12 ms: ${over.map((r) => r.scene).join(', ')}`
                           : '95th percentile frame under 12 ms in every scene');
  }
  return { text: lines.join('\n'), rows };
}

// --- main -------------------------------------------------------------------------------

async function main() {
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch (e) {
    fail(`puppeteer-core not found (scripts/web-npm installs it; NODE_PATH=${process.env.NODE_PATH || ''})`);
  }
  const native = options.native ? readNative(options.native) : null;
  // Cross-origin isolated: the page's clock then resolves 5 us, not 100 us.
  const site = await serveSite(options.site, ['--isolated']);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tavolin-bench-'));
  let browser;
  const results = [];
  try {
    // A page never counts as hidden here, so nothing slows its frames down.
    browser = await launchBrowser(puppeteer, profile, ['--disable-background-timer-throttling',
                                                       '--disable-renderer-backgrounding',
                                                       '--disable-backgrounding-occluded-windows']);
    const version = (await browser.version()).replace(/^(Headless)?Chrome\//, '');
    for (const rate of options.rates) {
      const run = await playTour(browser, site.url, rate);
      run.version = version;
      const { text, rows } = report(run, native);
      console.log(text + '\n');
      results.push({ rate, seconds: run.seconds, rows });
    }
  } finally {
    if (browser) await browser.close().catch(() => {});
    await site.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (options.json) fs.writeFileSync(options.json, JSON.stringify(results, null, 1));
}

main().catch((e) => {
  console.error(`bench-web: ${e.stack || e.message}`);
  if (e.cause) console.error(`bench-web: because ${e.cause.stack || e.cause}`);
  process.exit(1);
});
