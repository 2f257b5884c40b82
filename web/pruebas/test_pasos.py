"""?pasos=N: a run's first N passes flat out and unseen, then on at the chosen pace; the first
picture shown is morvelafoto's at N passes."""

import base64

import pytest

import nativo

CASOS = [  # programa, reloj, pasos: a plain trunk, palette changes, a restart with its beep
    ("morvela3", 1999, 2000000),
    ("morvela5", 60, 300000),
    ("morvela4", 65, 400000),
]

# At the first frame: the indexed picture, the colour each index is shown in, and how many
# frames the canvas had before it. The canvas counts every frame put on it.
ANOTAR = """
    window.__cuadros = 0;
    const poner = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...a) {
      window.__cuadros++;
      return poner.apply(this, a);
    };
    window.morvelaModulo.morvelaAlcanzado = () => {
      const m = window.morvelaModulo;
      const f = window.__prueba.foto();
      let s = "";
      const ind = window.__prueba.ultima;
      for (let i = 0; i < ind.length; i += 8192)
        s += String.fromCharCode.apply(null, ind.subarray(i, i + 8192));
      window.__alcanzado = { sondeos: m._morvela_sondeos(), cuadros: window.__cuadros,
        coherente: f.coherente, colores: f.colores, indices: btoa(s),
        estado: document.getElementById("estado-programa").textContent };
    };
"""


@pytest.mark.parametrize("programa, reloj, pasos", CASOS, ids=[c[0] for c in CASOS])
def test_el_primer_cuadro_es_la_foto_de_morvelafoto_a_esas_pasadas_y_sigue_al_ritmo(
        pagina, tmp_path, programa, reloj, pasos):
    linea = nativo.ejecutar(programa, "-r", reloj, "-p", pasos, "-s", "a.png", carpeta=tmp_path)
    ancho, alto, _, filas, paleta = nativo.leer_png(tmp_path / "a.png")
    assert (ancho, alto) == (640, 480)
    esperada = b"".join(filas)

    pagina.abrir(f"?reloj={reloj}&pasos={pasos}&ritmo=1000")
    pagina.js(ANOTAR)
    pagina.clic(f"button[data-programa={programa}]")
    a = pagina.esperar(lambda: pagina.js("return window.__alcanzado"),
                       f"{programa} no llegó a {pasos} pasadas", 30)
    # Shown at the poll after the Nth, where morvelafoto takes its picture.
    assert a["sondeos"] == pasos + 1
    assert a["cuadros"] == 1, f"{a['cuadros'] - 1} cuadros dibujados antes de alcanzarlas"
    indices = base64.b64decode(a["indices"])
    distintos = sum(x != y for x, y in zip(indices, esperada))
    assert distintos == 0, f"{distintos} píxeles distintos de morvelafoto ({linea.strip()})"
    assert a["coherente"], "el lienzo no muestra la imagen indexada de forma coherente"
    for indice, color in a["colores"].items():
        r, g, b = paleta[int(indice)]
        assert color == (r << 16 | g << 8 | b), f"el color {indice} no es el de morvelafoto"
    assert a["estado"] == f"{programa} — 1 000 pasos/s", f"estado al alcanzarlas: {a['estado']}"
    # Then on at the chosen pace, from where it stood.
    pagina.pausa(1)
    hechas = pagina.sondeos() - pasos
    assert 300 < hechas < 3000, f"{hechas} pasadas en un segundo a 1000 pasos/s"
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.estado() == "lista", "el programa no terminó con la tecla", 10)
    assert pagina.errores() == [], "errores en la página"
