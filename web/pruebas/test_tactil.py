"""The page without a keyboard: a tap or click on the picture is a key, "volver a la lista" and
"pantalla completa", the status over the picture in full screen, and the browser's own keys."""

import re

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

import gestos
from navegador import RELOJ, sin_receta

# Seed 23 pauses within its first million passes: a beep, "espera de 5 s", then a key.
RELOJ_PAUSA = 23
MANDOS = "#ritmos button, #mandos button"


def posiciones(pagina):
    return pagina.js("""return [...document.querySelectorAll(arguments[0])].map((b) => {
        const r = b.getBoundingClientRect();
        return [b.textContent, r.left, r.top, r.width];
      });""", MANDOS)


def tocar_o_pulsar(pagina, como, selector, donde=None):
    if como == "toque":
        pagina.tocar(selector, donde)
    else:
        pagina.clic_en(selector, donde)


@pytest.mark.parametrize("como", ["toque", "clic"])
def test_un_toque_o_un_clic_en_la_imagen_quita_la_portada_y_luego_termina_el_programa(pagina, como):
    pagina.driver.set_window_size(1920, 1080)  # room for the status and the controls in a row
    pagina.abrir(f"?reloj={RELOJ}")
    # Where the list will stand again under the last tap.
    boton = pagina.centro("a[data-programa=morvela1]")
    pagina.portada("morvela3")
    x, y = boton
    assert pagina.js("""const r = document.getElementById("lienzo").getBoundingClientRect();
        return r.left < arguments[0] && arguments[0] < r.right &&
          r.top < arguments[1] && arguments[1] < r.bottom;""", x, y), "el botón no cae en la imagen"
    en_portada = pagina.estado_programa()
    antes = posiciones(pagina)
    tocar_o_pulsar(pagina, como, "#lienzo")
    pagina.esperar(lambda: pagina.pasos() > 0, f"el {como} no quitó la portada")
    pagina.esperar(lambda: pagina.estado_programa() != en_portada, "el estado no cambió")
    assert len(pagina.estado_programa()) < len(en_portada) - 10, "la prueba no acortó el estado"
    assert posiciones(pagina) == antes, "los mandos se movieron al cambiar el estado"
    tocar_o_pulsar(pagina, como, "#lienzo", boton)
    pagina.fin("morvela3")
    # The tap lands where the list now stands: it must not press the button there.
    pagina.pausa(0.5)
    assert pagina.estado() == "lista", f"el {como} que terminó el programa pulsó la lista"
    assert pagina.errores() == [], "errores en la página"


VOLVER = [  # programa, reloj, lo que dice el estado cuando se vuelve
    ("morvela0", RELOJ, "pausa: oprime una tecla"),  # its card
    ("morvela3", RELOJ, "máximo"),
    # The beep's wait, which no key cuts short.
    ("morvela41", RELOJ_PAUSA, "espera de 5 s"),
]


@pytest.mark.parametrize("programa, reloj, momento", VOLVER, ids=[c[0] for c in VOLVER])
def test_volver_a_la_lista_termina_el_programa_al_momento_aun_en_una_espera(pagina, programa,
                                                                           reloj, momento):
    pagina.abrir(f"?reloj={reloj}&ritmo=max")
    pagina.portada(programa)
    if momento != "pausa: oprime una tecla":
        pagina.pulsar("Enter")
    pagina.esperar(lambda: momento in pagina.estado_programa(),
                   f"el estado no llegó a «{momento}»", 10)
    pagina.clic("#volver")
    pagina.fin(programa, 1)
    assert pagina.errores() == [], "errores en la página"


def opacidad(pagina):
    return float(pagina.js("return getComputedStyle(document.getElementById('rotulo')).opacity"))


def test_morvela41_en_pantalla_completa_el_rotulo_dice_la_espera_y_un_toque_responde_a_la_pausa(pagina):
    # At this pace the pause comes within a second, and the next one half a minute later.
    pagina.abrir(f"?reloj={RELOJ_PAUSA}&ritmo=1500000")
    pagina.portada("morvela41")
    pagina.clic("#completa")
    pagina.esperar(lambda: pagina.js("return document.fullscreenElement?.id") == "marco",
                   "la imagen no pasó a pantalla completa")
    pagina.esperar(lambda: opacidad(pagina) == 1, "en la portada no se ve el rótulo")
    assert sin_receta(pagina.js("return document.getElementById('rotulo').textContent")) == \
        "morvela41 — 1 500 000 pasos/s — pausa: oprime una tecla"
    pagina.tocar("#marco")
    pagina.esperar(lambda: "espera de 5 s" in pagina.estado_programa(),
                   "no llegó la espera del pitido", 10)
    pagina.pausa(2.5)  # longer than a pace's passing notice: this one stays
    assert opacidad(pagina) == 1, "el rótulo no se queda durante la espera"
    # Over the picture, never in it: the canvas is the program's picture alone.
    pagina.esperar_foto(lambda f: f["coherente"], "el rótulo se dibujó en el lienzo")
    dentro = pagina.js("""const r = document.getElementById("rotulo").getBoundingClientRect();
        const l = document.getElementById("lienzo").getBoundingClientRect();
        return r.left >= l.left && r.right <= l.right && r.top >= l.top && r.bottom <= l.bottom;""")
    assert dentro, "el rótulo no está sobre la imagen"
    pagina.esperar(lambda: pagina.estado_programa().endswith("pausa: oprime una tecla"),
                   "no llegó la pausa", 10)
    pagina.esperar(lambda: opacidad(pagina) == 1, "el rótulo no se ve en la pausa")
    s = pagina.pasos()
    # The fade out, sampled at every frame from the tap that answers the pause on.
    pagina.js("""window.__opacidades = [];
        const mirar = () => {
          window.__opacidades.push(
            Number(getComputedStyle(document.getElementById("rotulo")).opacity));
          if (window.__opacidades.length < 90) requestAnimationFrame(mirar);
        };
        requestAnimationFrame(mirar);""")
    pagina.tocar("#marco")
    pagina.esperar(lambda: pagina.pasos() > s + 1000, "el toque no respondió a la pausa")
    assert pagina.estado() == "ejecutando", "el toque de la pausa terminó el programa"
    vistas = pagina.esperar(lambda: pagina.js(
        "return window.__opacidades.length >= 90 && window.__opacidades"), "sin cuadros")
    assert vistas[-1] == 0, "el rótulo no se fue tras la pausa"
    assert any(0.1 < v < 0.9 for v in vistas), f"el rótulo no se desvaneció: {vistas}"
    # A change of pace shows for a moment.
    pagina.rueda("#lienzo", 120)
    pagina.esperar(lambda: opacidad(pagina) == 1, "el rótulo no mostró el cambio de ritmo")
    assert "pasos/s" in pagina.js("return document.getElementById('rotulo').textContent")
    pagina.esperar(lambda: opacidad(pagina) == 0, "el rótulo del ritmo no se fue", 4)
    pagina.pulsar("q")
    pagina.fin("morvela41")
    assert pagina.js("return document.fullscreenElement") is None, \
        "la pantalla completa siguió tras el programa"
    assert pagina.errores() == [], "errores en la página"


ATAJOS = [  # teclas, de una vez
    ("Control", "="), ("Control", "-"), ("Control", "0"), ("Alt", "x"), ("F11",), ("F12",),
]


def test_los_atajos_del_navegador_quedan_para_el_navegador_y_no_terminan_el_programa(pagina):
    pagina.abrir(f"?reloj={RELOJ}")
    pagina.js("""window.__prevenidas = [];
        addEventListener("keydown", (e) => window.__prevenidas.push(e.defaultPrevented));""")
    pagina.portada("morvela3")
    pagina.pulsar_a_la_vez(("Control", "="))
    pagina.pausa(0.2)
    assert pagina.pasos() == 0, "Ctrl+= quitó la portada"
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 0, "la tecla no quitó la portada")
    pagina.teclas()
    pagina.js("window.__prevenidas = []")
    for atajo in ATAJOS:
        pagina.pulsar_a_la_vez(atajo)
    s = pagina.pasos()
    pagina.pausa(0.3)
    assert pagina.estado() == "ejecutando", "un atajo del navegador terminó el programa"
    pagina.esperar(lambda: pagina.pasos() > s, "la simulación no siguió")
    llegadas = [k for k, _ in pagina.teclas()]
    assert [k for k in llegadas if k not in ("Control", "Alt")] == [a[-1] for a in ATAJOS], \
        f"no llegaron todos los atajos a la página: {llegadas}"
    assert not any(pagina.js("return window.__prevenidas")), "la página se quedó un atajo"
    pagina.pulsar("a")
    pagina.fin("morvela3")


GESTOS = {  # what a finger does over the picture that is no key
    "deslizar hacia arriba": lambda p: gestos.deslizar(p, "#lienzo", 0, -220),
    "deslizar de lado": lambda p: gestos.deslizar(p, "#lienzo", 160, 0),
    "pellizcar": lambda p: gestos.pellizcar(p, "#lienzo"),
}


@pytest.mark.parametrize("nombre", GESTOS)
def test_un_dedo_que_se_mueve_no_es_una_tecla_y_un_toque_si(pagina, nombre):
    gesto = GESTOS[nombre]
    # At the default pace, so the trunk is far from done when the last tap comes.
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}", "ejecutando")
    pagina.en_portada()
    gestos.contar_teclas(pagina)
    gesto(pagina)
    # A tap after it: a key the gesture gave would have come first.
    pagina.tocar("#lienzo")
    pagina.esperar(lambda: pagina.pasos() > 0, "el toque no quitó la portada")
    assert gestos.teclas_dadas(pagina) == [13], f"«{nombre}» en la portada fue una tecla"
    gesto(pagina)
    s = pagina.pasos()
    pagina.esperar(lambda: pagina.pasos() > s + 10000, "la simulación no siguió")
    assert pagina.estado() == "ejecutando", f"«{nombre}» terminó la corrida"
    pagina.tocar("#lienzo")
    pagina.fin("morvela3")
    assert gestos.teclas_dadas(pagina) == [13, 13], f"«{nombre}» fue una tecla"
    assert pagina.errores() == [], "errores en la página"


def pausar(pagina, como):
    if como == "toque largo":
        gestos.mantener(pagina, "#lienzo")
    elif como == "clic derecho":
        lienzo = pagina.driver.find_element(By.CSS_SELECTOR, "#lienzo")
        ActionChains(pagina.driver).context_click(lienzo).perform()
    else:
        pagina.clic("#pausa")


@pytest.mark.parametrize("como", ["toque largo", "clic derecho", "botón"])
def test_un_toque_largo_el_clic_derecho_o_el_boton_pausan_y_otra_vez_dejan_seguir(pagina, como):
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}&ritmo=max", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 1000000, "la simulación no avanzó")
    gestos.contar_teclas(pagina)
    pausar(pagina, como)
    pagina.en_pausa(lambda: f"«{como}» no detuvo el programa: {pagina.estado_completo()}",
                    lambda p: p.estado_completo().endswith(" pasos — en pausa"))
    assert pagina.js("return document.getElementById('pausa').getAttribute('aria-pressed')") \
        == "true", "el botón no dice que está en pausa"
    # Held at a pass: the line gives every digit of the passes, as the window does.
    detenido = pagina.pasos()
    escritos = re.search(r"— ([\d ]+) pasos — en pausa$", pagina.estado_completo()).group(1)
    assert int(escritos.replace(" ", "")) == detenido, \
        f"la línea dice {escritos} pasos; van {detenido}"
    assert pagina.pasos() == detenido, "hubo pasadas durante la pausa"
    pausar(pagina, como)
    pagina.esperar(lambda: pagina.pasos() > detenido, f"«{como}» otra vez no lo dejó seguir")
    pagina.esperar(lambda: "en pausa" not in pagina.estado_programa(), "la línea sigue en pausa")
    assert pagina.estado() == "ejecutando", f"«{como}» terminó la corrida"
    assert pagina.js("return document.getElementById('pausa').getAttribute('aria-pressed')") \
        == "false"
    assert gestos.teclas_dadas(pagina) == [], f"«{como}» llegó al programa como tecla"
    pagina.pulsar("q")
    pagina.fin("morvela3")
    assert pagina.errores() == [], "errores en la página"


CONTAR_CLICS = """if (window.__clics === undefined) {
      window.__clics = 0;
      document.addEventListener("click", () => window.__clics++, true);
    }"""


def tocar_boton(pagina, selector):
    """A tap on a button, once its click has been handled."""
    n = pagina.js("return window.__clics")
    pagina.tocar(selector)
    pagina.esperar(lambda: pagina.js("return window.__clics") > n, f"el toque no pulsó {selector}")


def test_los_botones_menos_y_mas_recorren_a_toques_la_escala_de_ritmos_de_la_rueda(pagina):
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.js(CONTAR_CLICS)

    def ritmo():
        return pagina.ritmo()

    def hasta_el_fondo():
        vistos = [ritmo()]
        while len(vistos) < 2 or vistos[-1] != vistos[-2]:  # the bottom holds
            assert len(vistos) < 30, f"− no llega al fondo: {vistos}"
            tocar_boton(pagina, "#mas-lento")
            vistos.append(ritmo())
        return vistos[:-1]

    bajada = hasta_el_fondo()
    subida = [ritmo()]
    while subida[-1] != 0:
        assert len(subida) < 30, f"+ no llega al máximo: {subida}"
        tocar_boton(pagina, "#mas-rapido")
        subida.append(ritmo())
    assert "máximo" in pagina.estado_programa()
    hasta_el_fondo()
    rueda = [ritmo()]
    while rueda[-1] != 0:
        assert len(rueda) < 30, f"la rueda no llega al máximo: {rueda}"
        pagina.rueda("#lienzo", -120)
        pagina.esperar(lambda: ritmo() != rueda[-1], "la rueda no subió el ritmo")
        rueda.append(ritmo())
    # Every step of the wheel, from its bottom to flat out, and down from the default.
    assert subida == rueda, f"a toques {subida}, con la rueda {rueda}"
    assert bajada == [r for r in reversed(subida) if 0 < r <= bajada[0]], \
        f"bajando desde {bajada[0]}: {bajada}; la escala: {subida}"
    pagina.tocar("#lienzo")
    pagina.fin("morvela3")
    assert pagina.errores() == [], "errores en la página"
