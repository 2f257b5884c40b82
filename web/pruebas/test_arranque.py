"""A run's start: the one module the page and its Worker load, isolated or not, and what the
page is asked while a program's first run waits for its walk to be compiled (keys, leaving),
which reaches the run itself."""

import pytest

import alcance
import navegador
from test_receta import guardar_y_comparar


def modulos_cargados(pagina):
    return pagina.js("""return performance.getEntriesByType("resource")
        .map((r) => new URL(r.name).pathname.slice(1)).filter((n) => n.endsWith(".wasm"));""")


# The passes the program makes while the page's own thread is kept busy for a while: only a
# program on another thread makes any, and only shared memory shows them meanwhile.
OCUPADA = """const c = window.morvelaCorrida;
    const n0 = c.pasos();
    const fin = performance.now() + 300;
    while (performance.now() < fin) { /* the page's thread held */ }
    return c.pasos() - n0;"""


# Whether the page is isolated, shares memory with the Worker, and what its notice says.
def aislamiento(pagina):
    return pagina.js("""return { aislada: crossOriginIsolated,
        compartida: window.morvelaCorrida.compartida,
        aviso: document.getElementById("aviso").textContent };""")


def test_servida_por_el_proyecto_la_pagina_esta_aislada_y_el_programa_corre_en_el_worker(
        pagina, tmp_path):
    alcance.anotar(pagina)
    programa, reloj, pasos = "morvela5", 60, 300000
    pagina.abrir(f"?reloj={reloj}&pasos={pasos}&ritmo=1000")
    corrida = aislamiento(pagina)
    assert corrida == {"aislada": True, "compartida": True, "aviso": ""}
    assert modulos_cargados(pagina) == ["morvela.wasm"]
    pagina.clic(f"a[data-programa={programa}]")
    a = alcance.primer_cuadro(pagina, programa, pasos)
    alcance.igual_que_morvelafoto(a, programa, reloj, pasos, tmp_path)
    pagina.clic("#ritmos button[data-ritmo=max]")
    pagina.esperar(lambda: pagina.js("return window.morvelaModulo._morvela_ritmo_actual()") == 0,
                   "el ritmo máximo no llegó al programa")
    assert pagina.js(OCUPADA) > 0, "el programa no avanzó con la página ocupada"
    pagina.pulsar("Enter")
    pagina.fin(programa, 10)
    assert pagina.errores() == [], "errores en la página"


# A browser without service workers, which would otherwise isolate the page on a server that
# does not (a page served from file:// has none either).
SIN_SERVICE_WORKER = "delete Navigator.prototype.serviceWorker;"


def sin_aislar(chromium, base):
    chromium.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                             {"source": SIN_SERVICE_WORKER})
    return navegador.Pagina(chromium, base)


def test_sin_cabeceras_la_pagina_lo_dice_y_corre_el_worker_por_mensajes(chromium, tmp_path):
    with navegador.servir_sin_aislar() as base:
        pagina = sin_aislar(chromium, base)
        alcance.anotar(pagina)
        programa, reloj, pasos = "morvela3", 1999, 200000
        pagina.abrir(f"?reloj={reloj}&pasos={pasos}")
        corrida = aislamiento(pagina)
        assert not corrida["aislada"] and not corrida["compartida"]
        assert "no está aislada" in corrida["aviso"], corrida["aviso"]
        pagina.clic(f"a[data-programa={programa}]")
        a = alcance.primer_cuadro(pagina, programa, pasos)
        alcance.igual_que_morvelafoto(a, programa, reloj, pasos, tmp_path)
        # The run goes on, shown by message, and leaving it brings the list back.
        pagina.esperar(lambda: pagina.pasos() > pasos + 10000, "la corrida no siguió")
        pagina.clic("#volver")
        pagina.esperar(lambda: pagina.estado() == "lista", "volver no dejó la corrida", 10)
        pagina.clic(f"a[data-programa={programa}]")
        a2 = pagina.esperar(lambda: pagina.js(
            "return window.__alcanzado && window.__alcanzado.ms > arguments[0] ? "
            "window.__alcanzado : null", a["ms"]), "la segunda corrida no llegó", 30)
        assert a2["indices"] == a["indices"], "la segunda corrida no dibujó lo mismo"
        assert pagina.errores() == [], "errores en la página"


def test_una_tecla_al_empezar_llega_al_programa_y_volver_deja_la_corrida_sin_empezarla(pagina):
    pagina.abrir("?reloj=2001&ritmo=max")
    # The first run of each program: the key comes while its walk is being made ready (in the
    # click's own turn, which the run has only just left), and is the card's.
    pagina.js("""document.querySelector("a[data-programa=morvela1]").click();
        document.activeElement.dispatchEvent(
            new KeyboardEvent("keydown", {key: "Enter", bubbles: true}));""")
    pagina.esperar(lambda: pagina.pasos() > 1000, "la tecla no le llegó a la portada", 10)
    pagina.pulsar("Enter")
    pagina.fin("morvela1", 10)
    # Leaving at once: the list comes back, and the program then runs as ever.
    pagina.js("""document.querySelector("a[data-programa=morvela3]").click();
        document.getElementById("volver").click();""")
    pagina.esperar(lambda: pagina.estado() == "lista", "volver no dejó la corrida", 10)
    pagina.portada("morvela3")
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 1000, "morvela3 no siguió tras la portada", 10)
    pagina.pulsar("Enter")
    pagina.fin("morvela3", 10)
    assert pagina.errores() == [], "errores en la página"


def test_sin_cabeceras_una_tecla_rehace_la_corrida_y_la_imagen_sigue_siendo_la_de_morvelafoto(
        chromium):
    with navegador.servir_sin_aislar() as base:
        pagina = sin_aislar(chromium, base)
        # morvela5 seeds after its card: the key that takes the card away is the first the
        # run is repeated with.
        pagina.abrir(f"?programa=morvela5&reloj={navegador.RELOJ}", "ejecutando")
        pagina.en_portada()
        pagina.pulsar("Enter")
        pagina.esperar(lambda: pagina.pasos() > 100000, "la tecla no llegó al programa", 15)
        _, pasos, _ = guardar_y_comparar(pagina, "morvela5")
        assert pasos > 100000
        pagina.pulsar("Enter")
        pagina.fin("morvela5", 15)
        assert pagina.errores() == [], "errores en la página"
