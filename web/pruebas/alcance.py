"""The first frame of a run opened with ?pasos=N, caught as the page puts it up, against the
picture morvelafoto makes of that run at N passes."""

import base64

import nativo

# Installed before the page loads, so that a run started by the address is caught as well:
# the canvas counts every frame put on it; at the event, the indexed picture, the colour each
# index is shown in, and the frames before it.
ANOTAR = """
    window.__cuadros = 0;
    const poner = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...a) {
      window.__cuadros++;
      return poner.apply(this, a);
    };
    addEventListener("morvela-alcanzado", () => {
      const m = window.morvelaModulo;
      const f = window.__prueba.foto();
      let s = "";
      const ind = window.__prueba.ultima;
      for (let i = 0; i < ind.length; i += 8192)
        s += String.fromCharCode.apply(null, ind.subarray(i, i + 8192));
      window.__alcanzado = { pasos: m._morvela_pasos(), ms: performance.now(),
        cuadros: window.__cuadros,
        coherente: f.coherente, colores: f.colores, indices: btoa(s),
        estado: document.getElementById("estado-programa").textContent };
    });
"""


def anotar(pagina):
    pagina.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": ANOTAR})


def primer_cuadro(pagina, programa, pasos, mas=0):
    """Waits for the first frame of the run; checks it is the first and at N passes (N + mas
    where the poll after the Nth is in the middle of a pass)."""
    a = pagina.esperar(lambda: pagina.js("return window.__alcanzado || null"),
                       f"{programa} no llegó a {pasos} pasadas", 30)
    # Shown at the poll after the Nth, where morvelafoto takes its picture; that poll has not
    # counted yet.
    assert a["pasos"] == pasos + mas
    assert a["cuadros"] == 1, f"{a['cuadros'] - 1} cuadros dibujados antes de alcanzarlas"
    assert a["coherente"], "el lienzo no muestra la imagen indexada de forma coherente"
    return a


def igual_que_morvelafoto(a, programa, reloj, pasos, carpeta):
    linea = nativo.ejecutar(programa, "-r", reloj, "-p", pasos, "-s", "a.png", carpeta=carpeta)
    ancho, alto, _, filas, paleta = nativo.leer_png(carpeta / "a.png")
    assert (ancho, alto) == (640, 480)
    esperada = b"".join(filas)
    indices = base64.b64decode(a["indices"])
    distintos = sum(x != y for x, y in zip(indices, esperada))
    assert len(indices) == len(esperada)
    assert distintos == 0, f"{distintos} píxeles distintos de morvelafoto ({linea.strip()})"
    for indice, color in a["colores"].items():
        r, g, b = paleta[int(indice)]
        assert color == (r << 16 | g << 8 | b), f"el color {indice} no es el de morvelafoto"
