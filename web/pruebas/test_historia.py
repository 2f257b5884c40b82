"""The browser's history and tabs: a run has its own address and tab title, Back ends it and
Forward starts it again, each program on the list is a link, and the last run is offered
again at the passes it reached."""

import alcance
from navegador import RELOJ


def direccion(pagina):
    return pagina.driver.current_url


def test_atras_termina_la_corrida_y_vuelve_a_la_lista_y_adelante_la_empieza_otra_vez(pagina):
    pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
    lista, titulo = direccion(pagina), pagina.driver.title
    pagina.portada("morvela3")
    assert direccion(pagina) == f"{pagina.base}?programa=morvela3&reloj={RELOJ}&ritmo=max"
    assert pagina.driver.title.startswith("morvela3"), pagina.driver.title
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 100000, "la simulación no avanzó")
    pagina.driver.back()
    pagina.fin("morvela3")
    assert direccion(pagina) == lista and pagina.driver.title == titulo
    pagina.driver.forward()
    pagina.esperar(lambda: pagina.estado() == "ejecutando", "Adelante no empezó la corrida")
    pagina.en_portada()  # a run of its own, from its start
    assert pagina.driver.title.startswith("morvela3")
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 100000, "la simulación no avanzó")
    # Ended by a key, the address is the list's again.
    pagina.pulsar("q")
    pagina.fin("morvela3")
    pagina.esperar(lambda: direccion(pagina) == lista, f"la dirección quedó en {direccion(pagina)}")
    assert pagina.driver.title == titulo
    assert pagina.errores() == [], "errores en la página"


def test_cada_programa_de_la_lista_es_un_enlace_que_se_abre_tambien_en_otra_pestana(pagina):
    pagina.abrir(f"?reloj={RELOJ}")
    enlaces = pagina.js("""return [...document.querySelectorAll("#lista a[data-programa]")]
        .map((a) => [a.dataset.programa, a.href]);""")
    assert len(enlaces) == 7
    for programa, href in enlaces:
        assert href == f"{pagina.base}?programa={programa}&reloj={RELOJ}", href
    # Ctrl and a click are the browser's (a new tab), not a run here: seen after the page's
    # own handler, and kept from going anywhere.
    pagina.js("""addEventListener("click", (e) => {
          window.__dejado = !e.defaultPrevented;
          e.preventDefault();
        }, {once: true});
        document.querySelector("a[data-programa=morvela2]").dispatchEvent(
          new MouseEvent("click", {bubbles: true, cancelable: true, ctrlKey: true}));""")
    assert pagina.js("return window.__dejado") is True, "la página se quedó el Ctrl+clic"
    assert pagina.estado() == "lista"
    # Its address alone opens the program, as in a tab of its own.
    pagina.abrir(dict(enlaces)["morvela3"], "ejecutando")
    assert pagina.js("return document.body.dataset.programa") == "morvela3"
    pagina.en_portada()
    assert pagina.js("return window.morvelaModulo._morvela_reloj()") == RELOJ
    assert pagina.errores() == [], "errores en la página"


def test_la_ultima_corrida_se_ofrece_en_la_lista_y_sigue_en_las_pasadas_que_alcanzo(pagina,
                                                                                     tmp_path):
    alcance.anotar(pagina)
    pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
    assert not pagina.visible("#ultima"), "se ofrece una corrida antes de ninguna"
    pagina.portada("morvela3")
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 1000000, "la simulación no avanzó")
    pagina.pulsar("q")  # the accident
    pagina.fin("morvela3")
    pasos = pagina.pasos()
    pagina.esperar(lambda: pagina.visible("#ultima"), "no se ofrece la última corrida")
    miles = f"{pasos:,}".replace(",", " ")
    receta = f"morvela3 — reloj {RELOJ} — {miles} pasos — máximo"
    enlace = f"{pagina.base}?programa=morvela3&reloj={RELOJ}&pasos={pasos}&ritmo=max"

    def ofrecida():
        return pagina.js("""return [document.getElementById("ultima-enlace").textContent,
            document.getElementById("ultima-receta").textContent,
            document.getElementById("ultima-enlace").href]""")

    assert ofrecida() == ["seguir la última corrida", receta, enlace]
    # Still there when the page is opened again, as after a closed tab.
    pagina.abrir("")
    pagina.esperar(lambda: pagina.visible("#ultima"), "la última corrida no se guardó")
    assert ofrecida() == ["seguir la última corrida", receta, enlace]
    pagina.clic("#ultima-enlace")
    a = alcance.primer_cuadro(pagina, "morvela3", pasos)
    alcance.igual_que_morvelafoto(a, "morvela3", RELOJ, pasos, tmp_path)
    assert "máximo" in a["estado"]
    pagina.pulsar("Enter")
    pagina.fin("morvela3", 8)
    assert pagina.errores() == [], "errores en la página"
