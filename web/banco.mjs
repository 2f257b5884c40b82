// Passes per second of morvela3 in headless Chromium, beside the native headless figure for
// the same passes from the same clock. Prints figures; it judges nothing.
import { execFileSync } from "node:child_process";
import { servir, abrirNavegador } from "./navegador.mjs";

const [nativo, segundosTexto = "5"] = process.argv.slice(2);
const PROGRAMA = "morvela3";
const RELOJ = 2001;
const segundos = Number(segundosTexto);

const servidor = await servir();
const navegador = await abrirNavegador();
const pagina = await navegador.newPage();
await pagina.goto(`${servidor.url}?reloj=${RELOJ}`);
await pagina.waitForSelector("body[data-estado=lista]");
await pagina.click(`button[data-programa=${PROGRAMA}]`);
await pagina.waitForTimeout(300);
await pagina.keyboard.press("Enter");
const medida = await pagina.evaluate(async (ms) => {
  const m = window.morvelaModulo;
  while (m._morvela_sondeos() === 0) await new Promise((r) => setTimeout(r, 1));
  const t0 = performance.now();
  let cuadros = 0;
  const contar = () => {
    cuadros++;
    if (performance.now() - t0 < ms) requestAnimationFrame(contar);
  };
  requestAnimationFrame(contar);
  await new Promise((r) => setTimeout(r, ms));
  return { pasos: m._morvela_sondeos(), ms: performance.now() - t0, cuadros };
}, segundos * 1000);
await pagina.keyboard.press("Enter");
await pagina.waitForSelector("body[data-estado=lista]");
await navegador.close();
servidor.cerrar();

const [pasosNativos, sNativos] = execFileSync(nativo, [PROGRAMA, String(medida.pasos), String(RELOJ)],
  { encoding: "utf8" }).trim().split(" ").map(Number);
const web = medida.pasos / (medida.ms / 1000);
const nat = pasosNativos / sNativos;
const millones = (v) => (v / 1e6).toFixed(1).replace(".", ",");
console.log(`banco web: ${PROGRAMA}, reloj fijo ${RELOJ}, ${millones(medida.pasos)} millones de pasos`);
console.log(`  navegador (Chromium sin pantalla, WebAssembly): ${millones(web)} millones de pasos/s, ` +
  `${Math.round(medida.cuadros / (medida.ms / 1000))} cuadros/s`);
console.log(`  nativo sin pantalla:                            ${millones(nat)} millones de pasos/s`);
console.log(`  navegador / nativo: ${(web / nat).toFixed(2).replace(".", ",")} (objetivo: al menos 0,50)`);
