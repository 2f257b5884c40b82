"""Passes per second of a few programs in headless Chromium, flat out, beside the native
headless figure for the same passes from the same clock. Prints figures; it judges nothing.
web/banco.sh builds both and runs it.

The browser's speed changes from one browser to the next (and stays within one, which keeps
the code it compiled), and a shared machine's from one measure to the next, on both sides. So
each program is measured in a few fresh browsers, the native figure after each, and the line
gives the quickest of each side and the range of the ratios."""

import subprocess
import sys

import navegador

# Clocks whose runs have no restart or pause (which would wait) in the passes measured.
CASOS = [("morvela1", 2001), ("morvela3", 2001), ("morvela5", 90)]
VECES = 3
USO = "uso: banco.py NATIVO [SEGUNDOS]   (segundos por medida; 5 si no se indican)"


SIGUIENTE = "return window.morvelaCorrida.siguiente()"


def llegada(pagina, n):
    """From the page's sending of event n to the program's taking it, in ms (None without
    shared memory, where nothing reaches a running program)."""
    if n is None:
        return None
    return pagina.esperar(lambda: pagina.js(
        "const v = window.morvelaCorrida.llegada(arguments[0]); return v === null ? null : [v];",
        n), "el evento no llegó al programa", 30)[0]


def ms(v):
    return "—" if v is None else f"{v:.1f}".replace(".", ",")


def millones(v):
    return f"{v / 1e6:.1f}".replace(".", ",")


def medir(pagina, nativo, programa, reloj, segundos):
    pagina.abrir(f"?reloj={reloj}&ritmo=max")
    pagina.clic(f"a[data-programa={programa}]")
    pagina.pausa(0.3)
    pagina.pulsar("Enter")
    medida = pagina.js("""return (async (ms) => {
        const c = window.morvelaCorrida;
        while (c.pasos() === 0) await new Promise((r) => setTimeout(r, 1));
        const t0 = performance.now();
        let cuadros = 0;
        const contar = () => {
          cuadros++;
          if (performance.now() - t0 < ms) requestAnimationFrame(contar);
        };
        requestAnimationFrame(contar);
        await new Promise((r) => setTimeout(r, ms));
        return { pasos: c.pasos(), ms: performance.now() - t0, cuadros };
      })(arguments[0]);""", segundos * 1000)
    # Still flat out: how long a click waits for the page's handler (from the input event's
    # own time), and how long the Pause it gives, then the key that ends the run, take to
    # reach the program on its Worker.
    pagina.js("""window.__clic = null;
        document.addEventListener("click", (e) => {
          if (e.target.closest("#pausa")) window.__clic = performance.now() - e.timeStamp;
        }, { capture: true, once: true });""")
    n = pagina.js(SIGUIENTE)
    pagina.clic("#pausa")
    pagina.esperar(lambda: pagina.estado_programa().endswith("en pausa"),
                   f"{programa} no se detuvo con Pausa", 30)
    clic = pagina.js("return window.__clic")
    pausa = llegada(pagina, n)
    pagina.clic("#pausa")
    pagina.esperar(lambda: not pagina.estado_programa().endswith("en pausa"),
                   f"{programa} no siguió tras Pausa", 30)
    n = pagina.js(SIGUIENTE)
    pagina.pulsar("Enter")
    tecla = llegada(pagina, n)
    pagina.esperar(lambda: pagina.estado() == "lista", f"{programa} no terminó con la tecla", 30)
    salida = subprocess.run([nativo, programa, str(medida["pasos"]), str(reloj)], check=True,
                            capture_output=True, text=True).stdout
    pasos_nativos, s_nativos = (float(v) for v in salida.split())
    s_web = medida["ms"] / 1000
    return (medida["pasos"], medida["pasos"] / s_web, pasos_nativos / s_nativos,
            round(medida["cuadros"] / s_web), clic, pausa, tecla)


def principal(nativo, segundos):
    print(f"banco web: Chromium sin pantalla (WebAssembly) a toda velocidad, {segundos:g} s por "
          f"programa en {VECES} navegadores nuevos, frente al nativo sin pantalla en los mismos "
          "pasos: la medida más rápida de cada lado, y entre paréntesis las razones de cada "
          "navegador (objetivo: al menos 0,90)")
    medidas = {caso: [] for caso in CASOS}
    with navegador.servir() as servidor:
        for _ in range(VECES):
            with navegador.abrir_chromium() as driver:
                driver.set_script_timeout(segundos + 60)
                pagina = navegador.Pagina(driver, servidor, sondas=False)
                for programa, reloj in CASOS:
                    medidas[(programa, reloj)].append(
                        medir(pagina, nativo, programa, reloj, segundos))
                aislada = pagina.js("return window.morvelaCorrida.compartida")
    print("el programa en un Worker, con memoria compartida" if aislada else
          "la página no está aislada: el programa corre en un Worker sin memoria compartida")
    print("programa    reloj   millones de pasos   navegador M/s   nativo M/s   razón   cuadros/s")
    for (programa, reloj), lista in medidas.items():
        pasos, web, _, cuadros = max(lista, key=lambda m: m[1])[:4]
        nat = max(m[2] for m in lista)
        razones = sorted(m[1] / m[2] for m in lista)
        coma = lambda v: f"{v:.2f}".replace(".", ",")
        print(f"{programa:<10} {reloj:>6} {millones(pasos):>19} {millones(web):>15} "
              f"{millones(nat):>12} {coma(web / nat):>7} {cuadros:>11}   "
              f"({' '.join(coma(r) for r in razones)})", flush=True)
    print("a toda velocidad, en ms (objetivo: menos de un cuadro, 16,7 ms), cada navegador:")
    print("programa    clic → página   Pausa → programa   tecla → programa")
    for (programa, _), lista in medidas.items():
        columnas = [" ".join(ms(m[k]) for m in lista) for k in (4, 5, 6)]
        print(f"{programa:<10} {columnas[0]:>15} {columnas[1]:>18} {columnas[2]:>18}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(USO)
    try:
        segundos = float(sys.argv[2]) if len(sys.argv) == 3 else 5
    except ValueError:
        segundos = 0
    if not 0 < segundos < 3600:
        sys.exit(f"banco.py: SEGUNDOS no es un número de segundos: «{sys.argv[2]}»\n{USO}")
    try:
        principal(sys.argv[1], segundos)
    except navegador.Falta as e:
        sys.exit(f"banco.py: {e}")
