// The service worker: keeps this build's files so the page opens and runs without network,
// and serves every answer with the headers that isolate the page (shared memory needs them),
// also where the server does not send them. VERSION and ARCHIVOS, below, come from the build:
// another build is another version, whose cache replaces this one's.
"use strict";

var PREFIJO = "morvela-";
var CAJA = PREFIJO + VERSION;

self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(CAJA).then(function (caja) {
    // Past the browser's HTTP cache, which may hold an older build's copies.
    return caja.addAll(ARCHIVOS.map(function (a) {
      return new Request(a, { cache: "reload" });
    }));
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener("activate", function (e) {
  e.waitUntil(caches.keys().then(function (nombres) {
    return Promise.all(nombres.filter(function (n) {
      return n.indexOf(PREFIJO) === 0 && n !== CAJA;
    }).map(function (n) {
      return caches.delete(n);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// A page loaded past the service worker (a hard reload) asks to be taken back.
self.addEventListener("message", function (e) {
  if (e.data === "reclamar") e.waitUntil(self.clients.claim());
});

function aislada(r) {
  if (r.status === 0) return r;  // opaque: it cannot be read, nor served again
  var cabeceras = new Headers(r.headers);
  cabeceras.set("Cross-Origin-Opener-Policy", "same-origin");
  cabeceras.set("Cross-Origin-Embedder-Policy", "require-corp");
  return new Response(r.body, { status: r.status, statusText: r.statusText, headers: cabeceras });
}

// Every address of the page, whatever its query (?programa=, ?reloj=...), is index.html.
function esLaPagina(url) {
  var raiz = new URL("./", self.location).pathname;
  return url.pathname === raiz || url.pathname === raiz + "index.html";
}

self.addEventListener("fetch", function (e) {
  var pedido = e.request;
  var url = new URL(pedido.url);
  if (pedido.method !== "GET" || url.origin !== self.location.origin) return;
  // Chromium's DevTools ask this of files it opens, and fail it for any other mode.
  if (pedido.cache === "only-if-cached" && pedido.mode !== "same-origin") return;
  var pagina = pedido.mode === "navigate" && esLaPagina(url);
  e.respondWith(caches.open(CAJA).then(function (caja) {
    return pagina ? caja.match("index.html") : caja.match(pedido);
  }).then(function (guardada) {
    return guardada || fetch(pedido);
  }).then(aislada));
});
