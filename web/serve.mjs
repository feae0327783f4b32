// A small static server for the browser build's site (build-web/site/):
// the right types for .wasm and the web app files, no caching by the
// browser (the service worker keeps the offline copy), nothing outside the
// site folder. Used by scripts/play --web and the browser tests.
//   node web/serve.mjs SITE_DIR [--port N] [--host ADDRESS] [--isolated]
// --isolated makes the page cross-origin isolated (COOP and COEP headers),
// which gives it a finer clock (performance.now() to 5 us rather than
// 100 us): the benchmark times frame parts well under a millisecond.
// Prints "serving SITE_DIR at http://ADDRESS:PORT/" once it listens
// (--port 0 picks a free port).
import { createServer } from 'node:http';
import { createReadStream, promises as fsp } from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
  '.script': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.ogg': 'audio/ogg',
};

function usage(message) {
  if (message) console.error('serve: ' + message);
  console.error('usage: node web/serve.mjs SITE_DIR [--port N] [--host ADDRESS] [--isolated]');
  process.exit(2);
}

const args = process.argv.slice(2);
let root = null, port = 8080, host = '127.0.0.1', isolated = false;
for (let i = 0; i < args.length; ++i) {
  const a = args[i];
  if (a === '--port') {
    const v = args[++i];
    if (!/^\d{1,5}$/.test(v || '') || +v > 65535) usage('--port takes a number from 0 to 65535');
    port = +v;
  } else if (a === '--host') {
    host = args[++i];
    if (!host) usage('--host takes an address');
  } else if (a === '--isolated') {
    isolated = true;
  } else if (!root && !a.startsWith('-')) {
    root = a;
  } else {
    usage('unknown argument "' + a + '"');
  }
}
if (!root) usage();
root = path.resolve(root);
try {
  if (!(await fsp.stat(root)).isDirectory()) usage(root + ' is not a folder');
} catch (e) {
  usage('no site at ' + root + ' (build it with scripts/web-build)');
}

async function answer(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' });
    return response.end();
  }
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://site').pathname);
  } catch (e) {
    response.writeHead(400);
    return response.end('bad address\n');
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  // Only files inside the site, none of its dot-files.
  if ((file !== root && !file.startsWith(root + path.sep)) || name.includes('\0') || /\/\./.test(name)) {
    response.writeHead(404);
    return response.end('not found\n');
  }
  let stat;
  try {
    stat = await fsp.stat(file);
  } catch (e) {
    stat = null;
  }
  if (!stat || !stat.isFile()) {
    response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
    return response.end('not found\n');
  }
  response.writeHead(200, {
    'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': stat.size,
    'Cache-Control': 'no-cache',
    'X-Content-Type-Options': 'nosniff',
    ...(isolated ? { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } : {}),
  });
  if (request.method === 'HEAD') return response.end();
  createReadStream(file).on('error', () => response.destroy()).pipe(response);
}

const server = createServer((request, response) => {
  answer(request, response).catch(() => {
    if (!response.headersSent) response.writeHead(500);
    response.end();
  });
});
server.on('error', (e) => {
  console.error('serve: cannot listen on ' + host + ':' + port + ': ' + e.message);
  process.exit(1);
});
server.listen(port, host, () => {
  const a = server.address();
  const shown = a.family === 'IPv6' ? '[' + a.address + ']' : a.address;
  console.log('serving ' + root + ' at http://' + shown + ':' + a.port + '/');
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
