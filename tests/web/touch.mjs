// What the end-to-end test and the benchmark share: the site's server
// (web/serve.mjs) on the loopback address, Debian's Chromium started
// headless with nothing fetched from outside, and the geometry of touches.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// --- the site ---------------------------------------------------------------------

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

/// Serves the folder `site` with web/serve.mjs on 127.0.0.1 at a port the
/// system picks, with serve.mjs's switches `extraArgs`; resolves to
/// { url, close() }.
export function serveSite(site, extraArgs = []) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [path.join(repo, 'web', 'serve.mjs'), site, '--port', '0', ...extraArgs],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /at (http:\/\/\S+)/.exec(text);
      if (m) resolve({ url: m[1], close: () => new Promise((done) => { server.once('exit', done); server.kill(); }) });
    });
    server.once('exit', (code) => reject(new Error(`the site server stopped (${code})`)));
  });
}

// --- the browser ------------------------------------------------------------------

/// $TAVOLIN_CHROMIUM, else Debian's Chromium.
export function chromiumPath() {
  for (const candidate of [process.env.TAVOLIN_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (candidate && fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set TAVOLIN_CHROMIUM');
}

/// Headless Chromium on a fresh profile in `profileDir`; it reaches nothing
/// but the pages it is sent to. Extra switches in `extraArgs`.
export async function launchBrowser(puppeteer, profileDir, extraArgs = []) {
  fs.rmSync(profileDir, { recursive: true, force: true });
  fs.mkdirSync(profileDir, { recursive: true });
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-default-apps',
                '--disable-extensions', ...extraArgs];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, userDataDir: profileDir, args,
                            protocolTimeout: 120000 });
}

// --- touches ----------------------------------------------------------------------

/// Design-grid points (768 x 1024, origin bottom-left) to the page's client
/// pixels over the canvas `rect` showing a frame of `frame` pixels.
export function gridToClient(rect, frame, gx, gy) {
  const px = gx * frame.width / 768, py = (1024 - gy) * frame.height / 1024;
  return [rect.left + px * rect.width / frame.width, rect.top + py * rect.height / frame.height];
}

/// The points a finger passes along the polyline `points`, about `step`
/// points apart, every corner included. Coordinates are kept on a quarter-
/// point grid, which binary floats hold exactly: the browser and the
/// runner's script then see the very same numbers.
export function strokePoints(points, step) {
  const q = (v) => Math.round(v * 4) / 4;
  const out = [[q(points[0][0]), q(points[0][1])]];
  for (let i = 1; i < points.length; ++i) {
    const [x0, y0] = points[i - 1], [x1, y1] = points[i];
    const n = Math.max(1, Math.ceil(Math.hypot(x1 - x0, y1 - y0) / step));
    for (let k = 1; k <= n; ++k) out.push([q(x0 + (x1 - x0) * k / n), q(y0 + (y1 - y0) * k / n)]);
  }
  return out;
}
