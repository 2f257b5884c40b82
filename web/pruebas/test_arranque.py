"""A run's start: the module each browser loads, and what the page is asked while a program's
first run waits for its walk to be compiled (keys, leaving), which reaches the run itself."""

import pytest

import alcance

SIN_SUSPENDER = "delete WebAssembly.Suspending;"


def modulos_cargados(pagina):
    return pagina.js("""return performance.getEntriesByType("resource")
        .map((r) => new URL(r.name).pathname.slice(1)).filter((n) => n.endsWith(".wasm"));""")


@pytest.mark.parametrize("suspende, modulo", [
    (True, "morvela-suspendible.wasm"),
    (False, "morvela.wasm"),
], ids=["suspende", "desenrolla"])
def test_cada_navegador_carga_su_modulo_y_dibuja_lo_que_morvelafoto(
        pagina, tmp_path, suspende, modulo):
    if not suspende:
        pagina.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                      {"source": SIN_SUSPENDER})
    alcance.anotar(pagina)
    programa, reloj, pasos = "morvela5", 60, 300000
    pagina.abrir(f"?reloj={reloj}&pasos={pasos}&ritmo=1000")
    assert modulos_cargados(pagina) == [modulo]
    pagina.clic(f"a[data-programa={programa}]")
    a = alcance.primer_cuadro(pagina, programa, pasos)
    alcance.igual_que_morvelafoto(a, programa, reloj, pasos, tmp_path)
    pagina.pulsar("Enter")
    pagina.fin(programa, 10)
    assert pagina.errores() == [], "errores en la página"


def test_una_tecla_al_empezar_llega_al_programa_y_volver_deja_la_corrida_sin_empezarla(pagina):
    pagina.abrir("?reloj=2001&ritmo=max")
    # The first run of each program: the key comes while its walk is being made ready (in the
    # click's own turn, which the run has only just left), and is the card's.
    pagina.js("""document.querySelector("a[data-programa=morvela1]").click();
        document.activeElement.dispatchEvent(
            new KeyboardEvent("keydown", {key: "Enter", bubbles: true}));""")
    pagina.esperar(lambda: pagina.sondeos() > 1000, "la tecla no le llegó a la portada", 10)
    pagina.pulsar("Enter")
    pagina.fin("morvela1", 10)
    # Leaving at once: the list comes back, and the program then runs as ever.
    pagina.js("""document.querySelector("a[data-programa=morvela3]").click();
        document.getElementById("volver").click();""")
    pagina.esperar(lambda: pagina.estado() == "lista", "volver no dejó la corrida", 10)
    pagina.portada("morvela3")
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.sondeos() > 1000, "morvela3 no siguió tras la portada", 10)
    pagina.pulsar("Enter")
    pagina.fin("morvela3", 10)
    assert pagina.errores() == [], "errores en la página"
