// Installs the service worker that keeps the edition for use without network and isolates the
// page where the server does not. A page it did not serve is not isolated: it is loaded once
// more as soon as the worker takes it, and only once, so a browser that will not isolate it
// anyway keeps the page it has. Where there are no service workers (file://), nothing changes.
(function () {
  "use strict";
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  var sw = navigator.serviceWorker;
  var CLAVE = "morvela-recargada";
  function recargar() {
    try {
      if (sessionStorage.getItem(CLAVE) !== null) return;
      sessionStorage.setItem(CLAVE, "1");
    } catch (e) {
      return;  // without storage, no reload that could repeat
    }
    // Not reload(): going back over a run's address, Chromium would then bring the first,
    // unisolated load back from its back-forward cache.
    location.replace(location.href);
  }
  // Another build takes over: a page that has not started a program is loaded again from it,
  // rather than mix its files with the last build's; one running keeps what it has.
  var antes = sw.controller;
  sw.addEventListener("controllerchange", function () {
    if (!window.crossOriginIsolated) recargar();
    else if (antes && document.body && /^(cargando|lista)$/.test(document.body.dataset.estado)) {
      location.replace(location.href);
    }
  });
  if (window.crossOriginIsolated) {
    try {
      sessionStorage.removeItem(CLAVE);
    } catch (e) {}
  }
  sw.register("servicio.js").then(function () {
    return sw.ready;
  }).then(function (registro) {
    // After a hard reload, which goes past it, the worker takes the page back.
    if (!sw.controller && !window.crossOriginIsolated) registro.active.postMessage("reclamar");
  }).catch(function () {});  // without it the page still runs, with the network
})();
