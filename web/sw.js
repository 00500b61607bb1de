// Offline cache of the installed game. Every file of the build is stored at install. The
// page asks for the build's files under addresses that carry the build's hash (?v=...), so
// a copy stored under such an address is that build's file and is served from here without
// asking the network; a new build's page asks for new addresses. Everything else (the page
// itself first) goes to the network first, so a new build shows at once, and falls back to
// the stored copy when there is no network. The cache name carries the build's hash too, so
// the old copy is dropped when a new build activates.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'giantfall-' + VERSION;
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(Promise.all([
    // The page's own request goes out while the worker starts, not after.
    self.registration.navigationPreload ? self.registration.navigationPreload.enable() : null,
    caches.keys().then((keys) => Promise.all(keys.filter((k) => k.startsWith('giantfall-') && k !== CACHE).map((k) => caches.delete(k)))),
  ]).then(() => self.clients.claim()));
});

function fromNetwork(event) {
  const req = event.request;
  return Promise.resolve(event.preloadResponse).then((pre) => pre || fetch(req)).then((res) => {
    if (res.ok) {
      const copy = res.clone();
      caches.open(CACHE).then((c) => c.put(req, copy));
    }
    return res;
  });
}

self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin) return;
  if (url.searchParams.get('v') === VERSION) {
    // Only this build's own copy will do: a file of another build would not fit the rest.
    event.respondWith(caches.open(CACHE).then((c) => c.match(req).then((hit) => hit || fromNetwork(event))));
    return;
  }
  event.respondWith(fromNetwork(event).catch(() => caches.match(req, { ignoreSearch: true }).then((hit) => hit || Response.error())));
});
