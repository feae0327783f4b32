// Plays every scenario of tests/scenarios in headless Chromium through the
// page (index.html?trace=1&script=NAME) and checks each trace against the
// same NAME.expect as the native runner, with the native check
// (trace_check, built with the native tests).
//
//   node tests/web/scenarios.mjs --site build-web/site --trace-check build/tests/trace_check
//        [--scenarios tests/scenarios] [--out build-web/scenarios] [--jobs N] [--only NAME,...]
//
// puppeteer-core comes from the cache scripts/web-npm fills (NODE_PATH).
// Chromium: see browser.mjs.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser, repo, serve } from './browser.mjs';

// --- options -------------------------------------------------------------------------
const options = { site: null, traceCheck: null, scenarios: path.join(repo, 'tests', 'scenarios'),
                  out: null, jobs: Math.max(1, Math.min(4, os.availableParallelism ? os.availableParallelism() : 2)),
                  only: null };
{
  const argv = process.argv.slice(2);
  const take = (i) => { if (i >= argv.length) fail('missing value after ' + argv[i - 1]); return argv[i]; };
  for (let i = 0; i < argv.length; ++i) {
    switch (argv[i]) {
      case '--site': options.site = path.resolve(take(++i)); break;
      case '--trace-check': options.traceCheck = path.resolve(take(++i)); break;
      case '--scenarios': options.scenarios = path.resolve(take(++i)); break;
      case '--out': options.out = path.resolve(take(++i)); break;
      case '--jobs': options.jobs = Math.max(1, parseInt(take(++i), 10) || 1); break;
      case '--only': options.only = take(++i).split(','); break;
      default: fail('unknown argument "' + argv[i] + '"');
    }
  }
  if (!options.site || !options.traceCheck) fail('--site and --trace-check are needed');
  if (!options.out) options.out = path.join(path.dirname(options.site), 'scenarios');
}

function fail(message) {
  console.error('web scenarios: ' + message);
  process.exit(2);
}

/// Seconds a scenario may take in the page before it counts as hung.
const SCENARIO_TIMEOUT_S = 240;

// The runner options a scenario may ask for, as the page's query parameters.
const OPTION_PARAMS = {
  '--start-scene': 'start', '--seed': 'seed', '--banner': 'banner', '--tracking-id': 'tracking',
  '--frame-size': 'frame',
};

function queryFor(name, args) {
  const query = new URLSearchParams({ trace: '1', script: name });
  for (let i = 0; i < args.length; ++i) {
    const param = OPTION_PARAMS[args[i]];
    if (!param || i + 1 >= args.length) throw new Error('the page has no counterpart of the runner option ' + args[i]);
    query.set(param, args[++i]);
  }
  return query;
}

// --- one scenario ------------------------------------------------------------------------
async function playScenario(browser, baseUrl, name) {
  const expect = path.join(options.scenarios, name + '.expect');
  const argsRun = spawnSync(options.traceCheck, ['args', expect], { encoding: 'utf8' });
  if (argsRun.status !== 0) return { name, ok: false, message: argsRun.stderr.trim() };
  const args = argsRun.stdout.split('\n').filter((a) => a.length);
  let query;
  try { query = queryFor(name, args); } catch (e) { return { name, ok: false, message: e.message }; }

  const work = path.join(options.out, name);
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });
  // A context of its own: fresh storage, as the native check gives each
  // scenario a fresh data folder.
  const context = await browser.createBrowserContext();
  const problems = [];
  const started = Date.now();
  try {
    const page = await context.newPage();
    // An error in the page ends the scenario at once instead of at the timeout.
    let pageFailed;
    const failure = new Promise((_, reject) => { pageFailed = reject; });
    page.on('pageerror', (e) => { problems.push('page error: ' + e.message); pageFailed(new Error('the page failed')); });
    page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    await page.goto(baseUrl + 'index.html?' + query.toString(), { waitUntil: 'load' });
    await Promise.race([failure, page.waitForFunction(() => window.tavolin && window.tavolin.done,
                                                      { timeout: SCENARIO_TIMEOUT_S * 1000, polling: 200 })]);
    const result = await page.evaluate(() => ({ trace: window.tavolin.trace, status: window.tavolin.exitStatus,
                                                notices: window.tavolin.notices }));
    const traceFile = path.join(work, 'trace.txt');
    writeFileSync(traceFile, result.trace.map((l) => l + '\n').join(''));
    const check = spawnSync(options.traceCheck, ['check', expect, traceFile, String(result.status)],
                            { encoding: 'utf8' });
    const seconds = (Date.now() - started) / 1000;
    if (check.status !== 0) {
      return { name, ok: false, seconds,
               message: [check.stderr.trim(), ...result.notices.map((n) => 'page notice: ' + n), ...problems]
                 .join('\n') };
    }
    return { name, ok: true, seconds };
  } catch (e) {
    return { name, ok: false, message: [e.message, ...problems].join('\n') };
  } finally {
    await context.close().catch(() => {});
  }
}

// --- all of them ---------------------------------------------------------------------------
async function main() {
  let names = readdirSync(options.scenarios).filter((f) => f.endsWith('.script')).map((f) => f.slice(0, -7))
    .filter((n) => existsSync(path.join(options.scenarios, n + '.expect'))).sort();
  if (options.only) names = names.filter((n) => options.only.includes(n));
  if (!names.length) fail('no scenarios to play in ' + options.scenarios);
  for (const n of names) {
    if (!existsSync(path.join(options.site, 'scripts', n + '.script')))
      fail('the site has no scripts/' + n + '.script: rebuild it (scripts/web-build)');
  }

  const site = await serve(options.site);
  const url = site.url;
  let chromium;
  const results = [];
  try {
    chromium = await launchBrowser();
    const browser = chromium.browser;
    const queue = [...names];
    const worker = async () => {
      for (let name; (name = queue.shift());) {
        const r = await playScenario(browser, url, name);
        results.push(r);
        if (r.ok) console.log('web scenario ' + name + ': ok (' + r.seconds.toFixed(1) + ' s)');
        else console.log('web scenario ' + name + ': FAILED\n  ' + r.message.replace(/\n/g, '\n  '));
      }
    };
    await Promise.all(Array.from({ length: Math.min(options.jobs, names.length) }, worker));
  } finally {
    if (chromium) await chromium.close();
    await site.close();
  }
  const failed = results.filter((r) => !r.ok).length;
  console.log('web scenarios: ' + (results.length - failed) + ' passed, ' + failed + ' failed');
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error('web scenarios: ' + (e.stack || e.message)); process.exit(1); });
