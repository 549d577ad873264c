// Keeps the page working offline once it has loaded: every file of the site is cached at
// install and served from the cache first; a newer copy replaces it when the network has one.
const CACHE = "orvex-v1";
const FILES = ["./", "index.html", "orvex.css", "app.js", "orvex-core.js", "orvex.js", "orvex.wasm",
  "manifest.webmanifest", "orvex.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const cached = await cache.match(request, { ignoreSearch: true });
    const fresh = fetch(request).then((response) => {
      if (response.ok) cache.put(request, response.clone());
      return response;
    }).catch(() => cached);
    return cached ?? fresh;
  }));
});
