// Keeps the site for offline play: every file is cached when the worker is
// installed, and later answered from the network when there is one (so an
// update is seen at once) and from the cache when there is none.
const CACHE = 'tavolin-site-2';
const SITE = ['./', 'index.html', 'tavolin-page.js', 'tavolin.js', 'tavolin.wasm', 'tavolin.data',
              'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
// The SIMD build, where the site has one (the page falls back to the plain
// build without it, so its absence must not stop the rest being kept).
const SIMD_BUILD = ['tavolin-simd.js', 'tavolin-simd.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(SITE).then(() => cache.addAll(SIMD_BUILD).catch(() => {})))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true }).then((hit) => hit || Response.error())));
});
