"""Cross-origin isolation, which shared memory needs: the project's server sends its headers
with every answer; from a plain static server the page's service worker adds them, and the
page loads once more to have them."""

import navegador
import servicio
from navegador import RELOJ

# Pages, the module, the worker, the manifest, and errors of both kinds.
RUTAS = ["/", "/index.html?reloj=5", "/servicio.js", "/morvela.wasm", "/manifiesto.webmanifest",
         "/icono-256.png", "/no-existe.js", "/%00"]


def test_el_servidor_del_proyecto_manda_las_cabeceras_que_aislan_en_cada_respuesta(servidor):
    faltas = []
    for ruta in RUTAS:
        estado, cabeceras, _ = servicio.pedir(servidor, ruta)
        for nombre, valor in servicio.AISLAR.items():
            if cabeceras.get(nombre) != valor:
                faltas.append(f"{ruta} ({estado}): {nombre}: {cabeceras.get(nombre)}")
    assert not faltas, "respuestas sin aislar: " + "; ".join(faltas)


def test_servida_por_el_servidor_del_proyecto_la_pagina_queda_aislada_sin_recargarse(
        chromium, servidor):
    pagina = navegador.Pagina(chromium, servidor)
    servicio.contar_cargas(pagina)
    pagina.abrir()
    assert pagina.js("return window.crossOriginIsolated && typeof SharedArrayBuffer") == \
        "function", "la página del servidor del proyecto no quedó aislada"
    e = servicio.esperar_servida(pagina)
    assert e["cargas"] == 1, f"la página se cargó {e['cargas']} veces"


def test_servida_por_un_servidor_sencillo_la_pagina_se_recarga_una_vez_y_queda_aislada(chromium):
    with servicio.servidor_sencillo(navegador.WEB / "dist") as direccion:
        _, cabeceras, _ = servicio.pedir(direccion, "/")
        assert not [n for n in servicio.AISLAR if n in cabeceras], \
            f"http.server ya manda las cabeceras que aíslan: {dict(cabeceras)}"
        pagina = navegador.Pagina(chromium, direccion)
        servicio.contar_cargas(pagina)
        pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
        e = servicio.esperar_servida(pagina)
        assert e["cargas"] == 2, f"la página se cargó {e['cargas']} veces, no una más"
        assert pagina.js("return typeof SharedArrayBuffer") == "function"
        servicio.corre_un_programa(pagina, "morvela1")
        assert servicio.mirar(pagina, servicio.ESTADO)["cargas"] == 2, \
            "la página se volvió a cargar después"
        # A hard reload goes past the service worker, which then takes the page back.
        pagina.driver.execute_cdp_cmd("Page.reload", {"ignoreCache": True})
        e = servicio.esperar_servida(pagina, 4)
        assert e["cargas"] == 4, f"tras recargar sin caché, {e['cargas']} cargas y no 4"
        assert pagina.errores() == [], "errores en la página"
