// What the browser tests and the benchmark share: a static server for web/dist on 127.0.0.1
// and Debian's Chromium, headless, driven by playwright-core.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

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
    const ruta = decodeURIComponent(new URL(pet.url, "http://x").pathname);
    const archivo = normalize(join(dist, ruta.endsWith("/") ? ruta + "index.html" : ruta));
    if (!archivo.startsWith(dist)) {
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

export async function abrirNavegador() {
  return chromium.launch({
    executablePath: chromiumDelSistema(),
    headless: true,
    args: [
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-dev-shm-usage",
    ],
  });
}
