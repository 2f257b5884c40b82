// Browser tests of the web edition: the real page and module in headless Chromium.
// Run through web/pruebas.sh, which builds web/dist first.
import { servir, abrirNavegador, afirmar, ejecutarPruebas } from "./navegador.mjs";

// A clock whose morvela41 run has no pause in its first 100 million passes, so a key ends it.
const RELOJ = 2001;
const PROGRAMAS = ["morvela0", "morvela1", "morvela2", "morvela3", "morvela4", "morvela41",
  "morvela5"];

// Page-side probes. Reading the module's indexed picture lets a test tell a pixel the program
// redrew from one the palette recoloured.
function sondas() {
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
        sondeos: m._morvela_sondeos() };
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
}

const NEGRO = 0x000000;
const BLANCO = 0xffffff;

async function esperar(pagina, funcion, mensaje, ms = 5000) {
  const fin = Date.now() + ms;
  for (;;) {
    const r = await funcion();
    if (r) return r;
    if (Date.now() > fin) throw new Error(mensaje);
    await pagina.waitForTimeout(25);
  }
}

const foto = (p) => p.evaluate(() => window.__prueba.foto());
const estado = (p) => p.evaluate(() => document.body.dataset.estado);
const sondeos = (p) => p.evaluate(() => window.morvelaModulo._morvela_sondeos());

async function paginaNueva(navegador, url) {
  const pagina = await navegador.newPage({ viewport: { width: 1280, height: 800 } });
  const errores = [];
  pagina.on("pageerror", (e) => errores.push(e.message));
  await pagina.addInitScript(sondas);
  await pagina.goto(url);
  await pagina.waitForSelector("body[data-estado=lista]", { timeout: 15000 });
  pagina.errores = errores;
  return pagina;
}

// Starts a program and waits for its title card: text in white on black over a clean screen,
// the standard palette, and no simulation until a key.
async function portada(pagina, programa) {
  await pagina.click(`button[data-programa=${programa}]`);
  afirmar(await estado(pagina) === "ejecutando", "la página no pasó a ejecutar el programa");
  afirmar(await pagina.isVisible("#lienzo"), "el lienzo no se ve");
  afirmar(await pagina.isHidden("#lista"), "la lista sigue a la vista durante el programa");
  const f = await esperar(pagina, async () => {
    const f = await foto(pagina);
    return (f.cuentas[15] || 0) > 400 ? f : null;
  }, "no aparece el texto de la portada");
  afirmar(f.coherente, "el lienzo no muestra la imagen indexada de forma coherente");
  afirmar(f.colores[0] === NEGRO && f.colores[15] === BLANCO,
    `paleta de la portada no estándar: ${JSON.stringify(f.colores)}`);
  afirmar(f.abajo === 0, `la portada no empieza en una pantalla limpia (${f.abajo} píxeles abajo)`);
  await pagina.waitForTimeout(250);
  const g = await foto(pagina);
  afirmar(g.sondeos === 0 && g.firma === f.firma, "la simulación avanzó sin que se oprimiera una tecla");
  return f;
}

// Waits for the program to end and the list to come back.
async function fin(pagina, programa, ms = 3000) {
  await esperar(pagina, async () => (await estado(pagina)) === "lista",
    "el programa no terminó con la tecla", ms);
  afirmar(await pagina.isVisible("#lista"), "la lista no volvió");
  afirmar(await pagina.isHidden("#escena"), "el lienzo sigue a la vista");
  const foco = await pagina.evaluate(() => document.activeElement?.dataset?.programa);
  afirmar(foco === programa, `el foco no volvió al botón del programa (${foco})`);
}

const pruebas = [];
const prueba = (nombre, funcion) => pruebas.push({ nombre, funcion });

let navegador;
let servidor;

prueba("la página, en español, ofrece los siete programas con una línea cada uno", async () => {
  const p = await paginaNueva(navegador, servidor.url);
  const lang = await p.evaluate(() => document.documentElement.lang);
  afirmar(lang === "es", `lang=${lang}`);
  const botones = await p.$$eval("button[data-programa]",
    (bs) => bs.map((b) => ({ programa: b.dataset.programa, texto: b.textContent.trim() })));
  afirmar(JSON.stringify(botones.map((b) => b.programa)) === JSON.stringify(PROGRAMAS),
    `programas: ${botones.map((b) => b.programa)}`);
  for (const b of botones) {
    afirmar(b.texto.startsWith(b.programa), `el botón de ${b.programa} no lleva su nombre`);
    afirmar(b.texto.length > b.programa.length + 30, `${b.programa} no dice qué muestra`);
  }
  afirmar(p.errores.length === 0, `errores en la página: ${p.errores}`);
  await p.close();
});

// One page runs them all in turn, so each start also checks that the one before left nothing
// behind (screen, palette, keys). morvela3 runs again last, after morvela5's palettes.
const recorrido = [
  { programa: "morvela0", tecla: "Enter", fin: "Escape" },
  { programa: "morvela1", tecla: "a", fin: "Space" },
  { programa: "morvela2", tecla: "Space", fin: "x" },
  { programa: "morvela3", tecla: "ArrowDown", fin: "Enter", crece: true },
  // Restarts after about four million passes, then waits five seconds before the key counts.
  { programa: "morvela4", tecla: "Enter", fin: "q", espera: 9000 },
  { programa: "morvela41", tecla: "F2", fin: "Enter", crece: true },
  { programa: "morvela5", tecla: "Enter", fin: "Enter", crece: true },
  { programa: "morvela3", tecla: "z", fin: "Enter", crece: true },
];

let pagina;
for (const caso of recorrido) {
  prueba(`${caso.programa}: portada, tecla, la imagen cambia, tecla y vuelve la lista`, async () => {
    if (!pagina) pagina = await paginaNueva(navegador, `${servidor.url}?reloj=${RELOJ}`);
    try {
      await recorrer(caso);
    } catch (e) {
      await pagina.close();  // a program may still be running: the next case starts afresh
      pagina = null;
      throw e;
    }
  });
}

async function recorrer(caso) {
  await portada(pagina, caso.programa);
  await pagina.keyboard.press(caso.tecla);
  const a = await esperar(pagina, async () => {
    const f = await foto(pagina);
    return f.sondeos > 0 ? f : null;
  }, "la simulación no arrancó tras la tecla");
  const b = await esperar(pagina, async () => {
    const f = await foto(pagina);
    return f.firma !== a.firma && (!caso.crece || f.encendidos > a.encendidos + 20) ? f : null;
  }, caso.crece ? "el dibujo no crece" : "la imagen del lienzo no cambia", 3000);
  afirmar(a.coherente && b.coherente, "el lienzo no muestra la imagen indexada de forma coherente");
  await pagina.keyboard.press(caso.fin);
  await fin(pagina, caso.programa, caso.espera);
  afirmar(pagina.errores.length === 0, `errores en la página: ${pagina.errores}`);
}

prueba("morvela5: un cambio de paleta recolorea toda la imagen sin redibujarla", async () => {
  const p = await paginaNueva(navegador, `${servidor.url}?reloj=${RELOJ}&ritmo=max`);
  await portada(p, "morvela5");
  await p.keyboard.press("Enter");
  await esperar(p, async () => (await foto(p)).encendidos > 300, "el tronco no crece");
  const base = await foto(p);
  // Palette changes come often; wait for the background itself to take another colour.
  const c = await esperar(p, async () => {
    const c = await p.evaluate(() => window.__prueba.comparar());
    return c.ahora.colores[0] !== c.antes[0] ? c : null;
  }, "no llegó ningún cambio de paleta", 5000);
  afirmar(base.coherente && c.ahora.coherente, "un índice de color se ve de dos colores a la vez");
  for (const indice of Object.keys(c.quietos)) {
    if (c.quietos[indice] < 50) continue;
    afirmar(c.ahora.colores[indice] !== c.antes[indice],
      `el color ${indice} no cambió (${c.quietos[indice]} píxeles sin redibujar)`);
  }
  const quietosEncendidos = Object.entries(c.quietos)
    .filter(([i]) => i !== "0").reduce((s, [, n]) => s + n, 0);
  afirmar(quietosEncendidos > 200,
    `muy pocos píxeles del tronco quedaron quietos (${quietosEncendidos})`);
  await p.keyboard.press("Enter");
  await fin(p, "morvela5", 8000);
  await p.close();
});

prueba("morvela4: el pitido es una onda cuadrada de 1350 Hz de unos 100 ms, y la espera detiene la simulación", async () => {
  const p = await paginaNueva(navegador, `${servidor.url}?reloj=${RELOJ}&ritmo=max`);
  await portada(p, "morvela4");
  await p.keyboard.press("Enter");
  const o = await esperar(p, () => p.evaluate(() => {
    const o = window.__osciladores[0];
    return o && o.fin !== null ? o : null;
  }), "no sonó ningún pitido", 5000);
  afirmar(o.tipo === "square", `tipo de onda ${o.tipo}`);
  afirmar(o.hz === 1350, `frecuencia ${o.hz} Hz`);
  const ms = o.fin - o.inicio;
  afirmar(ms >= 90 && ms < 400, `el pitido duró ${ms} ms`);
  const s1 = await sondeos(p);
  await p.waitForTimeout(1000);
  afirmar((await sondeos(p)) === s1, "la simulación siguió durante la espera de cinco segundos");
  // After the wait the trunk starts again from its seed, on a cleared screen.
  await esperar(p, async () => (await sondeos(p)) > s1, "la simulación no siguió tras la espera",
    7000);
  await p.keyboard.press("Enter");
  await fin(p, "morvela4", 8000);
  await p.close();
});

prueba("las teclas modificadoras solas y la repetición automática no cuentan como tecla", async () => {
  const p = await paginaNueva(navegador, `${servidor.url}?reloj=${RELOJ}`);
  await portada(p, "morvela3");
  for (const m of ["Shift", "Control", "Alt", "CapsLock"]) await p.keyboard.press(m);
  await p.waitForTimeout(200);
  afirmar((await sondeos(p)) === 0, "una tecla modificadora sola quitó la portada");
  await p.keyboard.down("a");
  await esperar(p, async () => (await sondeos(p)) > 0, "la tecla no quitó la portada");
  await p.keyboard.down("a");  // held: the browser reports it as a repeat
  await p.keyboard.down("a");
  await p.waitForTimeout(300);
  afirmar((await estado(p)) === "ejecutando", "la repetición automática terminó el programa");
  await p.keyboard.up("a");
  await p.keyboard.press("Shift");
  await p.waitForTimeout(200);
  afirmar((await estado(p)) === "ejecutando", "Shift sola terminó el programa");
  await p.keyboard.press("b");
  await fin(p, "morvela3");
  await p.close();
});

const estadoPrograma = (p) => p.evaluate(() => document.getElementById("estado-programa").textContent);
const pulsado = (p) => p.evaluate(() =>
  [...document.querySelectorAll("#ritmos button[aria-pressed=true]")].map((b) => b.textContent));

// Passes per second over about ms, measured in the page.
const medirRitmo = (p, ms) => p.evaluate(async (ms) => {
  const m = window.morvelaModulo;
  const n0 = m._morvela_sondeos();
  const t0 = performance.now();
  await new Promise((r) => setTimeout(r, ms));
  return (m._morvela_sondeos() - n0) / ((performance.now() - t0) / 1000);
}, ms);

prueba("el ritmo: ?ritmo= en la dirección, los botones junto al lienzo, la rueda y la línea de estado", async () => {
  const p = await paginaNueva(navegador, `${servidor.url}?reloj=${RELOJ}&ritmo=max`);
  afirmar(JSON.stringify(await pulsado(p)) === JSON.stringify(["máximo"]),
    `botón pulsado con ?ritmo=max: ${await pulsado(p)}`);
  await portada(p, "morvela3");
  afirmar(await estadoPrograma(p) === "morvela3 — máximo — pausa: oprime una tecla",
    `estado en la portada: «${await estadoPrograma(p)}»`);
  await p.keyboard.press("Enter");
  await esperar(p, async () => (await estadoPrograma(p)) === "morvela3 — máximo",
    "el estado no dejó la pausa tras la tecla");
  const libre = await medirRitmo(p, 1000);
  afirmar(libre > 3e6, `a toda velocidad solo ${Math.round(libre)} pasos/s`);
  for (const [boton, r, texto] of [["de 1999", 150000, "150 000 pasos/s"],
    ["×10", 1500000, "1 500 000 pasos/s"]]) {
    await p.click(`#ritmos button[data-ritmo="${r}"]`);
    afirmar(JSON.stringify(await pulsado(p)) === JSON.stringify([boton]),
      `tras el botón «${boton}» está pulsado ${await pulsado(p)}`);
    await esperar(p, async () => (await estadoPrograma(p)) === `morvela3 — ${texto}`,
      `el estado no dice ${texto}`);
    const medido = await medirRitmo(p, 2000);
    afirmar(Math.abs(medido - r) <= 0.15 * r, `ritmo ${boton}: medido ${Math.round(medido)} pasos/s`);
    afirmar(await p.evaluate(() => document.activeElement.id) === "lienzo",
      "el foco no volvió al lienzo tras el botón");
  }
  const caja = await p.evaluate(() => {
    const r = document.getElementById("lienzo").getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await p.mouse.move(caja.x, caja.y);
  await p.mouse.wheel(0, 120);
  await esperar(p, async () => (await estadoPrograma(p)) === "morvela3 — 750 000 pasos/s",
    "la rueda hacia abajo no redujo el ritmo a la mitad");
  await p.mouse.wheel(0, -120);
  await p.mouse.wheel(0, -120);
  await esperar(p, async () => (await estadoPrograma(p)) === "morvela3 — 3 000 000 pasos/s",
    "la rueda hacia arriba no dobló el ritmo");
  afirmar((await pulsado(p)).length === 0, "un botón sigue pulsado con un ritmo que no es el suyo");
  await p.keyboard.press("q");
  await fin(p, "morvela3");
  await p.close();

  // A pace out of range is named and the 1999 one used.
  const q = await paginaNueva(navegador, `${servidor.url}?reloj=${RELOJ}&ritmo=999`);
  const aviso = await q.evaluate(() => document.getElementById("aviso").textContent);
  afirmar(aviso.includes("ritmo=999") && aviso.includes("de 1000 a 1000000000"),
    `aviso de un ?ritmo= no válido: «${aviso}»`);
  await portada(q, "morvela0");
  afirmar((await estadoPrograma(q)).startsWith("morvela0 — 150 000 pasos/s"),
    `estado con un ?ritmo= no válido: «${await estadoPrograma(q)}»`);
  await q.keyboard.press("a");
  await q.keyboard.press("b");
  await fin(q, "morvela0");
  await q.close();
});

prueba("morvela5 a toda velocidad: el fondo cambia a lo sumo 3 veces por segundo y la espera muestra la paleta vigente", async () => {
  // This clock reaches the shimmer and its restart after 1 299 122 passes.
  const p = await paginaNueva(navegador, `${servidor.url}?reloj=15356&ritmo=max`);
  await portada(p, "morvela5");
  await p.keyboard.press("Enter");
  await esperar(p, async () => (await estadoPrograma(p)).endsWith("espera de 1 s"),
    "no llegó la espera del reinicio");
  await p.waitForTimeout(450);  // past the flash limit's interval
  const enEspera = await p.evaluate(() => {
    const m = window.morvelaModulo;
    const dac = new Uint8Array(m.HEAPU8.buffer, m._morvela_paleta(), 48).slice();
    const ocho = (v) => (v << 2) | (v >> 4);
    const f = window.__prueba.foto();
    const distintos = Object.entries(f.colores).filter(([i, color]) =>
      color !== ((ocho(dac[3 * i]) << 16) | (ocho(dac[3 * i + 1]) << 8) | ocho(dac[3 * i + 2])));
    return { distintos, estado: document.getElementById("estado-programa").textContent };
  });
  afirmar(enEspera.estado.endsWith("espera de 1 s"), "la espera acabó antes de mirar");
  afirmar(enEspera.distintos.length === 0,
    `en la espera el lienzo no muestra la paleta del DAC: ${JSON.stringify(enEspera.distintos)}`);
  // Then flat out again: the corner shows the background, sampled at every frame.
  const muestra = await p.evaluate(async () => {
    const ctx = document.getElementById("lienzo").getContext("2d");
    const m = window.morvelaModulo;
    const cambios = [];
    let visto = -1;
    const t0 = performance.now();
    const d0 = m._morvela_escrituras_dac();
    while (performance.now() - t0 < 4000) {
      await new Promise((r) => requestAnimationFrame(r));
      const d = ctx.getImageData(2, 477, 1, 1).data;
      const c = (d[0] << 16) | (d[1] << 8) | d[2];
      if (c !== visto) cambios.push(performance.now());
      visto = c;
    }
    return { cambios, paletas: (m._morvela_escrituras_dac() - d0) / 16 };
  });
  const t = muestra.cambios.slice(1);
  afirmar(t.length >= 3, `el fondo cambió solo ${t.length} veces en 4 s`);
  for (let i = 3; i < t.length; i++)
    afirmar(t[i] - t[i - 3] > 1000, `4 cambios del fondo en ${Math.round(t[i] - t[i - 3])} ms`);
  afirmar(muestra.paletas >= 10 * t.length,
    `el DAC cambió ${muestra.paletas} veces y el fondo ${t.length}: no hubo nada que limitar`);
  await p.keyboard.press("Enter");
  await fin(p, "morvela5", 3000);
  afirmar(p.errores.length === 0, `errores en la página: ${p.errores}`);
  await p.close();
});

// Launch points of both divisors, as the native build gives them (its long double is the
// x87's; here it is emulated in software): at R = 30 round the centre, where two lie a hair
// below a whole number, past the screen, at the largest radius and round other centres. Run
// twice in different orders, as each point is kept for its circle once worked out.
prueba("los puntos de lanzamiento de los dos divisores son los del programa nativo", async () => {
  const p = await paginaNueva(navegador, servidor.url);
  const K = 57.29578;
  const CORTO = 57.295;
  // [divisor, centro x, centro y, radio, ángulo, x, y]
  const casos = [
    [K, 319, 239, 30, 0, 289, 239], [K, 319, 239, 30, 45, 297, 217],
    [K, 319, 239, 30, 90, 318, 209], [K, 319, 239, 30, 180, 348, 238],
    [K, 319, 239, 30, 270, 319, 268], [CORTO, 319, 239, 30, 90, 319, 209],
    [CORTO, 319, 239, 30, 180, 348, 239], [CORTO, 319, 239, 30, 270, 318, 268],
    [K, 319, 239, 700, 0, -381, 239], [K, 319, 239, 700, 213, 906, 620],
    [CORTO, 319, 239, 700, 300, -31, 845], [K, 319, 239, 32767, 45, -22850, -22930],
    [CORTO, 319, 239, 32767, 135, 23489, -22930], [K, 0, 0, 30, 180, 29, 0],
    [CORTO, 639, 479, 30, 270, 638, 508],
  ];
  const malos = await p.evaluate((casos) => {
    const m = window.morvelaModulo;
    const malos = [];
    for (const c of [...casos, ...casos.slice().reverse()]) {
      const [k, bx, by, r, an, x, y] = c;
      const v = m._morvela_punto_del_circulo(an, bx, by, r, k);
      if (v >> 16 !== x || (v << 16) >> 16 !== y) malos.push(`${c} dio (${v >> 16}, ${(v << 16) >> 16})`);
    }
    return malos;
  }, casos);
  afirmar(malos.length === 0, `puntos distintos de los nativos: ${malos.join("; ")}`);
  afirmar(p.errores.length === 0, `errores en la página: ${p.errores}`);
  await p.close();
});

async function principal() {
  servidor = await servir();
  navegador = await abrirNavegador();
  const mal = await ejecutarPruebas(pruebas);
  await navegador.close();
  servidor.cerrar();
  process.exitCode = mal ? 1 : 0;
}

await principal();
