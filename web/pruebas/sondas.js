// Page-side probes, run before any script of every document the tab loads
// (Page.addScriptToEvaluateOnNewDocument). Reading the module's indexed picture lets a test
// tell a pixel the program redrew from one the palette recoloured.
(() => {
  // Uncaught errors and rejections, as the page's own code raised them.
  window.__errores = [];
  addEventListener("error", (e) => window.__errores.push(e.message));
  addEventListener("unhandledrejection", (e) => window.__errores.push(String(e.reason)));

  // Every key that reaches the page, seen before the page's own handler: a test of keys the
  // page must ignore also shows they did arrive.
  window.__teclas = [];
  addEventListener("keydown", (e) => window.__teclas.push([e.key, e.repeat]), true);

  window.__prueba = {
    foto() {
      const m = window.morvelaModulo;
      const lienzo = document.getElementById("lienzo");
      const rgba = lienzo.getContext("2d").getImageData(0, 0, 640, 480).data;
      const indices = new Uint8Array(m.HEAPU8.buffer, m._morvela_pixeles(), 640 * 480).slice();
      const colores = {};
      const cuentas = {};
      let coherente = true;
      let encendidos = 0;
      let abajo = 0;
      let firma = 2166136261;
      for (let i = 0; i < indices.length; i++) {
        const c = indices[i];
        const color = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
        if (!(c in colores)) colores[c] = color;
        else if (colores[c] !== color) coherente = false;
        if (rgba[4 * i + 3] !== 255) coherente = false;
        cuentas[c] = (cuentas[c] || 0) + 1;
        if (c !== 0) {
          encendidos++;
          if (i >= 200 * 640) abajo++;  // below the longest card
        }
        firma = Math.imul(firma ^ color, 16777619);
      }
      this.ultima = indices;
      this.ultimosColores = colores;
      return { coherente, colores, cuentas, encendidos, abajo, firma,
        pasos: m._morvela_pasos() };
    },
    // Against the previous foto(): how the pixels whose index stayed are shown now.
    comparar() {
      const antes = this.ultima;
      const coloresAntes = this.ultimosColores;
      const ahora = this.foto();
      const quietos = {};
      for (let i = 0; i < antes.length; i++)
        if (antes[i] === this.ultima[i]) quietos[antes[i]] = (quietos[antes[i]] || 0) + 1;
      return { antes: coloresAntes, ahora, quietos };
    },
  };

  // Every oscillator the page makes, as Web Audio itself reports it.
  window.__osciladores = [];
  const crear = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function () {
    const o = crear.call(this);
    const registro = { tipo: null, hz: null, inicio: null, fin: null };
    window.__osciladores.push(registro);
    const empezar = o.start.bind(o);
    const parar = o.stop.bind(o);
    o.start = (...a) => {
      registro.tipo = o.type;
      registro.hz = o.frequency.value;
      registro.inicio = performance.now();
      return empezar(...a);
    };
    o.stop = (...a) => {
      registro.fin = performance.now();
      return parar(...a);
    };
    return o;
  };
})();
