// Tests of the Chromium driver itself, on a small page that records what reaches it: the
// events are the ones a person's keyboard and mouse make, so page tests can trust them.
import { abrirNavegador, afirmar, ejecutarPruebas } from "./navegador.mjs";

const FIXTURA = `<!doctype html><html><body>
<button id="boton" style="position:absolute;left:100px;top:50px;width:80px;height:30px">b</button>
<div id="zona" style="position:absolute;left:300px;top:200px;width:200px;height:200px"></div>
<p id="oculto" hidden>no</p>
<ul><li>uno</li><li>dos</li></ul>
<script>
  window.sucesos = [];
  window.desdeInicio = window.antesDeTodo;
  const anotar = (e) => window.sucesos.push({ tipo: e.type, key: e.key, code: e.code,
    keyCode: e.keyCode, repeat: e.repeat, shift: e.shiftKey, x: e.clientX, y: e.clientY,
    detail: e.detail, deltaY: e.deltaY, confiable: e.isTrusted,
    gesto: navigator.userActivation.isActive });
  for (const t of ["keydown", "keyup", "click", "dblclick", "wheel"])
    document.addEventListener(t, anotar);
  setTimeout(() => { throw new Error("fallo adrede"); }, 0);
</script></body></html>`;

const pruebas = [];
const prueba = (nombre, funcion) => pruebas.push({ nombre, funcion });

const igual = (a, b, que) =>
  afirmar(JSON.stringify(a) === JSON.stringify(b), `${que}: ${JSON.stringify(a)}, se esperaba ${JSON.stringify(b)}`);

let navegador;
let p;
let errores;

async function sucesos(tipo) {
  const todos = await p.evaluate(() => window.sucesos.splice(0));
  return todos.filter((s) => !tipo || s.tipo === tipo);
}

prueba("el guion inicial corre antes que los de la página, y los errores se oyen", async () => {
  igual(await p.evaluate(() => window.desdeInicio), 42, "valor del guion inicial");
  await p.waitForTimeout(50);
  igual(errores, ["fallo adrede"], "errores de la página");
});

prueba("evaluate: argumentos, promesas, undefined y excepciones", async () => {
  igual(await p.evaluate(async ({ a, b }) => {
    await new Promise((r) => setTimeout(r, 10));
    return [a + b, typeof undefined];
  }, { a: 2, b: 3 }), [5, "undefined"], "resultado");
  igual(await p.evaluate((x) => x, undefined), undefined, "undefined de ida y vuelta");
  let mensaje = "";
  await p.evaluate(() => { throw new Error("desde la página"); }).catch((e) => { mensaje = e.message; });
  afirmar(mensaje.includes("desde la página"), `excepción: «${mensaje}»`);
  igual(await p.$$eval("li", (ls, sufijo) => ls.map((l) => l.textContent + sufijo), "!"),
    ["uno!", "dos!"], "$$eval");
});

// Each key as the page sees it: key, code and the legacy keyCode the page may read.
const TECLAS = [
  ["a", "a", "KeyA", 65], ["Enter", "Enter", "Enter", 13], ["Space", " ", "Space", 32],
  ["Escape", "Escape", "Escape", 27], ["ArrowDown", "ArrowDown", "ArrowDown", 40],
  ["F2", "F2", "F2", 113], ["Shift", "Shift", "ShiftLeft", 16], ["x", "x", "KeyX", 88],
  ["7", "7", "Digit7", 55], ["CapsLock", "CapsLock", "CapsLock", 20],
];
prueba("keyboard.press: cada tecla llega con su key, code y keyCode, abajo y arriba", async () => {
  await sucesos();
  for (const [nombre, key, code, keyCode] of TECLAS) {
    await p.keyboard.press(nombre);
    const s = (await sucesos()).map((e) => [e.tipo, e.key, e.code, e.keyCode, e.repeat, e.confiable]);
    igual(s, [["keydown", key, code, keyCode, false, true], ["keyup", key, code, keyCode, false, true]],
      `tecla ${nombre}`);
  }
});

prueba("keyboard.down repetido es repetición automática; Shift mayusculiza", async () => {
  await sucesos();
  await p.keyboard.down("a");
  await p.keyboard.down("a");
  await p.keyboard.down("a");
  await p.keyboard.up("a");
  igual((await sucesos()).map((e) => [e.tipo, e.repeat]),
    [["keydown", false], ["keydown", true], ["keydown", true], ["keyup", false]], "repetición");
  await p.keyboard.press("Shift+a");
  igual((await sucesos("keydown")).map((e) => [e.key, e.shift]), [["Shift", true], ["A", true]],
    "Shift+a");
  await p.keyboard.down("a");
  igual((await sucesos("keydown")).map((e) => e.repeat), [false], "soltada, ya no repite");
  await p.keyboard.up("a");
});

prueba("click en un selector: en su centro, confiable y con gesto del usuario", async () => {
  await sucesos();
  await p.click("#boton");
  const [c] = await sucesos("click");
  igual([c.x, c.y, c.detail, c.confiable, c.gesto], [140, 65, 1, true, true], "click");
});

prueba("mouse.dblclick y mouse.wheel en un punto", async () => {
  await sucesos();
  await p.mouse.dblclick(350, 260);
  const s = await sucesos();
  igual(s.filter((e) => e.tipo === "click").map((e) => e.detail), [1, 2], "los dos clics");
  const [d] = s.filter((e) => e.tipo === "dblclick");
  igual([d.x, d.y, d.detail], [350, 260, 2], "dblclick");
  await p.mouse.wheel(0, 120);
  const [w] = await sucesos("wheel");
  igual([w.x, w.y, w.deltaY], [350, 260, 120], "rueda");
});

prueba("isVisible, isHidden y waitForSelector con sus estados y su plazo", async () => {
  igual([await p.isVisible("#boton"), await p.isHidden("#boton")], [true, false], "botón");
  igual([await p.isVisible("#oculto"), await p.isHidden("#oculto")], [false, true], "oculto");
  igual(await p.isHidden("#no-existe"), true, "inexistente");
  await p.waitForSelector("#oculto", { state: "attached", timeout: 500 });
  await p.waitForSelector("#no-existe", { state: "detached", timeout: 500 });
  setTimeout(() => p.evaluate(() => { document.getElementById("oculto").hidden = false; }), 100);
  await p.waitForSelector("#oculto", { timeout: 2000 });
  const t = Date.now();
  let mensaje = "";
  await p.waitForSelector("#no-existe", { timeout: 300 }).catch((e) => { mensaje = e.message; });
  afirmar(mensaje.includes("#no-existe") && Date.now() - t < 2000, `plazo: «${mensaje}»`);
});

prueba("páginas separadas: lo de una no llega a la otra", async () => {
  const otra = await navegador.newPage();
  await otra.goto(`data:text/html,<p>otra</p>`);
  igual(await otra.evaluate(() => [window.desdeInicio, document.body.textContent]),
    [undefined, "otra"], "otra página");
  await otra.close();
  igual(await p.evaluate(() => document.querySelectorAll("li").length), 2, "la primera sigue");
});

async function principal() {
  navegador = await abrirNavegador();
  p = await navegador.newPage({ viewport: { width: 800, height: 600 } });
  errores = [];
  p.on("pageerror", (e) => errores.push(e.message));
  await p.addInitScript((valor) => { window.antesDeTodo = valor; }, 42);
  await p.goto(`data:text/html,${encodeURIComponent(FIXTURA)}`);
  const mal = await ejecutarPruebas(pruebas);
  await navegador.close();
  process.exitCode = mal ? 1 : 0;
}

await principal();
