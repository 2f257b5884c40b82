"""What the tests of the installable, offline edition share: a plain static server
(python3 -m http.server, as any static host serves), a copy of the edition to build again,
and the page's service worker and isolation as the page itself sees them."""

import contextlib
import http.client
import json
import re
import select
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from selenium.common.exceptions import WebDriverException

import navegador

AISLAR = {"Cross-Origin-Opener-Policy": "same-origin",
          "Cross-Origin-Embedder-Policy": "require-corp"}


@contextlib.contextmanager
def servidor_sencillo(carpeta):
    """python3 -m http.server on carpeta, which sends no header of its own; yields its address."""
    puerto = navegador._puerto_libre()
    with tempfile.TemporaryFile() as errores:
        proceso = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", str(puerto), "--bind", "127.0.0.1",
             "--directory", str(carpeta)], stdout=subprocess.PIPE, stderr=errores)
        try:
            listo, _, _ = select.select([proceso.stdout], [], [], 30)
            linea = proceso.stdout.readline().decode("utf-8", "replace") if listo else ""
            if f"port {puerto}" not in linea:
                errores.seek(0)
                raise RuntimeError(f"http.server no dijo su puerto: «{linea.strip()}» "
                                   f"{errores.read().decode('utf-8', 'replace')}")
            yield f"http://127.0.0.1:{puerto}/"
        finally:
            proceso.terminate()
            proceso.wait(10)
            proceso.stdout.close()


def pedir(direccion, ruta):
    """GET ruta from the server at direccion: status, headers (by any case) and body."""
    u = urllib.parse.urlsplit(direccion)
    c = http.client.HTTPConnection(u.hostname, u.port, timeout=10)
    try:
        c.request("GET", ruta)
        r = c.getresponse()
        return r.status, r.headers, r.read()
    finally:
        c.close()


def copia_de_la_edicion(destino):
    """web/dist copied to destino, to be built again there."""
    shutil.copytree(navegador.WEB / "dist", destino)
    return destino


def construir_otra(carpeta, version):
    """The build's last step, on carpeta, for another version of the project."""
    subprocess.run([navegador.WEB / "sin_conexion.sh", str(carpeta), version], check=True)


def version_construida(carpeta):
    """The version the build wrote into carpeta's service worker."""
    texto = (carpeta / "servicio.js").read_text(encoding="utf-8")
    return json.loads(re.search(r"^var VERSION = (\"[^\"]*\");$", texto, re.M).group(1))


def mirar(pagina, guion):
    """What guion returns in the page, or None while the page is being loaded again."""
    try:
        return pagina.js(guion)
    except WebDriverException:
        return None


ESTADO = """return (async () => ({
    aislada: window.crossOriginIsolated,
    controlada: !!navigator.serviceWorker.controller,
    estado: document.body ? document.body.dataset.estado : null,
    cargas: Number(sessionStorage.getItem("__cargas")),
    cajas: await caches.keys(),
    construccion: document.querySelector("meta[name=construccion]")?.content ?? null,
}))();"""

# Counts the loads of the tab's page, which the page's own reload must keep to one more.
CONTAR_CARGAS = """if (location.protocol.startsWith("http"))
    sessionStorage.setItem("__cargas", Number(sessionStorage.getItem("__cargas")) + 1);"""


def contar_cargas(pagina):
    pagina.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                  {"source": CONTAR_CARGAS})


def esperar_servida(pagina, cargas=0, segundos=30):
    """Waits for the page isolated, at its list, and served by its service worker, which has
    the build's files kept (it takes pages only once it has them), in its load number cargas
    or a later one (contar_cargas); returns what it saw."""
    vista = {}

    def lista():
        e = mirar(pagina, ESTADO)
        if e:
            vista.update(e)
        return e if e and e["aislada"] and e["controlada"] and e["estado"] == "lista" and \
            e["cargas"] >= cargas else None

    return pagina.esperar(lista, lambda: f"la página no quedó aislada y servida por su service "
                          f"worker: {vista}", segundos)


def sin_red(pagina):
    """The tab's network cut, as DevTools' offline does."""
    pagina.driver.execute_cdp_cmd("Network.enable", {})
    pagina.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


def corre_un_programa(pagina, programa):
    """Runs programa from the list: its title card, then the picture grows after a key, and
    another key brings the list back, in the same isolated page."""
    pagina.js("window.__antes = true")
    carta = pagina.portada(programa)
    pagina.pulsar("Enter")
    pagina.esperar_foto(lambda f: f["firma"] != carta["firma"] and f["encendidos"] > 200,
                        f"{programa} no dibujó nada tras la portada", 10)
    pagina.pulsar("Enter")
    pagina.fin(programa, 10)
    # Going back over the run's address must not lead to an earlier load of the page.
    assert pagina.js("return window.__antes && window.crossOriginIsolated"), \
        "tras la corrida, la página es otra carga, o no está aislada"
