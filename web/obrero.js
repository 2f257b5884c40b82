// The Worker the programs run on, the module's second instance (the page holds the first).
// A run is one call that returns at the program's end; meanwhile the program's waits are real
// waits. Where the page is cross-origin isolated it shares two blocks with the Worker: the
// page's events (a ring the page writes and wakes the Worker on) and the board (the counts and
// the last frame, which the page reads at its own frames). Elsewhere frames and counts come
// to the page by message, and the page's events reach the Worker only between runs.
"use strict";

importScripts("morvela.js");

// The page's events: the ring's counts in [0] (written) and [1] (taken), then the ring, two
// words an event (kind, value). The board: the counts (passes, pace, clock, DAC writes,
// passes a second measured; at [7] the passes of the frame), the frame's number (odd while it
// is written), the frame (indices, palette shown, DAC), and when each event was taken. Kinds as comun/web/puente.h numbers them.
var ANILLO = 256, BASE = 8;
var VISTO = 6;
var control = null;
var tablero = null;
var leidas = 0;
var cola = [];
var modulo = null;

// A sleep of its own where nothing is shared: a wait on memory nobody else has. A browser
// that makes no shared memory at all only spins.
var reposo = (function () {
  try {
    return new Int32Array(new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true }).buffer);
  } catch (err) {
    return null;
  }
})();

function ahora() {
  return performance.timeOrigin + performance.now();
}

var cifrasSueltas = { pasos: 0, ritmo: 0, reloj: -1, dac: 0, medido: 0, ms: 0 };

// What the module calls (comun/web/puente.cpp, Module.canal).
var canal = {
  hay: function () {
    return control ? Atomics.load(control, 0) !== leidas : cola.length > 0;
  },
  tomar: function () {
    if (!control) return cola.shift() || { tipo: 0, valor: 0 };
    var i = BASE + 2 * (leidas & (ANILLO - 1));
    var e = { tipo: control[i], valor: control[i + 1] };
    // When it reached the program, by its place in the ring: for the benchmark's latencies.
    tablero.tomados[leidas & (ANILLO - 1)] = ahora();
    leidas = (leidas + 1) | 0;
    Atomics.store(control, 1, leidas);
    return e;
  },
  esperar: function (ms) {
    if (control) {
      Atomics.wait(control, 0, leidas, ms);
    } else if (reposo) {
      Atomics.wait(reposo, 0, 0, ms);
    } else {
      var fin = performance.now() + ms;
      while (performance.now() < fin) { /* nothing to wait on */ }
    }
  },
  // A frame: written between two bumps of the board's count, so that the page, which reads
  // it when the count is even and the same after, never takes half of one.
  publicar: function (indices, lut, dac, pasos) {
    if (!tablero) {
      postMessage({ tipo: "cuadro", indices: indices.slice(), lut: lut.slice(), dac: dac.slice(),
        pasos: pasos });
      return;
    }
    Atomics.add(tablero.numero, 0, 1);
    tablero.indices.set(indices);
    tablero.lut.set(lut);
    tablero.dac.set(dac);
    tablero.cifras[7] = pasos;
    Atomics.add(tablero.numero, 0, 1);
  },
  cifras: function (pasos, ritmo, reloj, dac, medido) {
    if (tablero) {
      var c = tablero.cifras;
      c[0] = pasos;
      c[1] = ritmo;
      c[2] = reloj;
      c[3] = dac;
      c[4] = medido;
      return;
    }
    var s = cifrasSueltas;
    s.pasos = pasos;
    s.ritmo = ritmo;
    s.reloj = reloj;
    s.dac = dac;
    s.medido = medido;
    var t = performance.now();
    if (t - s.ms >= 16) {
      s.ms = t;
      postMessage({ tipo: "cifras", cifras: [pasos, ritmo, reloj, dac, medido] });
    }
  },
  // The first frame of a catch-up is up: the program waits until the page has shown it, which
  // by message it never hears of in time, so there it goes on at once.
  alcanzado: function () {
    if (!control) {
      canal.cifras(cifrasSueltas.pasos, cifrasSueltas.ritmo, cifrasSueltas.reloj,
        cifrasSueltas.dac, cifrasSueltas.medido);
      cola.push({ tipo: VISTO, valor: 0 });
    }
    postMessage({ tipo: "alcanzado" });
  },
  avisar: function (mensaje) {
    postMessage(mensaje);
  },
};

function ejecutar(d) {
  // What the page handed over before this run is not the run's.
  if (control) leidas = d.desde;
  else cola = [];
  var nombre = modulo._malloc(64);
  modulo.stringToUTF8(d.programa, nombre, 64);
  // A run repeated by message: the keys it was given, pairs (passes, key).
  var dadas = d.guion || [];
  var guion = modulo._malloc(16 * dadas.length + 8);
  dadas.forEach(function (g, i) {
    modulo.HEAPF64[(guion >> 3) + 2 * i] = g[0];
    modulo.HEAPF64[(guion >> 3) + 2 * i + 1] = g[1];
  });
  var r;
  try {
    r = modulo._morvela_ejecutar(nombre, d.reloj, d.ritmo, d.adelanto, guion, dadas.length);
  } catch (err) {
    postMessage({ tipo: "error", texto: String(err) });
    return;
  } finally {
    modulo._free(nombre);
    modulo._free(guion);
  }
  postMessage({ tipo: "fin", estado: r });
}

var pendientes = [];
onmessage = function (e) {
  var d = e.data;
  if (d.tipo === "iniciar") {
    if (d.control) {
      control = new Int32Array(d.control);
      var t = d.tablero;
      tablero = {
        cifras: new Float64Array(t, 0, 8),
        numero: new Int32Array(t, 64, 1),
        indices: new Uint8Array(t, 128, 640 * 480),
        lut: new Uint8Array(t, 128 + 640 * 480, 64),
        dac: new Uint8Array(t, 128 + 640 * 480 + 64, 48),
        tomados: new Float64Array(t, 128 + 640 * 480 + 64 + 48, ANILLO),
      };
    }
    return;
  }
  if (d.tipo === "evento") {
    cola.push({ tipo: d.evento, valor: d.valor });
    return;
  }
  if (d.tipo === "ejecutar") {
    if (modulo) ejecutar(d);
    else pendientes.push(d);
  }
};

crearMorvela({ canal: canal }).then(function (m) {
  modulo = m;
  postMessage({ tipo: "listo" });
  pendientes.splice(0).forEach(ejecutar);
}, function (err) {
  postMessage({ tipo: "error", texto: "No se pudo cargar el módulo WebAssembly: " + err });
});
