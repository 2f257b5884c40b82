"""The edition after one visit, without network: the service worker keeps this build's files
and serves the page, the module and its icons from them; another build replaces them."""

import json
import re

import pytest

import navegador
import servicio
from navegador import RELOJ


@pytest.mark.parametrize("sencillo", [False, True], ids=["servir", "estatico"])
def test_tras_una_visita_sin_red_la_pagina_abre_la_lista_y_corre_un_programa(chromium, sencillo):
    servir = (servicio.servidor_sencillo(navegador.WEB / "dist") if sencillo
              else navegador.servir())
    with servir as direccion:
        pagina = navegador.Pagina(chromium, direccion)
        pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
        servicio.esperar_servida(pagina)
    # No server any more, and the tab offline besides.
    with pytest.raises(OSError):
        servicio.pedir(direccion, "/")
    servicio.sin_red(pagina)
    pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
    assert pagina.js("return navigator.onLine") is False, "la pestaña no quedó sin red"
    e = servicio.esperar_servida(pagina)
    assert len(e["cajas"]) == 1, f"copias guardadas: {e['cajas']}"
    servicio.corre_un_programa(pagina, "morvela3")
    # The list's pictures too.
    rotas = pagina.js("""return [...document.querySelectorAll("img.miniatura")]
        .filter((i) => !i.complete || i.naturalWidth === 0).map((i) => i.src);""")
    assert rotas == [], f"miniaturas sin cargar: {rotas}"
    assert pagina.errores() == [], "errores en la página"


def test_otra_construccion_reemplaza_la_copia_guardada(chromium, tmp_path):
    carpeta = servicio.copia_de_la_edicion(tmp_path / "dist")
    antes = servicio.version_construida(carpeta)
    with servicio.servidor_sencillo(carpeta) as direccion:
        pagina = navegador.Pagina(chromium, direccion)
        servicio.contar_cargas(pagina)
        pagina.abrir()
        e = servicio.esperar_servida(pagina)
        assert e["cajas"] == ["morvela-" + antes], f"copias guardadas: {e['cajas']}"
        # Another version of the project, whose page differs.
        indice = carpeta / "index.html"
        indice.write_text(indice.read_text(encoding="utf-8").replace(
            "<head>", '<head>\n<meta name="construccion" content="otra">', 1), encoding="utf-8")
        servicio.construir_otra(carpeta, "9.9.9")
        despues = servicio.version_construida(carpeta)
        assert despues.startswith("9.9.9-") and despues != antes

        # The next visit finds it, keeps it and, before any program starts, loads the page
        # again from it, which leaves only its copy.
        pagina.abrir()
        cargas = e["cargas"] + 2
        e = servicio.esperar_servida(pagina, cargas)
        assert e["cargas"] == cargas, f"{e['cargas']} cargas y no {cargas}"
        assert e["construccion"] == "otra", "la página no es la de la nueva construcción"
        assert e["cajas"] == ["morvela-" + despues], f"copias guardadas: {e['cajas']}"
    # And without the server, the new build's page.
    pagina.abrir()
    e = servicio.esperar_servida(pagina)
    assert e["construccion"] == "otra", "sin red, la página no es la de la nueva construcción"


def lista_y_version(carpeta):
    texto = (carpeta / "servicio.js").read_text(encoding="utf-8")
    archivos = json.loads(re.search(r"var ARCHIVOS = (\[.*?\]);", texto, re.S).group(1))
    return servicio.version_construida(carpeta), archivos


def test_la_version_guardada_sigue_a_los_archivos_de_la_construccion(tmp_path):
    carpeta = servicio.copia_de_la_edicion(tmp_path / "dist")
    servicio.construir_otra(carpeta, "1.2.3")
    version, archivos = lista_y_version(carpeta)
    assert version.startswith("1.2.3-")
    for falta in ["index.html", "pagina.js", "manifiesto.webmanifest", "icono-256.png"]:
        assert falta in archivos, f"{falta} no se guarda"
    assert "servicio.js" not in archivos
    servicio.construir_otra(carpeta, "1.2.3")
    assert lista_y_version(carpeta) == (version, archivos), "los mismos archivos, otra versión"
    # A file the build changes, and one it adds in a folder of its own.
    with open(carpeta / "pagina.js", "a", encoding="utf-8") as f:
        f.write("\n")
    (carpeta / "nueva").mkdir()
    (carpeta / "nueva" / "modulo con espacio.js").write_text("", encoding="utf-8")
    servicio.construir_otra(carpeta, "1.2.3")
    otra, otros = lista_y_version(carpeta)
    assert otra.startswith("1.2.3-") and otra != version, "otros archivos, la misma versión"
    assert sorted(set(otros) - set(archivos)) == ["nueva/modulo%20con%20espacio.js"]
