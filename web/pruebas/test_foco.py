"""Keys reach the program only while its picture has the focus: Tab moves the focus on and
ends nothing, a key on a button presses that button alone, and the picture shows both."""

import pytest

import gestos
from navegador import RELOJ


def foco(pagina):
    return pagina.js("""const a = document.activeElement;
        return a.id || a.dataset.ritmo || a.tagName;""")


def anillo(pagina):
    """The outline the focused picture wears, in CSS pixels (0: none)."""
    return pagina.js("""const s = getComputedStyle(document.getElementById("lienzo"));
        return s.outlineStyle === "none" ? 0 : parseFloat(s.outlineWidth);""")


def sigue(pagina):
    s = pagina.pasos()
    pagina.esperar(lambda: pagina.pasos() > s + 10000, "la simulación no siguió")
    assert pagina.estado() == "ejecutando", "la corrida terminó"


def test_tab_y_mayus_tab_mueven_el_foco_sin_terminar_la_corrida_y_el_aviso_dice_como_volver(pagina):
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}", "ejecutando")
    pagina.en_portada()
    assert foco(pagina) == "lienzo" and anillo(pagina) >= 2, "la imagen no muestra su foco"
    assert not pagina.visible("#sin-foco")
    pagina.pulsar("Enter")
    gestos.contar_teclas(pagina)
    sigue(pagina)
    pagina.pulsar("Tab")
    pagina.esperar(lambda: foco(pagina) != "lienzo", "Tab no movió el foco")
    assert foco(pagina) == "150000", f"Tab no fue al primer botón: {foco(pagina)}"
    assert anillo(pagina) == 0, "la imagen sin foco sigue con su anillo"
    pagina.esperar(lambda: pagina.visible("#sin-foco"), "no dice cómo devolver el foco")
    sigue(pagina)
    pagina.pulsar_a_la_vez(("Shift", "Tab"))
    pagina.esperar(lambda: foco(pagina) == "lienzo", "Mayús+Tab no volvió a la imagen")
    pagina.esperar(lambda: not pagina.visible("#sin-foco"), "el aviso siguió con el foco devuelto")
    pagina.pulsar_a_la_vez(("Shift", "Tab"))  # back past the picture: the page's start
    pagina.esperar(lambda: foco(pagina) != "lienzo", "Mayús+Tab no salió de la imagen")
    sigue(pagina)
    # Without the focus, a click on the picture gives it back and is no key.
    pagina.clic_en("#lienzo")
    pagina.esperar(lambda: foco(pagina) == "lienzo", "el clic no devolvió el foco a la imagen")
    sigue(pagina)
    assert gestos.teclas_dadas(pagina) == [], "Tab o el clic que da el foco llegaron al programa"
    pagina.pulsar("q")
    pagina.fin("morvela3")
    assert gestos.teclas_dadas(pagina) == [ord("q")]
    assert pagina.errores() == [], "errores en la página"


BOTONES = [  # tabs from the picture, key, what pressing the button does
    (2, "Space", "ritmo"),  # ×10
    (3, "Enter", "ritmo"),  # ×100
    (7, "Space", "pausa"),
    (7, "Enter", "pausa"),
]


@pytest.mark.parametrize("tabs, tecla, efecto", BOTONES,
                         ids=[f"{c[1]}-{c[0]}" for c in BOTONES])
def test_espacio_o_intro_en_un_boton_pulsan_el_boton_y_no_llegan_al_programa(pagina, tabs, tecla,
                                                                             efecto):
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    gestos.contar_teclas(pagina)
    sigue(pagina)
    for _ in range(tabs):
        pagina.pulsar("Tab")
    boton = pagina.js("return document.activeElement.outerHTML")
    assert pagina.js("return document.activeElement.tagName") == "BUTTON", boton
    pagina.pulsar(tecla)
    if efecto == "ritmo":
        pagina.esperar(lambda: pagina.js(
            "return document.activeElement.getAttribute('aria-pressed')") == "true",
            f"{tecla} no pulsó {boton}")
        ritmo = pagina.js("return Number(document.activeElement.dataset.ritmo)")
        assert pagina.ritmo() == ritmo
        sigue(pagina)
    else:
        pagina.esperar(lambda: pagina.estado_programa().endswith("en pausa"),
                       f"{tecla} en «pausa» no detuvo el programa")
        pagina.pulsar(tecla)  # the button again goes on
        pagina.esperar(lambda: "en pausa" not in pagina.estado_programa(), "la pausa no acabó")
        sigue(pagina)
    assert foco(pagina) != "lienzo", "el teclado perdió el botón"
    assert gestos.teclas_dadas(pagina) == [], f"{tecla} en un botón llegó al programa"
    for _ in range(tabs):
        pagina.pulsar_a_la_vez(("Shift", "Tab"))
    assert foco(pagina) == "lienzo", "Mayús+Tab no volvió por el mismo camino"
    pagina.pulsar("Enter")
    pagina.fin("morvela3")
    assert pagina.errores() == [], "errores en la página"
