// Passes per second of a few programs in headless Chromium, flat out, beside the native
// headless figure for the same passes from the same clock. Prints figures; it judges nothing.
import { execFileSync } from "node:child_process";
import { servir, abrirNavegador } from "./navegador.mjs";

const [nativo, segundosTexto = "5"] = process.argv.slice(2);
// Clocks whose runs have no restart or pause (which would wait) in the passes measured.
const CASOS = [
  { programa: "morvela1", reloj: 2001 },
  { programa: "morvela3", reloj: 2001 },
  { programa: "morvela5", reloj: 90 },
];
const segundos = Number(segundosTexto);
const millones = (v) => (v / 1e6).toFixed(1).replace(".", ",");
const coma = (v) => v.toFixed(2).replace(".", ",");

const servidor = await servir();
const navegador = await abrirNavegador();

async function medir({ programa, reloj }) {
  const pagina = await navegador.newPage();
  await pagina.goto(`${servidor.url}?reloj=${reloj}&ritmo=max`);
  await pagina.waitForSelector("body[data-estado=lista]");
  await pagina.click(`button[data-programa=${programa}]`);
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
  await pagina.close();

  const [pasosNativos, sNativos] = execFileSync(nativo, [programa, String(medida.pasos),
    String(reloj)], { encoding: "utf8" }).trim().split(" ").map(Number);
  return {
    web: medida.pasos / (medida.ms / 1000),
    nat: pasosNativos / sNativos,
    pasos: medida.pasos,
    cuadros: Math.round(medida.cuadros / (medida.ms / 1000)),
  };
}

console.log(`banco web: Chromium sin pantalla (WebAssembly) a toda velocidad, ${segundos} s ` +
  "por programa, frente al nativo sin pantalla en los mismos pasos (objetivo: al menos 0,60)");
console.log("programa    reloj   millones de pasos   navegador M/s   nativo M/s   razón   cuadros/s");
for (const caso of CASOS) {
  const r = await medir(caso);
  console.log(`${caso.programa.padEnd(10)} ${String(caso.reloj).padStart(6)} ` +
    `${millones(r.pasos).padStart(19)} ${millones(r.web).padStart(15)} ` +
    `${millones(r.nat).padStart(12)} ${coma(r.web / r.nat).padStart(7)} ` +
    `${String(r.cuadros).padStart(11)}`);
}
await navegador.close();
servidor.cerrar();
