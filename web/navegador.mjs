// What the browser tests and the benchmark share: a static server for web/dist on 127.0.0.1
// and Debian's Chromium, headless, driven over its DevTools pipe (file descriptors 3 and 4,
// one JSON message per NUL). No package beyond Node itself, so Debian's nodejs 18 runs it.
// The page operations are named and shaped as the usual browser-automation ones, so tests
// read the same.
import { createServer } from "node:http";
import { readFile, mkdtemp, rm, writeFile } from "node:fs/promises";
import { execFileSync, spawn } from "node:child_process";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

const dist = fileURLToPath(new URL("./dist/", import.meta.url));
const TIPOS = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
};

// Serves web/dist as any plain static server would: no special headers.
export async function servir() {
  const servidor = createServer(async (pet, resp) => {
    let ruta;
    try {
      ruta = decodeURIComponent(new URL(pet.url, "http://x").pathname);
    } catch {
      resp.writeHead(400).end();
      return;
    }
    const archivo = normalize(join(dist, ruta.endsWith("/") ? ruta + "index.html" : ruta));
    if (!archivo.startsWith(dist) || archivo.includes("\0")) {
      resp.writeHead(403).end();
      return;
    }
    try {
      const datos = await readFile(archivo);
      resp.writeHead(200, { "Content-Type": TIPOS[extname(archivo)] || "application/octet-stream" });
      resp.end(datos);
    } catch {
      resp.writeHead(404).end("no encontrado");
    }
  });
  await new Promise((listo) => servidor.listen(0, "127.0.0.1", listo));
  return { url: `http://127.0.0.1:${servidor.address().port}/`, cerrar: () => servidor.close() };
}

// The Chromium found on PATH (Debian's package), never a downloaded one.
export function chromiumDelSistema() {
  for (const nombre of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${nombre}`], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("no se encuentra chromium en el PATH (paquete chromium de Debian)");
}

// Without these a page in the background is throttled, and timings in tests drift.
const OPCIONES = [
  "--headless",
  "--remote-debugging-pipe",
  "--disable-gpu",
  "--no-first-run",
  "--no-default-browser-check",
  "--disable-background-networking",
  "--disable-background-timer-throttling",
  "--disable-backgrounding-occluded-windows",
  "--disable-renderer-backgrounding",
  "--disable-component-update",
  "--disable-default-apps",
  "--disable-extensions",
  "--disable-sync",
  "--disable-dev-shm-usage",
  "--disable-hang-monitor",
  "--disable-popup-blocking",
  "--password-store=basic",
  "--use-mock-keychain",
  "--force-color-profile=srgb",
  "--hide-scrollbars",
  "--mute-audio",
];

// Chromium will not start as root inside its sandbox; any other user keeps it.
if (process.getuid?.() === 0) OPCIONES.push("--no-sandbox");

const ESPERA = 30000;

// One DevTools connection over the pipe: commands answered by id, events by session.
class Conexion {
  constructor(escribir, leer, alCaer) {
    this.escribir = escribir;
    this.siguiente = 1;
    this.pendientes = new Map();
    this.oyentes = new Map();  // sessionId ("" for the browser) -> callback(method, params)
    this.caida = null;
    let resto = "";
    leer.setEncoding("utf8");
    leer.on("data", (trozo) => {
      const partes = (resto + trozo).split("\0");
      resto = partes.pop();
      for (const p of partes) if (p) this.recibir(JSON.parse(p));
    });
    leer.on("close", () => this.cortar(alCaer()));
    leer.on("error", () => {});
    escribir.on("error", () => {});
  }

  recibir(m) {
    if (m.id !== undefined) {
      const p = this.pendientes.get(m.id);
      if (!p) return;
      this.pendientes.delete(m.id);
      if (m.error) p.fallar(new Error(`${p.method}: ${m.error.message}`));
      else p.cumplir(m.result);
    } else {
      const oyente = this.oyentes.get(m.sessionId || "");
      if (oyente) oyente(m.method, m.params);
    }
  }

  cortar(motivo) {
    this.caida = new Error(motivo);
    for (const p of this.pendientes.values()) p.fallar(this.caida);
    this.pendientes.clear();
  }

  enviar(method, params = {}, sessionId) {
    if (this.caida) return Promise.reject(this.caida);
    const id = this.siguiente++;
    const mensaje = { id, method, params };
    if (sessionId) mensaje.sessionId = sessionId;
    return new Promise((cumplir, fallar) => {
      this.pendientes.set(id, { cumplir, fallar, method });
      this.escribir.write(JSON.stringify(mensaje) + "\0");
    });
  }
}

export async function abrirNavegador() {
  const perfil = await mkdtemp(join(tmpdir(), "morvela-chromium-"));
  const proceso = spawn(chromiumDelSistema(), [...OPCIONES, `--user-data-dir=${perfil}`,
    "about:blank"], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  let errores = "";
  proceso.stderr.setEncoding("utf8");
  proceso.stderr.on("data", (t) => {
    errores = (errores + t).slice(-4000);
  });
  const matar = () => proceso.kill("SIGKILL");
  process.on("exit", matar);
  const salida = new Promise((listo) => proceso.on("exit", listo));
  const conexion = new Conexion(proceso.stdio[3], proceso.stdio[4], () =>
    errores.includes("No usable sandbox")
      ? "Chromium no tiene con qué aislar sus procesos (falta el paquete chromium-sandbox de Debian)"
      : `Chromium terminó inesperadamente${errores ? `:\n${errores}` : ""}`);
  try {
    await conexion.enviar("Browser.getVersion");
  } catch (e) {
    matar();
    await rm(perfil, { recursive: true, force: true });
    throw e;
  }
  return new Navegador(conexion, async () => {
    await Promise.race([conexion.enviar("Browser.close").catch(() => {}),
      new Promise((r) => setTimeout(r, 5000))]);
    await Promise.race([salida, new Promise((r) => setTimeout(r, 5000))]);
    matar();
    process.off("exit", matar);
    await rm(perfil, { recursive: true, force: true });
  });
}

class Navegador {
  constructor(conexion, cerrar) {
    this.conexion = conexion;
    this.cerrar = cerrar;
  }

  // Each page in a context of its own, as a fresh profile would be.
  async newPage({ viewport = { width: 1280, height: 720 } } = {}) {
    const c = this.conexion;
    const { browserContextId } = await c.enviar("Target.createBrowserContext");
    const { targetId } = await c.enviar("Target.createTarget",
      { url: "about:blank", browserContextId });
    const { sessionId } = await c.enviar("Target.attachToTarget", { targetId, flatten: true });
    const pagina = new Pagina(c, sessionId, async () => {
      await c.enviar("Target.closeTarget", { targetId }).catch(() => {});
      await c.enviar("Target.disposeBrowserContext", { browserContextId }).catch(() => {});
      c.oyentes.delete(sessionId);
    });
    c.oyentes.set(sessionId, (metodo, params) => pagina.suceso(metodo, params));
    await Promise.all([
      pagina.orden("Page.enable"),
      pagina.orden("Runtime.enable"),
      pagina.orden("Emulation.setFocusEmulationEnabled", { enabled: true }),
      pagina.orden("Emulation.setDeviceMetricsOverride",
        { width: viewport.width, height: viewport.height, deviceScaleFactor: 1, mobile: false }),
    ]);
    return pagina;
  }

  async close() {
    await this.cerrar();
  }
}

// The message of an exception as the page's own code would read it.
function mensajeDe(detalles) {
  const e = detalles.exception;
  if (e && e.description) {
    const linea = e.description.split("\n")[0];
    return e.className ? linea.replace(new RegExp(`^${e.className}: `), "") : linea;
  }
  if (e && e.value !== undefined) return String(e.value);
  return detalles.text;
}

function comoFuncion(funcion) {
  return typeof funcion === "function" ? funcion.toString() : `() => (${funcion})`;
}

// undefined stays undefined; anything else goes over as JSON.
function comoArgumento(argumento) {
  return argumento === undefined ? "undefined" : JSON.stringify(argumento);
}

// Key names as the tests write them: a single character, or one of these.
const TECLAS = {
  Enter: { codigo: "Enter", vk: 13, texto: "\r" },
  Escape: { codigo: "Escape", vk: 27 },
  Backspace: { codigo: "Backspace", vk: 8 },
  Tab: { codigo: "Tab", vk: 9, texto: "\t" },
  Space: { tecla: " ", codigo: "Space", vk: 32, texto: " " },
  Delete: { codigo: "Delete", vk: 46 },
  Insert: { codigo: "Insert", vk: 45 },
  Home: { codigo: "Home", vk: 36 },
  End: { codigo: "End", vk: 35 },
  PageUp: { codigo: "PageUp", vk: 33 },
  PageDown: { codigo: "PageDown", vk: 34 },
  ArrowLeft: { codigo: "ArrowLeft", vk: 37 },
  ArrowUp: { codigo: "ArrowUp", vk: 38 },
  ArrowRight: { codigo: "ArrowRight", vk: 39 },
  ArrowDown: { codigo: "ArrowDown", vk: 40 },
  Shift: { codigo: "ShiftLeft", vk: 16, lugar: 1, modificador: 8 },
  Control: { codigo: "ControlLeft", vk: 17, lugar: 1, modificador: 2 },
  Alt: { codigo: "AltLeft", vk: 18, lugar: 1, modificador: 1 },
  Meta: { codigo: "MetaLeft", vk: 91, lugar: 1, modificador: 4 },
  CapsLock: { codigo: "CapsLock", vk: 20 },
};
for (let n = 1; n <= 12; n++) TECLAS[`F${n}`] = { codigo: `F${n}`, vk: 111 + n };

const CODIGOS_SIGNOS = {
  " ": ["Space", 32], "-": ["Minus", 189], "=": ["Equal", 187], "[": ["BracketLeft", 219],
  "]": ["BracketRight", 221], "\\": ["Backslash", 220], ";": ["Semicolon", 186],
  "'": ["Quote", 222], ",": ["Comma", 188], ".": ["Period", 190], "/": ["Slash", 191],
  "`": ["Backquote", 192],
};

function definicion(nombre) {
  const d = TECLAS[nombre];
  if (d) return { tecla: d.tecla ?? nombre, ...d };
  if ([...nombre].length === 1) {
    if (/^[a-z]$/i.test(nombre)) {
      return { tecla: nombre, codigo: `Key${nombre.toUpperCase()}`, vk: nombre.toUpperCase().charCodeAt(0),
        texto: nombre };
    }
    if (/^[0-9]$/.test(nombre)) return { tecla: nombre, codigo: `Digit${nombre}`, vk: nombre.charCodeAt(0), texto: nombre };
    const [codigo, vk] = CODIGOS_SIGNOS[nombre] || ["", 0];
    return { tecla: nombre, codigo, vk, texto: nombre };
  }
  throw new Error(`tecla desconocida: ${nombre}`);
}

class Teclado {
  constructor(pagina) {
    this.pagina = pagina;
    this.pulsadas = new Set();
    this.modificadores = 0;
  }

  async down(nombre) {
    const d = definicion(nombre);
    // A key already down goes down again as the system's auto-repeat would.
    const repite = this.pulsadas.has(d.codigo || d.tecla);
    this.pulsadas.add(d.codigo || d.tecla);
    if (d.modificador) this.modificadores |= d.modificador;
    let { tecla, texto } = d;
    if (this.modificadores & 8 && /^[a-z]$/.test(tecla)) tecla = texto = tecla.toUpperCase();
    if (this.modificadores & ~8) texto = undefined;  // Control, Alt, Meta chords type nothing
    await this.pagina.orden("Input.dispatchKeyEvent", {
      type: texto ? "keyDown" : "rawKeyDown", key: tecla, code: d.codigo,
      windowsVirtualKeyCode: d.vk, nativeVirtualKeyCode: d.vk, text: texto, unmodifiedText: texto,
      autoRepeat: repite, location: d.lugar || 0, modifiers: this.modificadores,
    });
  }

  async up(nombre) {
    const d = definicion(nombre);
    if (d.modificador) this.modificadores &= ~d.modificador;
    this.pulsadas.delete(d.codigo || d.tecla);
    let { tecla } = d;
    if (this.modificadores & 8 && /^[a-z]$/.test(tecla)) tecla = tecla.toUpperCase();
    await this.pagina.orden("Input.dispatchKeyEvent", {
      type: "keyUp", key: tecla, code: d.codigo, windowsVirtualKeyCode: d.vk,
      nativeVirtualKeyCode: d.vk, location: d.lugar || 0, modifiers: this.modificadores,
    });
  }

  // "a", "Enter", or a chord such as "Control+a".
  async press(combinacion, { delay = 0 } = {}) {
    const teclas = combinacion === "+" ? ["+"] : combinacion.split(/\+(?!$)/);
    for (const t of teclas) await this.down(t);
    if (delay) await this.pagina.waitForTimeout(delay);
    for (const t of teclas.reverse()) await this.up(t);
  }

  async type(texto) {
    for (const c of texto) await this.press(c);
  }
}

class Raton {
  constructor(pagina) {
    this.pagina = pagina;
    this.x = 0;
    this.y = 0;
  }

  suceso(type, extra = {}) {
    return this.pagina.orden("Input.dispatchMouseEvent", {
      type, x: this.x, y: this.y, modifiers: this.pagina.keyboard.modificadores, ...extra,
    });
  }

  async move(x, y) {
    this.x = x;
    this.y = y;
    await this.suceso("mouseMoved");
  }

  async down({ button = "left", clickCount = 1 } = {}) {
    await this.suceso("mousePressed", { button, clickCount, buttons: 1 });
  }

  async up({ button = "left", clickCount = 1 } = {}) {
    await this.suceso("mouseReleased", { button, clickCount, buttons: 0 });
  }

  async click(x, y, { button = "left", clickCount = 1 } = {}) {
    await this.move(x, y);
    for (let n = 1; n <= clickCount; n++) {
      await this.down({ button, clickCount: n });
      await this.up({ button, clickCount: n });
    }
  }

  async dblclick(x, y, opciones = {}) {
    await this.click(x, y, { ...opciones, clickCount: 2 });
  }

  // At the pointer's place, as a wheel or touchpad would; then lets the page see it.
  async wheel(deltaX, deltaY) {
    await this.suceso("mouseWheel", { deltaX, deltaY });
    await this.pagina.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
}

class Pagina {
  constructor(conexion, sesion, cerrar) {
    this.conexion = conexion;
    this.sesion = sesion;
    this.cerrar = cerrar;
    this.oyentes = { pageerror: [], console: [] };
    this.cargas = [];
    this.keyboard = new Teclado(this);
    this.mouse = new Raton(this);
  }

  orden(metodo, params) {
    return this.conexion.enviar(metodo, params, this.sesion);
  }

  suceso(metodo, params) {
    if (metodo === "Runtime.exceptionThrown") {
      const e = new Error(mensajeDe(params.exceptionDetails));
      for (const f of this.oyentes.pageerror) f(e);
    } else if (metodo === "Runtime.consoleAPICalled") {
      const texto = params.args.map((a) => a.value ?? a.description ?? "").join(" ");
      for (const f of this.oyentes.console) f({ type: () => params.type, text: () => texto });
    } else if (metodo === "Page.loadEventFired") {
      for (const f of this.cargas.splice(0)) f();
    }
  }

  // "pageerror" (an Error for each uncaught exception) and "console" messages.
  on(nombre, funcion) {
    if (!this.oyentes[nombre]) throw new Error(`suceso desconocido: ${nombre}`);
    this.oyentes[nombre].push(funcion);
  }

  // Runs before any script of every document the page loads from now on.
  async addInitScript(guion, argumento) {
    const source = typeof guion === "function"
      ? `(${guion.toString()})(${comoArgumento(argumento)});`
      : guion;
    await this.orden("Page.addScriptToEvaluateOnNewDocument", { source });
  }

  // Loads url and waits for its load event.
  async goto(url, { timeout = ESPERA } = {}) {
    const cargada = new Promise((listo) => this.cargas.push(listo));
    const r = await this.orden("Page.navigate", { url });
    if (r.errorText) throw new Error(`no se pudo abrir ${url}: ${r.errorText}`);
    await this.conTiempo(cargada, timeout, `${url} no terminó de cargar`);
  }

  async conTiempo(promesa, ms, mensaje) {
    let reloj;
    const agotado = new Promise((_, fallar) => {
      reloj = setTimeout(() => fallar(new Error(`${mensaje} en ${ms} ms`)), ms);
    });
    try {
      return await Promise.race([promesa, agotado]);
    } finally {
      clearTimeout(reloj);
    }
  }

  // The function runs in the page with a JSON argument; a promise it returns is awaited.
  async evaluate(funcion, argumento) {
    return this.expresion(`(${comoFuncion(funcion)})(${comoArgumento(argumento)})`);
  }

  async expresion(expression) {
    const r = await this.orden("Runtime.evaluate",
      { expression, awaitPromise: true, returnByValue: true, userGesture: true });
    if (r.exceptionDetails) throw new Error(`en la página: ${mensajeDe(r.exceptionDetails)}`);
    return r.result.value;
  }

  async $$eval(selector, funcion, argumento) {
    return this.expresion(`(${comoFuncion(funcion)})(Array.from(document.querySelectorAll(` +
      `${JSON.stringify(selector)})), ${comoArgumento(argumento)})`);
  }

  async $eval(selector, funcion, argumento) {
    return this.expresion(`((e) => {
      if (!e) throw new Error(${JSON.stringify(`no hay ningún elemento ${selector}`)});
      return (${comoFuncion(funcion)})(e, ${comoArgumento(argumento)});
    })(document.querySelector(${JSON.stringify(selector)}))`);
  }

  // attached, detached, visible or hidden, as a layout with a box and no visibility:hidden.
  estadoDe(selector) {
    return this.evaluate((s) => {
      const e = document.querySelector(s);
      if (!e) return { presente: false, visible: false };
      const caja = e.getBoundingClientRect();
      const visible = caja.width > 0 && caja.height > 0 &&
        getComputedStyle(e).visibility !== "hidden";
      return { presente: true, visible };
    }, selector);
  }

  async isVisible(selector) {
    return (await this.estadoDe(selector)).visible;
  }

  async isHidden(selector) {
    return !(await this.isVisible(selector));
  }

  async waitForSelector(selector, { timeout = ESPERA, state = "visible" } = {}) {
    const cumple = {
      attached: (e) => e.presente,
      detached: (e) => !e.presente,
      visible: (e) => e.visible,
      hidden: (e) => !e.visible,
    }[state];
    if (!cumple) throw new Error(`estado desconocido: ${state}`);
    const fin = Date.now() + timeout;
    for (;;) {
      if (cumple(await this.estadoDe(selector))) return;
      if (Date.now() > fin) throw new Error(`${selector} no llegó a ${state} en ${timeout} ms`);
      await this.waitForTimeout(25);
    }
  }

  waitForTimeout(ms) {
    return new Promise((listo) => setTimeout(listo, ms));
  }

  // A left click in the middle of the element, with the pointer, as a person would.
  async click(selector, { timeout = ESPERA, clickCount = 1 } = {}) {
    await this.waitForSelector(selector, { timeout });
    const { x, y } = await this.evaluate((s) => {
      const e = document.querySelector(s);
      e.scrollIntoView({ block: "center", inline: "center" });
      const caja = e.getBoundingClientRect();
      return { x: caja.left + caja.width / 2, y: caja.top + caja.height / 2 };
    }, selector);
    await this.mouse.click(x, y, { clickCount });
  }

  async dblclick(selector, opciones = {}) {
    await this.click(selector, { ...opciones, clickCount: 2 });
  }

  async screenshot({ path } = {}) {
    const { data } = await this.orden("Page.captureScreenshot", { format: "png" });
    const png = Buffer.from(data, "base64");
    if (path) await writeFile(path, png);
    return png;
  }

  async close() {
    await this.cerrar();
  }
}

// What the test files share: a failed check, and running named tests in turn, each reported
// on a line of its own, then the count. Returns how many failed.
export function afirmar(condicion, mensaje) {
  if (!condicion) throw new Error(mensaje);
}

export async function ejecutarPruebas(pruebas) {
  let bien = 0;
  let mal = 0;
  for (const { nombre, funcion } of pruebas) {
    const t = Date.now();
    try {
      await funcion();
      bien++;
      console.log(`ok     ${nombre} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
    } catch (e) {
      mal++;
      console.log(`FALLO  ${nombre}: ${e.message}`);
    }
  }
  console.log(`${bien} passed, ${mal} failed`);
  return mal;
}
