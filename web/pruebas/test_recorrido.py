"""The seven programs in turn on one page, so each start also checks that the one before left
nothing behind (screen, palette, keys). morvela3 runs again last, after morvela5's palettes."""

import pytest

import navegador
from navegador import RELOJ

RECORRIDO = [  # programa, tecla que quita la portada, tecla que termina, crece, espera del fin
    ("morvela0", "Enter", "Escape", False, 3),
    ("morvela1", "a", "Space", False, 3),
    ("morvela2", "Space", "x", False, 3),
    ("morvela3", "ArrowDown", "Enter", True, 3),
    # Restarts after about four million passes, then waits five seconds before the key counts.
    ("morvela4", "Enter", "q", False, 9),
    ("morvela41", "Escape", "Enter", True, 3),
    ("morvela5", "Enter", "Enter", True, 3),
    ("morvela3", "z", "Enter", True, 3),
]


@pytest.fixture(scope="module")
def compartida(servidor):
    with navegador.abrir_chromium() as driver:
        yield navegador.Pagina(driver, servidor)


@pytest.mark.parametrize("programa, tecla, final, crece, espera", RECORRIDO,
                         ids=[f"{c[0]}-{c[1]}" for c in RECORRIDO])
def test_portada_tecla_la_imagen_cambia_tecla_y_vuelve_la_lista(compartida, programa, tecla,
                                                                final, crece, espera):
    p = compartida
    if p.url is None:
        p.abrir(f"?reloj={RELOJ}")
    try:
        p.portada(programa)
        p.pulsar(tecla)
        # The canvas catches up with the module at the page's next frame.
        incoherente = "el lienzo no muestra la imagen indexada de forma coherente"
        a = p.esperar_sin_faltas(p.foto, lambda f: (
            [] if f["pasos"] > 0 else ["la simulación no arrancó tras la tecla"]) + (
            [] if f["coherente"] else [incoherente]))
        b = p.esperar_sin_faltas(p.foto, lambda f: (
            [] if f["firma"] != a["firma"] and
            (not crece or f["encendidos"] > a["encendidos"] + 20) else
            ["el dibujo no crece" if crece else "la imagen del lienzo no cambia"]) + (
            [] if f["coherente"] else [incoherente]), 3)
        p.pulsar(final)
        p.fin(programa, espera)
        assert p.errores() == [], "errores en la página"
    except BaseException:
        p.url = None  # a program may still be running: the next case starts afresh
        raise
