// The page on a browser or a site that lets it down: no WebAssembly, a page
// opened as a file, missing, cut-short, damaged or compressed pictures and
// sounds, the game's code or loader missing or damaged, refused or full
// storage, sound kept off, no Web Audio or no sound device, no Web Share or
// sharing refused, a bad script or start scene; and which of the game's two
// builds (with WebAssembly SIMD or without) a browser gets, and a SIMD build
// missing or damaged. Each must say so clearly in the page, and where the game can still
// run, it must keep going: a scenario still gives the native runner's trace
// (checked by trace_check against its .expect) or the game's clock goes on.
//
//   node tests/web/bad-input.mjs --site build-web/site --trace-check build/tests/trace_check
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchBrowser, repo, serve } from './browser.mjs';

const argv = process.argv.slice(2);
const option = (name) => { const i = argv.indexOf(name); return i >= 0 ? path.resolve(argv[i + 1]) : null; };
const site = option('--site'), traceCheck = option('--trace-check');
if (!site || !traceCheck) {
  console.error('usage: node tests/web/bad-input.mjs --site SITE --trace-check TRACE_CHECK');
  process.exit(2);
}
const out = path.join(path.dirname(site), 'bad-input');
const TIMEOUT_MS = 120000;

// --- what the cases check ------------------------------------------------------------
function ensure(condition, message) {
  if (!condition) throw new Error(message);
}

const pageState = (page) => page.evaluate(() => {
  const t = window.tavolin || {};
  return { notices: t.notices || [], done: !!t.done, started: !!t.started, exitStatus: t.exitStatus ?? null,
           trace: t.trace || [], sharedBy: t.sharedBy || null, shared: t.shared || [], build: t.build || null };
});

async function waitForNotice(page, pattern) {
  await page.waitForFunction((source) => window.tavolin && window.tavolin.notices.some((n) => new RegExp(source).test(n)),
                             { timeout: TIMEOUT_MS, polling: 100 }, pattern.source);
}

const waitDone = (page) => page.waitForFunction(() => window.tavolin && window.tavolin.done,
                                                { timeout: TIMEOUT_MS, polling: 200 });

/// The scenario's trace in the page passes the native check.
function traceMatches(caseName, scenario, state) {
  mkdirSync(path.join(out, caseName), { recursive: true });
  const traceFile = path.join(out, caseName, 'trace.txt');
  writeFileSync(traceFile, state.trace.map((l) => l + '\n').join(''));
  const check = spawnSync(traceCheck, ['check', path.join(repo, 'tests', 'scenarios', scenario + '.expect'), traceFile,
                                       String(state.exitStatus)], { encoding: 'utf8' });
  ensure(check.status === 0, 'the ' + scenario + ' trace does not pass: ' + check.stderr.trim());
}

/// The menus scenario plays to its end on the game build named ('tavolin-simd'
/// or 'tavolin') and gives the native runner's trace.
const playsMenusOn = (build, caseName) => async (page) => {
  await waitDone(page);
  const state = await pageState(page);
  ensure(state.build === build, 'the page loaded ' + state.build + ' where ' + build + ' was due');
  traceMatches(caseName, 'menus', state);
};

/// The game's clock goes on (interactive play).
async function clockRuns(page) {
  await page.waitForFunction(() => window.tavolin && window.tavolin.started, { timeout: TIMEOUT_MS });
  const before = await page.evaluate(() => Module._tavolin_time());
  await new Promise((r) => setTimeout(r, 600));
  const after = await page.evaluate(() => Module._tavolin_time());
  ensure(after > before, 'the game stood still (' + before + ' s, then ' + after + ' s)');
}

/// Answers `file` with `respond` (a puppeteer respond() argument) instead of the site.
async function replaceFile(page, file, respond) {
  // The offline worker would fetch past the interception once it controls the page.
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (new URL(request.url()).pathname.endsWith('/' + file)) request.respond(respond);
    else request.continue();
  });
}

/// Serves the site as a server of pre-compressed files does: gzip, with the
/// compressed length as Content-Length.
function compressingServer() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://site').pathname.replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site + path.sep) || !existsSync(file)) {
      response.writeHead(404);
      return response.end();
    }
    const body = gzipSync(readFileSync(file), { level: 1 });
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Content-Encoding': 'gzip', 'Content-Length': body.length, 'Cache-Control': 'no-store' });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- the cases ---------------------------------------------------------------------------
const cases = [
  {
    name: 'no WebAssembly',
    before: () => { delete window.WebAssembly; },
    query: '',
    async check(page) {
      await waitForNotice(page, /cannot run WebAssembly/);
    },
  },
  {
    name: 'the page opened as a file',
    url: () => pathToFileURL(path.join(site, 'index.html')).href,
    async check(page) {
      await waitForNotice(page, /must be opened through a web server/);
    },
  },
  {
    name: 'the pictures and sounds missing',
    setup: (page) => replaceFile(page, 'tavolin.data', { status: 404, contentType: 'text/plain', body: 'gone' }),
    query: '?trace=1&script=menus',
    async check(page) {
      await waitForNotice(page, /pictures and sounds could not be loaded \(the server answered 404\)/);
      await waitDone(page);
      const state = await pageState(page);
      ensure(state.exitStatus === 0, 'the script ended with ' + state.exitStatus);
      ensure(state.trace.some((l) => / scene: SplashActivity$/.test(l)), 'the game did not start its first scene');
      ensure(state.trace.some((l) => /log: Image: picture "[^"]+\.png" is not a valid PNG/.test(l)),
             'no log line names an unreadable picture');
    },
  },
  {
    name: 'the pictures and sounds cut short',
    setup: (page) => replaceFile(page, 'tavolin.data', { status: 200, contentType: 'application/octet-stream',
                                                         body: Buffer.alloc(1000, 7) }),
    query: '?trace=1&script=menus',
    async check(page) {
      await waitForNotice(page, /has 1000 bytes where \d+ were expected/);
      await waitDone(page);
      const state = await pageState(page);
      ensure(state.exitStatus === 0, 'the script ended with ' + state.exitStatus);
      ensure(state.trace.some((l) => / scene: SplashActivity$/.test(l)), 'the game did not start its first scene');
    },
  },
  {
    // A server that compresses what it sends (as most do): the length on
    // the wire is not the size of the file.
    name: 'the pictures and sounds sent compressed',
    url: async (cleanup) => {
      const server = await compressingServer();
      cleanup.push(() => new Promise((r) => server.close(r)));
      return 'http://127.0.0.1:' + server.address().port + '/index.html?trace=1&script=menus';
    },
    async check(page) {
      await waitDone(page);
      const state = await pageState(page);
      ensure(!state.notices.length, 'the page said: ' + state.notices.join('; '));
      traceMatches('data-compressed', 'menus', state);
    },
  },
  {
    // Every file inside is there, with the right size, and none is readable.
    name: 'the pictures and sounds damaged',
    setup: async (page) => {
      const size = statSync(path.join(site, 'tavolin.data')).size;
      const body = Buffer.alloc(size);
      for (let i = 0; i < size; ++i) body[i] = (i * 131 + 17) & 0xff;
      await replaceFile(page, 'tavolin.data', { status: 200, contentType: 'application/octet-stream', body });
    },
    query: '?trace=1&script=menus',
    async check(page) {
      await waitDone(page);
      const state = await pageState(page);
      ensure(state.exitStatus === 0, 'the script ended with ' + state.exitStatus);
      ensure(state.trace.some((l) => / scene: SplashActivity$/.test(l)), 'the game did not start its first scene');
      ensure(state.trace.some((l) => /log: Image: picture "[^"]+\.png" is not a valid PNG/.test(l)),
             'no log line names an unreadable picture');
    },
  },
  {
    name: 'the game\'s code missing (tavolin.wasm)',
    setup: (page) => replaceFile(page, 'tavolin.wasm', { status: 404, contentType: 'text/plain', body: 'gone' }),
    query: '?simd=0&script=menus',
    // emscripten's loader rejects its start-up promise as it stops.
    pageThrows: true,
    async check(page) {
      await waitForNotice(page, /The game stopped \(.*\)\. If tavolin\.wasm is missing or damaged/);
      ensure(!(await pageState(page)).started, 'a game without its code started');
    },
  },
  {
    name: 'the game\'s code damaged (tavolin.wasm)',
    setup: (page) => replaceFile(page, 'tavolin.wasm', { status: 200, contentType: 'application/wasm',
                                                         body: Buffer.from('\0asm\x01\0\0\0\x01\xff\xff', 'latin1') }),
    query: '?simd=0&script=menus',
    pageThrows: true,
    async check(page) {
      await waitForNotice(page, /The game stopped \(.*\)\. If tavolin\.wasm is missing or damaged/);
      ensure(!(await pageState(page)).started, 'a game with damaged code started');
    },
  },
  {
    name: 'the game\'s loader missing (tavolin.js)',
    setup: (page) => replaceFile(page, 'tavolin.js', { status: 404, contentType: 'text/plain', body: 'gone' }),
    query: '?simd=0',
    async check(page) {
      await waitForNotice(page, /The game could not be loaded \(tavolin\.js is missing\)/);
    },
  },
  {
    name: 'the SIMD build played where the browser has SIMD',
    query: '?trace=1&script=menus',
    check: playsMenusOn('tavolin-simd', 'simd-build'),
  },
  {
    name: 'a browser without WebAssembly SIMD',
    before: () => {
      const validate = WebAssembly.validate;
      // Such a browser refuses any module that uses a SIMD instruction.
      WebAssembly.validate = (bytes) => {
        const b = new Uint8Array(bytes.buffer || bytes);
        for (let i = 0; i + 1 < b.length; ++i) if (b[i] === 0xfd) return false;
        return validate.call(WebAssembly, bytes);
      };
    },
    query: '?trace=1&script=menus',
    check: playsMenusOn('tavolin', 'no-simd'),
  },
  {
    name: 'the SIMD build\'s loader missing (tavolin-simd.js)',
    setup: (page) => replaceFile(page, 'tavolin-simd.js', { status: 404, contentType: 'text/plain', body: 'gone' }),
    query: '?trace=1&script=menus',
    check: playsMenusOn('tavolin', 'simd-loader-missing'),
  },
  {
    name: 'the SIMD build\'s code damaged (tavolin-simd.wasm)',
    setup: (page) => replaceFile(page, 'tavolin-simd.wasm', { status: 200, contentType: 'application/wasm',
                                                              body: Buffer.from('\0asm\x01\0\0\0\x01\xff\xff', 'latin1') }),
    query: '?script=menus',
    pageThrows: true,
    async check(page) {
      await waitForNotice(page, /The game stopped \(.*\)\. If tavolin-simd\.wasm is missing or damaged/);
      ensure(!(await pageState(page)).started, 'a game with damaged code started');
    },
  },
  {
    name: 'storage refused (private browsing)',
    before: () => {
      IDBFactory.prototype.open = function () { throw new DOMException('The operation is insecure.', 'SecurityError'); };
    },
    query: '?trace=1&script=menus',
    async check(page) {
      await waitForNotice(page, /Saved settings could not be read/);
      await waitDone(page);
      traceMatches('storage-refused', 'menus', await pageState(page));
    },
  },
  {
    name: 'storage full',
    before: () => {
      IDBObjectStore.prototype.put = function () { throw new DOMException('The quota has been exceeded.',
                                                                          'QuotaExceededError'); };
    },
    query: '?trace=1&script=menus',
    async check(page) {
      await waitDone(page);
      await waitForNotice(page, /could not be saved on this device/);
      traceMatches('storage-full', 'menus', await pageState(page));
    },
  },
  {
    name: 'sound kept off by the browser',
    before: () => {
      // As a browser that wants a gesture first and then still says no.
      Object.defineProperty(BaseAudioContext.prototype, 'state', { get: () => 'suspended' });
      AudioContext.prototype.resume = () => Promise.reject(new DOMException('not allowed to start', 'NotAllowedError'));
    },
    query: '',
    async check(page) {
      await page.waitForFunction(() => window.tavolin && window.tavolin.started, { timeout: TIMEOUT_MS });
      await page.mouse.click(200, 200);
      await waitForNotice(page, /keeps the sound off: not allowed to start/);
      await clockRuns(page);
    },
  },
  {
    name: 'no Web Audio',
    before: () => { delete window.AudioContext; delete window.webkitAudioContext; },
    query: '',
    async check(page) {
      await waitForNotice(page, /no Web Audio/);
      await clockRuns(page);
    },
  },
  {
    name: 'no sound device (Web Audio refuses to start)',
    before: () => {
      window.AudioContext = function () { throw new DOMException('no audio device', 'NotSupportedError'); };
    },
    query: '',
    async check(page) {
      await page.waitForFunction(() => window.tavolin && window.tavolin.started, { timeout: TIMEOUT_MS });
      await page.mouse.click(200, 200);
      await waitForNotice(page, /Sound is not available here: no audio device/);
      await clockRuns(page);
    },
  },
  {
    name: 'no Web Share',
    before: () => { delete Navigator.prototype.share; delete Navigator.prototype.canShare; },
    query: '?trace=1&script=menus',
    async check(page) {
      await waitDone(page);
      await page.waitForFunction(() => window.tavolin.sharedBy, { timeout: TIMEOUT_MS });
      const state = await pageState(page);
      ensure(state.sharedBy === 'download', 'the picture went by ' + state.sharedBy);
      ensure(state.shared.length && state.shared[0].type === 'image/png' &&
             state.shared[0].bytes.slice(0, 4).join(',') === '137,80,78,71', 'what was offered is not a PNG');
      traceMatches('no-share', 'menus', state);
    },
  },
  {
    name: 'sharing refused by the browser',
    before: () => {
      Navigator.prototype.canShare = () => true;
      Navigator.prototype.share = () => Promise.reject(new DOMException('share needs a gesture', 'NotAllowedError'));
    },
    query: '?trace=1&script=menus',
    async check(page) {
      await waitDone(page);
      await page.waitForFunction(() => window.tavolin.sharedBy, { timeout: TIMEOUT_MS });
      const state = await pageState(page);
      ensure(state.sharedBy === 'download', 'the picture went by ' + state.sharedBy);
      traceMatches('share-refused', 'menus', state);
    },
  },
  {
    name: 'a script the site does not have',
    query: '?trace=1&script=nowhere',
    async check(page) {
      await waitForNotice(page, /no script named "nowhere.script" on this site \(404\)/);
      ensure((await pageState(page)).exitStatus === 2, 'a missing script is not exit status 2');
    },
  },
  {
    name: 'a script with a bad line',
    setup: (page) => replaceFile(page, 'broken.script', { status: 200, contentType: 'text/plain',
                                                          body: 'wait 1\nfly 3 4\n' }),
    query: '?trace=1&script=broken',
    async check(page) {
      await waitForNotice(page, /broken\.script:2: /);
      const state = await pageState(page);
      ensure(state.exitStatus === 2, 'a bad script line is not exit status 2');
      ensure(!state.trace.length, 'a refused script still ran');
    },
  },
  {
    name: 'an unknown start scene',
    query: '?trace=1&script=menus&start=Nowhere',
    async check(page) {
      await waitForNotice(page, /no scene class named "Nowhere"/);
      ensure((await pageState(page)).exitStatus === 2, 'an unknown start scene is not exit status 2');
    },
  },
];

// --- running them -------------------------------------------------------------------------
const served = await serve(site);
const url = served.url;
let chromium, failed = 0;
try {
  chromium = await launchBrowser();
  for (const c of cases) {
    const context = await chromium.browser.createBrowserContext();
    const errors = [], cleanup = [];
    try {
      const page = await context.newPage();
      page.on('pageerror', (e) => errors.push(e.message));
      if (c.before) await page.evaluateOnNewDocument(c.before);
      if (c.setup) await c.setup(page);
      await page.goto(c.url ? await c.url(cleanup) : url + 'index.html' + (c.query || ''), { waitUntil: 'load' });
      await c.check(page);
      if (!c.pageThrows) ensure(!errors.length, 'the page threw: ' + errors.join('; '));
      console.log('web bad input, ' + c.name + ': ok');
    } catch (e) {
      ++failed;
      console.log('web bad input, ' + c.name + ': FAILED\n  ' + e.message + (errors.length ? '\n  page errors: ' +
                  errors.join('; ') : ''));
    } finally {
      await context.close().catch(() => {});
      for (const undo of cleanup) await undo();
    }
  }
} finally {
  if (chromium) await chromium.close();
  await served.close();
}
console.log('web bad input: ' + (cases.length - failed) + ' passed, ' + failed + ' failed');
process.exit(failed ? 1 : 0);
