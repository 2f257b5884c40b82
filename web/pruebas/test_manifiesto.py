"""The manifest that makes the edition installable: valid, linked from the page, read by
Chromium without an error, naming icons the server has, of the type and size it says."""

import json
import struct
import urllib.parse

import servicio

MIEMBROS = ["name", "short_name", "icons", "start_url", "scope", "display", "theme_color",
            "background_color"]


def tamano_png(datos):
    assert datos[:8] == b"\x89PNG\r\n\x1a\n" and datos[12:16] == b"IHDR", "no es un PNG"
    return struct.unpack(">II", datos[16:24])


def test_la_pagina_enlaza_un_manifiesto_valido_cuyos_iconos_existen(pagina, servidor):
    pagina.abrir()
    enlace = pagina.js("return document.querySelector('link[rel=manifest]')?.href")
    assert enlace, "la página no enlaza ningún manifiesto"
    estado, cabeceras, cuerpo = servicio.pedir(servidor, urllib.parse.urlsplit(enlace).path)
    assert estado == 200 and cabeceras.get("Content-Type") == "application/manifest+json", \
        f"el manifiesto se sirve con {estado} {cabeceras.get('Content-Type')}"
    m = json.loads(cuerpo)
    faltan = [c for c in MIEMBROS if not m.get(c)]
    assert not faltan, f"le faltan al manifiesto: {faltan}"
    assert urllib.parse.urljoin(enlace, m["scope"]) == servidor
    assert urllib.parse.urljoin(enlace, m["start_url"]).startswith(servidor)

    # As Chromium reads it: no error, and nothing that keeps the edition from installing.
    leido = pagina.driver.execute_cdp_cmd("Page.getAppManifest", {})
    assert leido["url"] == enlace and leido["errors"] == [], f"Chromium lo lee con {leido}"
    trabas = pagina.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
    assert trabas["installabilityErrors"] == [], f"no se puede instalar: {trabas}"

    for icono in m["icons"]:
        ruta = urllib.parse.urlsplit(urllib.parse.urljoin(enlace, icono["src"])).path
        estado, cabeceras, datos = servicio.pedir(servidor, ruta)
        assert estado == 200, f"{ruta}: {estado}"
        assert cabeceras.get("Content-Type") == icono["type"] == "image/png", \
            f"{ruta}: {cabeceras.get('Content-Type')}, {icono.get('type')} en el manifiesto"
        ancho, alto = tamano_png(datos)
        assert icono["sizes"] == f"{ancho}x{alto}", f"{ruta} mide {ancho}x{alto}, no {icono['sizes']}"
