// Joined in front of the module built for browsers that suspend WebAssembly (JSPI): the
// program's two waits are suspending imports, and a run is a call that returns a promise.
Module.instantiateWasm = function (importaciones, recibir) {
  ["ceder_js", "dormir_js"].forEach(function (nombre) {
    importaciones.env[nombre] = new WebAssembly.Suspending(importaciones.env[nombre]);
  });
  fetch(wasmBinaryFile, { credentials: "same-origin" })
    .then(function (respuesta) {
      if (!respuesta.ok) throw new Error(wasmBinaryFile + ": " + respuesta.status);
      return respuesta.arrayBuffer();
    })
    .then(function (binario) {
      return WebAssembly.instantiate(binario, importaciones);
    })
    .then(function (r) {
      var exportes = Object.assign({}, r.instance.exports);
      exportes.morvela_ejecutar = WebAssembly.promising(r.instance.exports.morvela_ejecutar);
      recibir({ exports: exportes }, r.module);
    }, abort);
  return {};
};

// The name goes on the C stack for the whole run: what the suspended program keeps on it lies
// below, and whatever the page calls meanwhile goes below that and returns.
Module.morvelaEjecutar = function (programa, reloj, ritmo) {
  var pila = stackSave();
  var nombre = stackAlloc(64);
  stringToUTF8(programa, nombre, 64);
  return Module._morvela_ejecutar(nombre, reloj, ritmo).finally(function () {
    stackRestore(pila);
  });
};
