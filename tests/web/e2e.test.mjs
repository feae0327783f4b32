// The game in a real browser, played by touch: headless Chromium opens the
// built page and a finger (CDP touch events, the same path as a tablet's
// touch screen) taps through the splash and the main menu into the spa and
// drags the shampoo over the hair. Every touch and every frame is also
// written down as a runner script; the native headless runner then plays
// that script with the same seed, and its trace and frames must be the
// browser's exactly.
//
// Besides the picture: the sound really reaches Web Audio, the share sheet
// gets the saved PNG, the browser's back gesture is the Back key, a second
// finger leaves a drag alone, and the writable folder survives a reload.
//
//   node --test tests/web/e2e.test.mjs
// Environment: TAVOLIN_WEB_SITE (default build-web/site), TAVOLIN_NATIVE
// (default build/tavolin), TAVOLIN_CHROMIUM (default /usr/bin/chromium), and
// TAVOLIN_E2E_OUT, a folder for the script, traces and frames (default: a
// temporary folder, kept when a test fails). puppeteer-core is found
// through NODE_PATH (scripts/web-npm prints the folder).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { gridToClient, launchBrowser, serveSite, strokePoints } from './touch.mjs';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const siteDir = path.resolve(root, process.env.TAVOLIN_WEB_SITE || 'build-web/site');
const nativeRunner = path.resolve(root, process.env.TAVOLIN_NATIVE || 'build/tavolin');
const out = process.env.TAVOLIN_E2E_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'tavolin-e2e-'));
fs.mkdirSync(out, { recursive: true });

/// Any seed will do; the same one goes to the page and to the runner.
const SEED = 1234;
const FRAME = { width: 768, height: 1024 };

// --- places on the screen, in design-grid points (origin bottom-left) ------------
const SPLASH_PLAY = [398, 177];
const SETTINGS = [80, 960];
const SHARE = [310, 960];
const MENU_PLAY = [226, 303];
const MODE_SPA = [236, 503];
// The lather path of the spa: the shampoo bottle's nozzle sits 20 right and
// 75 above the finger, so the finger runs below the patches of hair.
const SHAMPOO = [134, 565];
const LATHER_PATH = [
  [289, 437], [331, 461], [381, 459], [417, 419], [440, 350], [439, 280], [434, 208], [424, 124],
  [249, 367], [266, 296], [267, 223], [298, 156], [297, 103], [370, 98], [371, 163], [331, 234],
  [374, 245], [318, 310], [379, 319], [313, 368], [366, 391],
];
// Where the second finger lands while the shampoo is dragged: on the shower
// head, a tool of its own.
const SHOWER = [700, 80];

// --- the player: each touch in the browser, each line in the script ---------------

/// Plays in the page by CDP touch events and the page's manual clock, and
/// writes the same steps as runner script lines.
class Player {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
    this.lines = [];
    this.fingers = new Map();  // runner id -> [gridX, gridY]
    this.touchesSent = 0;
    this.sharesSeen = 0;
    this.rect = null;
  }

  async init() {
    this.rect = await this.page.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
  }

  note(line) { this.lines.push(line); }

  async frames(n) {
    if (n <= 0) return;
    await this.page.evaluate((count) => window.tavolin.advance(count), n);
    this.note(`frames ${n}`);
    await this.settleShare();
  }

  async wait(seconds) { await this.frames(Math.round(seconds * 60)); }

  // The page answers a finished share (the browser's share sheet closing) with
  // the host's saveShareCallback; the script gets it at the same moment.
  async settleShare() {
    const shared = await this.page.evaluate(() => window.tavolin.shared.length);
    while (this.sharesSeen < shared) {
      this.sharesSeen++;
      const want = this.sharesSeen;
      await this.page.waitForFunction(
        (n) => window.tavolin.trace.filter((l) => l.endsWith(' log: Sharing Done')).length >= n,
        { timeout: 10000 }, want);
      this.note('host saveShareCallback');
    }
  }

  touchPoint(id, [gx, gy]) {
    const [x, y] = gridToClient(this.rect, FRAME, gx, gy);
    // CDP ids are the page's touch identifiers; the page counts fingers from 1.
    return { x, y, id: id + 1, radiusX: 4, radiusY: 4, force: 1 };
  }

  /// One finger goes down, moves or lifts (where it last was); the others
  /// stay where they are.
  async touch(kind, id, gx, gy) {
    let event;
    if (kind === 'up') {
      // Chromium lifts the fingers a touchEnd names (all of them when it
      // names none), each where it last was.
      [gx, gy] = this.fingers.get(id);
      event = { type: 'touchEnd', touchPoints: [this.touchPoint(id, [gx, gy])] };
      this.fingers.delete(id);
    } else {
      // A touchStart or touchMove names every finger down; Chromium sends an
      // event for each one that is new or has moved.
      this.fingers.set(id, [gx, gy]);
      event = { type: kind === 'down' ? 'touchStart' : 'touchMove',
                touchPoints: [...this.fingers].map(([i, p]) => this.touchPoint(i, p)) };
    }
    await this.cdp.send('Input.dispatchTouchEvent', event);
    this.touchesSent++;
    // The runner follows every touch line with one frame.
    const shares = await this.page.evaluate(() => {
      window.tavolin.advance(1);
      return window.tavolin.shared.length;
    });
    this.note(`${kind} ${id} ${gx} ${gy}`);
    if (shares > this.sharesSeen) await this.settleShare();
  }

  async tap([gx, gy]) {
    await this.touch('down', 0, gx, gy);
    await this.touch('up', 0);
  }

  /// The browser's back gesture: history goes back one entry.
  async back() {
    const pops = await this.page.evaluate(() => window.__e2e.pops);
    await this.page.evaluate(() => history.back());
    await this.page.waitForFunction((n) => window.__e2e.pops > n, { timeout: 5000 }, pops);
    this.note('key back');
  }

  async traceHas(text) { return (await this.page.evaluate(() => window.tavolin.trace)).some((l) => l.includes(text)); }

  /// Keeps the canvas as it is now, to compare with the runner's shot NAME.
  async keepFrame(name) {
    await this.page.evaluate((n) => {
      const c = document.getElementById('game');
      window.__e2e.frames[n] = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    }, name);
    this.note(`shot ${name}.png`);
  }
}

// Installed in the page before its own scripts, on every load: a share sheet
// that keeps what it is given, counters of sound sources started and of
// history steps, and every touch that reached the page.
function pageStubs() {
  const e2e = window.__e2e = { shares: [], sources: 0, pops: 0, touches: 0, frames: {} };
  Object.defineProperty(navigator, 'canShare', {
    configurable: true, value: (data) => !!(data && data.files && data.files.length),
  });
  Object.defineProperty(navigator, 'share', {
    configurable: true,
    value: async (data) => {
      const file = data.files[0];
      const bytes = new Uint8Array(await file.arrayBuffer());
      let width = 0, height = 0;
      try {
        const bitmap = await createImageBitmap(file);
        width = bitmap.width;
        height = bitmap.height;
      } catch (e) { /* not a picture: width stays 0 */ }
      e2e.shares.push({ name: file.name, type: file.type, size: bytes.length,
                        head: Array.from(bytes.slice(0, 8)), width, height });
    },
  });
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    e2e.sources++;
    return start.apply(this, args);
  };
  window.addEventListener('popstate', () => { e2e.pops++; }, true);
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    window.addEventListener(type, (e) => { e2e.touches += e.changedTouches.length; }, true);
}

/// Compares the page's kept frame `name` with the PNG `file` of the runner.
async function compareFrame(page, name, file) {
  const png = fs.readFileSync(file).toString('base64');
  return page.evaluate(async (n, b64) => {
    const web = window.__e2e.frames[n];
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const off = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = off.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const native = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    const result = { web: [web.width, web.height], native: [native.width, native.height],
                     differing: 0, maxDelta: 0, first: null };
    if (web.width !== native.width || web.height !== native.height) return result;
    const a = web.data, b = native.data;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      if (d === 0) continue;
      result.differing++;
      result.maxDelta = Math.max(result.maxDelta, d);
      if (!result.first) result.first = { x: (i / 4) % web.width, y: Math.floor(i / 4 / web.width) };
    }
    return result;
  }, name, png);
}

/// The page's kept frame `name` as a PNG file, for a person to look at.
async function saveFrame(page, name, file) {
  const b64 = await page.evaluate(async (n) => {
    const img = window.__e2e.frames[n];
    const off = new OffscreenCanvas(img.width, img.height);
    off.getContext('2d').putImageData(img, 0, 0);
    const blob = await off.convertToBlob({ type: 'image/png' });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }, name);
  fs.writeFileSync(file, Buffer.from(b64, 'base64'));
}

/// The writable folder as the page sees it: each file's text or size.
async function dataFolder(page) {
  return page.evaluate(() => {
    const FS = window.Module.FS;
    const read = (name, text) => {
      try { return text ? FS.readFile('/data/' + name, { encoding: 'utf8' }) : Array.from(FS.readFile('/data/' + name)); } catch (e) { return null; }
    };
    return { analytics: read('analytics.jsonl', true), store: read('store.xml', true), picture: read('Image_Save.png', false) };
  });
}

/// Waits until the page has written the writable folder to the browser's
/// storage and has nothing more to write for a moment.
async function storageSettled(page, syncsBefore) {
  await page.waitForFunction((n) => window.tavolin.syncs > n, { timeout: 10000 }, syncsBefore);
  let last = -1;
  for (;;) {
    const now = await page.evaluate(() => window.tavolin.syncs);
    if (now === last) return;
    last = now;
    await new Promise((r) => setTimeout(r, 300));
  }
}

// --- the run --------------------------------------------------------------------

let site, browser, page, cdp, player;
const requests = [];
const pageErrors = [];
let failed = false;

before(async () => {
  assert.ok(fs.existsSync(path.join(siteDir, 'tavolin.wasm')), `no built site in ${siteDir} (scripts/web-build)`);
  assert.ok(fs.existsSync(nativeRunner), `no native runner at ${nativeRunner}`);
  site = await serveSite(siteDir);
  browser = await launchBrowser(puppeteer, path.join(out, 'profile'));
  page = await browser.newPage();
  // A touch screen without the mobile viewport: its page scale would move
  // touches by a float's last bit (12 arrives as 11.999999).
  await page.setViewport({ width: FRAME.width, height: FRAME.height, deviceScaleFactor: 1, hasTouch: true });
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.evaluateOnNewDocument(pageStubs);
  cdp = await page.createCDPSession();
  await page.goto(`${site.url}?trace=1&clock=manual&seed=${SEED}&frame=${FRAME.width}x${FRAME.height}`);
  await page.waitForFunction(() => window.tavolin && window.tavolin.started, { timeout: 60000 });
  player = new Player(page, cdp);
  await player.init();
});

after(async () => {
  if (player) fs.writeFileSync(path.join(out, 'e2e.script'), player.lines.join('\n') + '\n');
  if (browser) await browser.close();
  if (site) await site.close();
  if (failed || process.env.TAVOLIN_E2E_OUT) console.log(`# e2e: script, traces and frames are in ${out}`);
  else fs.rmSync(out, { recursive: true, force: true });
});

// The steps play one game: after a failed one the rest would only fail too.
function step(name, body) {
  test(name, async (t) => {
    if (failed) {
      t.skip('an earlier step failed');
      return;
    }
    try {
      await body();
    } catch (e) {
      failed = true;
      throw e;
    }
  });
}

step('the splash by touch: the finger lifts on its play button and the music starts in a running audio context', async () => {
  assert.equal(await page.evaluate(() => window.tavolin.audio.state()), 'none', 'no sound before the first touch');
  await player.wait(2);
  await player.keepFrame('splash');
  await player.tap(SPLASH_PLAY);
  await player.wait(3.5);
  assert.ok(await player.traceHas('scene: HelloWorld'), 'the main menu follows the splash');
  assert.ok(await player.traceHas('audio: music "BG.ogg" loop=1'), 'the trace shows the music');
  await page.waitForFunction(() => window.tavolin.audio.state() === 'running', { timeout: 5000 });
  // The music and the menu's voice line are decoded and really started.
  await page.waitForFunction(() => window.__e2e.sources >= 2, { timeout: 10000 });
});

step('the share button hands the saved picture to the share sheet as a PNG', async () => {
  await player.tap(SETTINGS);
  await player.wait(1.2);
  await player.tap(SHARE);
  // The picture is handed over a quarter of a second of game time after the tap, once written.
  await player.wait(0.3);
  await page.waitForFunction(() => window.__e2e.shares.length === 1, { timeout: 10000 });
  await player.wait(1.8);
  const [shared] = await page.evaluate(() => window.__e2e.shares);
  assert.equal(shared.name, 'Image_Save.png');
  assert.equal(shared.type, 'image/png');
  assert.deepEqual(shared.head, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG signature');
  assert.ok(shared.width > 0 && shared.height > 0, 'the browser reads it as a picture');
  assert.equal(await page.evaluate(() => window.tavolin.sharedBy), 'share');
  assert.ok(await player.traceHas('log: Sharing Done'), 'the game hears that the share is done');
});

step('the browser back gesture is the Back key, every time', async () => {
  const scenes = async () => (await page.evaluate(() => window.tavolin.trace)).filter((l) => / scene: /.test(l)).length;
  for (let round = 0; round < 2; ++round) {
    await player.tap(MENU_PLAY);
    await player.wait(1.2);
    const before = await scenes();
    const lastScene = async () => (await page.evaluate(() => window.tavolin.trace)).filter((l) => / scene: /.test(l)).pop();
    assert.match(await lastScene(), /scene: LevelScreen$/);
    await player.back();
    await player.wait(1.2);
    assert.equal(await scenes(), before + 1, 'one change of scene');
    assert.match(await lastScene(), /scene: HelloWorld$/, `back gesture ${round + 1} returns to the main menu`);
  }
});

step('into the spa, the shampoo dragged over the hair lathers it, while a second finger comes and goes', async () => {
  await player.tap(MENU_PLAY);
  await player.wait(1.2);
  await player.tap(MODE_SPA);
  await player.wait(3.2);
  assert.ok(await player.traceHas('scene: Hair_Spa'));
  const points = strokePoints([SHAMPOO, ...LATHER_PATH], 4);
  await player.touch('down', 0, ...points[0]);
  const second = Math.floor(points.length / 3);
  for (let i = 1; i < points.length; ++i) {
    await player.touch('move', 0, ...points[i]);
    // A second finger lands on another tool, moves and lifts, while the
    // first keeps dragging the shampoo.
    if (i === second) await player.touch('down', 1, ...SHOWER);
    if (i > second && i <= second + 10) await player.touch('move', 1, SHOWER[0] - 2 * (i - second), SHOWER[1] + 3 * (i - second));
    if (i === second + 11) await player.touch('up', 1);
  }
  await player.touch('up', 0);
  await player.wait(0.5);
  await player.keepFrame('spa-lathered');
  assert.ok(await player.traceHas('audio: effect "shower plz.ogg"'), 'the hair is lathered to the end: the shower is asked for');
  assert.equal(await page.evaluate(() => window.__e2e.touches), player.touchesSent, 'every touch reached the page');
});

step('the native runner, given the same touches and seed, writes the same trace and the same frames', async () => {
  const script = path.join(out, 'e2e.script');
  fs.writeFileSync(script, player.lines.join('\n') + '\n');
  const nativeOut = path.join(out, 'native');
  fs.rmSync(nativeOut, { recursive: true, force: true });
  fs.mkdirSync(nativeOut, { recursive: true });
  const run = spawnSync(nativeRunner, ['--headless', '--script', script, '--seed', String(SEED),
                                       '--frame-size', `${FRAME.width}x${FRAME.height}`,
                                       '--data-dir', path.join(nativeOut, 'data'), '--shots', nativeOut,
                                       '--trace', path.join(nativeOut, 'trace.txt')],
                        { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, `the runner failed: ${run.stderr}`);
  const webTrace = await page.evaluate(() => window.tavolin.trace);
  fs.writeFileSync(path.join(out, 'web-trace.txt'), webTrace.join('\n') + '\n');
  // The page keeps its frames without tracing a shot; the runner, when its
  // script ends, also traces the sounds the session stops as it closes.
  const nativeTrace = fs.readFileSync(path.join(nativeOut, 'trace.txt'), 'utf8').split('\n')
    .filter((l) => l && !/^\d+\.\d{3} shot: /.test(l));
  assert.deepEqual(nativeTrace.slice(0, webTrace.length), webTrace,
                   'the browser and the native runner trace the same events at the same times');
  const endTime = webTrace[webTrace.length - 1].split(' ')[0];
  for (const line of nativeTrace.slice(webTrace.length))
    assert.match(line, /^\d+\.\d{3} audio: stop /, 'only the closing session\'s stops follow');
  assert.ok(nativeTrace.slice(webTrace.length).every((l) => l.split(' ')[0] >= endTime));
  for (const name of ['splash', 'spa-lathered']) {
    const result = await compareFrame(page, name, path.join(nativeOut, `${name}.png`));
    if (result.differing) await saveFrame(page, name, path.join(out, `web-${name}.png`));
    assert.deepEqual(result.web, result.native, `${name}: frame sizes`);
    assert.equal(result.differing, 0, `${name}: ${result.differing} pixels differ (largest step ${result.maxDelta}, first at ${JSON.stringify(result.first)})`);
  }
});

step('the writable folder survives a reload: the shared picture, the growing analytics log and the store', async () => {
  // Host callbacks that write the store: one key start-up never writes, and
  // a banner that changes a value start-up sets again.
  assert.ok(await page.evaluate(() => window.tavolin.storageMounted), "the writable folder is on the browser's storage");
  const syncs = await page.evaluate(() => window.tavolin.syncs);
  await page.evaluate(() => {
    window.Module.ccall('tavolin_host_callback', null, ['string', 'string'], ['isAdColonyAdAvailable', '']);
    window.Module.ccall('tavolin_host_callback', null, ['string', 'string'], ['ScaleMyView', '90']);
  });
  await page.evaluate(() => window.tavolin.advance(1));
  await storageSettled(page, syncs);
  const before = await dataFolder(page);
  assert.ok(before.picture && before.picture.length > 8, 'the shared picture is in the writable folder');
  assert.match(before.store, /key="isAdColonyAdAvailable">true</);
  assert.doesNotMatch(before.store, /key="Scale_Ratio">1</, "the banner changed the view's scale");
  const analyticsBefore = before.analytics.split('\n').filter((l) => l);

  await page.reload();
  await page.waitForFunction(() => window.tavolin && window.tavolin.started, { timeout: 60000 });
  await page.evaluate(() => window.tavolin.advance(1));
  const afterReload = await dataFolder(page);
  assert.deepEqual(afterReload.picture, before.picture, 'the shared picture is still there, byte for byte');
  const analyticsAfter = afterReload.analytics.split('\n').filter((l) => l);
  assert.deepEqual(analyticsAfter.slice(0, analyticsBefore.length), analyticsBefore, 'the old analytics lines are kept');
  assert.ok(analyticsAfter.length > analyticsBefore.length, 'and the new start-up adds to them');
  // Start-up writes Scale_Ratio = 1 over the old 0.9; the key it never writes
  // is still there, so the store was read back before start-up wrote it.
  assert.match(afterReload.store, /key="isAdColonyAdAvailable">true</, 'the old store was read back before start-up wrote');
  assert.match(afterReload.store, /key="Scale_Ratio">1</, 'start-up wrote its own entries after reading');
  assert.deepEqual(await page.evaluate(() => window.tavolin.notices), [], 'no storage notice');
});

step('nothing left the machine, and the page raised no error', async () => {
  const foreign = requests.filter((u) => !u.startsWith(site.url));
  assert.deepEqual(foreign, [], 'every request goes to the site itself (analytics stay local)');
  assert.deepEqual(pageErrors, []);
});
