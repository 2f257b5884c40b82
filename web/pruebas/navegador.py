"""What the browser tests and the web benchmark share: web/servir.sh on a free port, Debian's
Chromium driven by Selenium through Debian's chromedriver, and the page of the web edition
with a person's keys, clicks and wheel. Where WebDriver has no verb (a key's auto-repeat,
Caps Lock) the same connection sends the DevTools command."""

import contextlib
import os
import pathlib
import re
import select
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

WEB = pathlib.Path(__file__).resolve().parent.parent
SONDAS = (pathlib.Path(__file__).parent / "sondas.js").read_text(encoding="utf-8")

# A clock whose morvela41 run has no pause in its first 100 million passes, so a key ends it.
RELOJ = 2001
NEGRO = 0x000000
BLANCO = 0xFFFFFF


def sin_receta(estado):
    """A status without the run's recipe (" — reloj S — N pasos")."""
    return re.sub(r" — reloj \d+ — [\d ]+ pasos", "", estado)


class Falta(Exception):
    """Something the tests need is missing; the message names the Debian package."""


def _programa(ajuste, nombres, paquete):
    ruta = os.environ.get(ajuste)
    if ruta:
        if not (os.path.isfile(ruta) and os.access(ruta, os.X_OK)):
            raise Falta(f"{ajuste} no es un programa ejecutable: «{ruta}»")
        return ruta
    for nombre in nombres:
        ruta = shutil.which(nombre)
        if ruta:
            return ruta
    raise Falta(f"no se encuentra {nombres[0]} en el PATH (paquete {paquete} de Debian; "
                f"{ajuste} puede decir dónde está)")


# Debian's, found on the PATH, never a downloaded one.
def chromium():
    return _programa("MORVELA_CHROMIUM", ["chromium", "chromium-browser"], "chromium")


def chromedriver():
    return _programa("MORVELA_CHROMEDRIVER", ["chromedriver"], "chromium-driver")


def _puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def servir():
    """web/servir.sh itself, as the README has a person start it; yields its address."""
    puerto = _puerto_libre()
    with tempfile.TemporaryFile() as errores:
        proceso = subprocess.Popen([WEB / "servir.sh"], stdout=subprocess.PIPE, stderr=errores,
                                   env={**os.environ, "MORVELA_PUERTO": str(puerto)})
        try:
            listo, _, _ = select.select([proceso.stdout], [], [], 30)
            linea = proceso.stdout.readline().decode("utf-8", "replace") if listo else ""
            direccion = f"http://127.0.0.1:{puerto}/"
            if direccion not in linea:
                errores.seek(0)
                raise RuntimeError(f"web/servir.sh no dijo su dirección: «{linea.strip()}» "
                                   f"{errores.read().decode('utf-8', 'replace')}")
            yield direccion
        finally:
            proceso.terminate()
            try:
                proceso.wait(10)
            except subprocess.TimeoutExpired:
                proceso.kill()
                proceso.wait()
            proceso.stdout.close()


@contextlib.contextmanager
def servir_sin_aislar():
    """web/dist as a plain static server serves it (python3 -m http.server), with no COOP or
    COEP headers; yields its address."""
    puerto = _puerto_libre()
    proceso = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                str(puerto), "--directory", str(WEB / "dist")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        fin = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", puerto), 1).close()
                break
            except OSError:
                if proceso.poll() is not None or time.monotonic() > fin:
                    raise RuntimeError("python3 -m http.server no llegó a escuchar") from None
                time.sleep(0.05)
        yield f"http://127.0.0.1:{puerto}/"
    finally:
        proceso.terminate()
        proceso.wait(10)


# Headless, with nothing of its own going to the network. Without the three background flags
# a page not in front is throttled, and timings in tests drift; sRGB keeps the canvas's
# colours the page's own.
OPCIONES = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows",
    "--disable-renderer-backgrounding",
    "--disable-dev-shm-usage",
    "--force-color-profile=srgb",
    "--hide-scrollbars",
    "--mute-audio",
    "--window-size=1280,800",
]


@contextlib.contextmanager
def abrir_chromium():
    """A Chromium of its own, on a fresh profile; downloads go to driver.descargas."""
    carpeta = tempfile.mkdtemp(prefix="morvela-chromium-")
    try:
        opciones = webdriver.ChromeOptions()
        opciones.binary_location = chromium()
        for opcion in OPCIONES:
            opciones.add_argument(opcion)
        opciones.add_argument(f"--user-data-dir={carpeta}/perfil")
        # Chromium will not start as root inside its sandbox; any other user keeps it.
        if os.geteuid() == 0:
            opciones.add_argument("--no-sandbox")
        descargas = os.path.join(carpeta, "descargas")
        opciones.add_experimental_option("prefs", {"download.default_directory": descargas,
                                                   "download.prompt_for_download": False})
        registro = os.path.join(carpeta, "chromium.log")
        with open(registro, "wb") as salida:
            # The browser's own lines too: they say why it would not start.
            servicio = Service(chromedriver(), log_file=salida,
                               service_args=["--enable-chrome-logs"])
            try:
                driver = webdriver.Chrome(service=servicio, options=opciones)
            except WebDriverException as e:
                texto = pathlib.Path(registro).read_text(errors="replace")
                if "No usable sandbox" in texto:
                    raise Falta("Chromium no tiene con qué aislar sus procesos "
                                "(falta el paquete chromium-sandbox de Debian)") from None
                raise RuntimeError(f"Chromium no arrancó: {e.msg}\n{texto[-4000:]}") from None
            driver.descargas = descargas
            try:
                yield driver
            finally:
                driver.quit()
    finally:
        shutil.rmtree(carpeta, ignore_errors=True)


# Key names as the tests write them: a single character, or one of these.
TECLAS = {
    "Enter": Keys.RETURN,
    "Pause": Keys.PAUSE,
    "Escape": Keys.ESCAPE,
    "Space": Keys.SPACE,
    "ArrowDown": Keys.ARROW_DOWN,
    "ArrowRight": Keys.ARROW_RIGHT,
    "F2": Keys.F2,
    "F11": Keys.F11,
    "F12": Keys.F12,
    "Tab": Keys.TAB,
    "Shift": Keys.SHIFT,
    "Control": Keys.CONTROL,
    "Alt": Keys.ALT,
}
# Keys WebDriver cannot press, as DevTools names them: key, code and virtual key code.
TECLAS_CDP = {"CapsLock": ("CapsLock", "CapsLock", 20)}


def _tecla(nombre):
    if nombre in TECLAS:
        return TECLAS[nombre]
    if len(nombre) == 1:
        return nombre
    raise ValueError(f"tecla desconocida: {nombre}")


class Pagina:
    """The web edition in the driver's tab, with the probes of sondas.js unless told not to."""

    def __init__(self, driver, base, sondas=True):
        self.driver = driver
        self.base = base
        self.url = None
        if sondas:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SONDAS})

    def abrir(self, direccion="", estado="lista"):
        """Loads "?reloj=..." on the server, or any address (file:// too), until the page is in
        that state: the list, or "ejecutando" for an address that opens a program."""
        self.url = urllib.parse.urljoin(self.base, direccion)
        self.driver.get(self.url)
        self.esperar(lambda: self.estado() == estado, f"{self.url} no quedó en «{estado}»", 15)

    def js(self, guion, *argumentos):
        """Runs guion in the page ("return ..." gives a value; a promise returned is awaited)."""
        return self.driver.execute_script(guion, *argumentos)

    def esperar(self, condicion, mensaje, segundos=5):
        """The first truthy value of condicion(), asked every 25 ms; past the deadline the
        message, or what mensaje() says then."""
        try:
            return WebDriverWait(self.driver, segundos, poll_frequency=0.025).until(
                lambda _: condicion())
        except TimeoutException:
            raise AssertionError(mensaje() if callable(mensaje) else mensaje) from None

    def esperar_sin_faltas(self, mirar, faltas, segundos=5):
        """The first value of mirar() in which faltas(valor) finds nothing amiss; past the
        deadline, what was still amiss in the last one."""
        vistas = [["nada que mirar"]]

        def bien():
            v = mirar()
            vistas[0] = faltas(v)
            return None if vistas[0] else [v]

        return self.esperar(bien, lambda: "; ".join(vistas[0]), segundos)[0]

    def esperar_foto(self, cumple, mensaje, segundos=5):
        """The first picture for which cumple(foto) holds."""

        def mirar():
            f = self.foto()
            return f if cumple(f) else None

        return self.esperar(mirar, mensaje, segundos)

    @staticmethod
    def pausa(segundos):
        time.sleep(segundos)

    def visible(self, selector):
        return any(e.is_displayed() for e in self.driver.find_elements(By.CSS_SELECTOR, selector))

    def clic(self, selector, segundos=30):
        """A left click in the middle of the element, with the pointer, as a person would."""
        condicion = expected_conditions.element_to_be_clickable((By.CSS_SELECTOR, selector))
        WebDriverWait(self.driver, segundos).until(condicion).click()

    def centro(self, selector):
        return self.js("""const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""", selector)

    def tocar(self, selector, donde=None):
        """A finger's tap in the middle of the element, or at donde (x, y in the viewport), as
        a phone's screen sends it: down for a fifth of a second, as a person's is."""
        if not donde:  # a finger reaches only what is on the screen
            self.js("arguments[0].scrollIntoView({block: 'center'})",
                    self.driver.find_element(By.CSS_SELECTOR, selector))
        x, y = donde or self.centro(selector)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        time.sleep(0.2)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})

    def clic_en(self, selector, donde=None):
        """A left click of the mouse in the middle of the element, or at donde (x, y)."""
        x, y = donde or self.centro(selector)
        accion = ActionBuilder(self.driver)
        accion.pointer_action.move_to_location(int(x), int(y)).click()
        accion.perform()

    def _cdp_tecla(self, tipo, key, code, vk, texto=None, repetida=False):
        evento = {"type": tipo, "key": key, "code": code, "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk, "autoRepeat": repetida}
        if texto:
            evento["text"] = evento["unmodifiedText"] = texto
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", evento)

    def pulsar(self, nombre):
        """Presses and releases a key: "a", "Enter", "Shift", "CapsLock"..."""
        if nombre in TECLAS_CDP:
            self._cdp_tecla("rawKeyDown", *TECLAS_CDP[nombre])
            self._cdp_tecla("keyUp", *TECLAS_CDP[nombre])
            return
        tecla = _tecla(nombre)
        ActionChains(self.driver).key_down(tecla).key_up(tecla).perform()

    def pulsar_a_la_vez(self, nombres):
        """A combination: ("Control", "=") holds Control, presses = and lets both go."""
        teclas = [_tecla(n) for n in nombres]
        cadena = ActionChains(self.driver)
        for t in teclas:
            cadena.key_down(t)
        for t in reversed(teclas):
            cadena.key_up(t)
        cadena.perform()

    def bajar(self, nombre):
        ActionChains(self.driver).key_down(_tecla(nombre)).perform()

    def soltar(self, nombre):
        ActionChains(self.driver).key_up(_tecla(nombre)).perform()

    def repetir(self, letra):
        """The auto-repeat of a letter held down (bajar), as the system sends it."""
        self._cdp_tecla("keyDown", letra, f"Key{letra.upper()}", ord(letra.upper()), letra, True)

    def rueda(self, selector, delta_y):
        """One notch of the wheel (120 down, -120 up) with the pointer over the element."""
        elemento = self.driver.find_element(By.CSS_SELECTOR, selector)
        self.js("arguments[0].scrollIntoView({block: 'center'})", elemento)
        ActionChains(self.driver).scroll_from_origin(ScrollOrigin.from_element(elemento), 0,
                                                     delta_y).perform()

    def ritmo(self, segundos=5):
        """The pace the program runs at, once it is the one the page last asked for: it
        reaches the program on its Worker a moment after the page sets it."""
        return self.esperar(lambda: self.js("""const r = window.morvelaModulo._morvela_ritmo_actual();
            return r === window.morvelaCorrida.ritmoPedido() ? [r] : null;"""),
            lambda: "el ritmo pedido no llegó al programa", segundos)[0]

    # The web edition's own state, as the page shows it.
    def estado(self):
        return self.js("return document.body.dataset.estado")

    def estado_completo(self):
        return self.js("return document.getElementById('estado-programa').textContent")

    def estado_programa(self):
        """The status line without the run's recipe (" — reloj S — N pasos"), for the tests
        about the rest of it."""
        return sin_receta(self.estado_completo())

    def pasos(self):
        return self.js("return window.morvelaModulo._morvela_pasos()")

    def en_pausa(self, mensaje, dice=lambda p: p.estado_programa().endswith("en pausa")):
        """Held: the status says so and the picture shown is the held one, whose passes are the
        program's. The status comes with the counts, the picture at the page's next frame."""
        self.esperar(lambda: dice(self) and
                     self.pasos() == self.js("return window.morvelaCorrida.pasos()"), mensaje)

    def foto(self):
        """The module's indexed picture against the canvas (sondas.js); colour keys are strings."""
        return self.js("return window.__prueba.foto()")

    def errores(self):
        return self.js("return window.__errores")

    def teclas(self):
        """The keydowns that reached the page since the last call, as [key, repeat]."""
        return self.js("return window.__teclas.splice(0)")

    def descarga(self, segundos=10):
        """The one file downloaded so far, once complete: its name and bytes."""
        carpeta = self.driver.descargas

        def hecha():
            nombres = os.listdir(carpeta) if os.path.isdir(carpeta) else []
            if len(nombres) != 1 or nombres[0].endswith(".crdownload"):
                return None
            return nombres[0]

        nombre = self.esperar(hecha, "no se descargó un archivo", segundos)
        return nombre, pathlib.Path(carpeta, nombre).read_bytes()

    def portada(self, programa):
        """Starts a program and waits for its title card: text in white on black over a clean
        screen, the standard palette, and no simulation until a key. Returns its picture."""
        self.clic(f"a[data-programa={programa}]")
        return self.en_portada()

    def en_programa(self):
        """What is amiss in the page showing a program rather than the list."""
        faltas = []
        if self.estado() != "ejecutando":
            faltas.append("la página no pasó a ejecutar el programa")
        if not self.visible("#lienzo"):
            faltas.append("el lienzo no se ve")
        if self.visible("#lista"):
            faltas.append("la lista sigue a la vista durante el programa")
        return faltas

    @staticmethod
    def faltas_de_portada(f):
        """What is amiss in a picture f for a title card as the page shows it."""
        faltas = []
        if f["cuentas"].get("15", 0) <= 400:
            faltas.append("no aparece el texto de la portada")
        if not f["coherente"]:
            faltas.append("el lienzo no muestra la imagen indexada de forma coherente")
        if f["colores"].get("0") != NEGRO or f["colores"].get("15") != BLANCO:
            faltas.append(f"paleta de la portada no estándar: {f['colores']}")
        return faltas

    def en_portada(self):
        """The title card of the program the page is running, as portada checks it. The canvas
        is drawn at the page's next frame, and a palette change waits out the flash limit:
        what is shown is waited for."""
        self.esperar_sin_faltas(lambda: None, lambda _: self.en_programa(), 10)
        f = self.esperar_sin_faltas(self.foto, self.faltas_de_portada)
        assert f["abajo"] == 0, \
            f"la portada no empieza en una pantalla limpia ({f['abajo']} píxeles abajo)"
        self.pausa(0.25)
        g = self.foto()
        assert g["pasos"] == 0 and g["firma"] == f["firma"], \
            "la simulación avanzó sin que se oprimiera una tecla"
        return f

    def fin(self, programa, segundos=3):
        """Waits for the program to end, the list to come back and the focus on its button."""
        self.esperar(lambda: self.estado() == "lista", "el programa no terminó con la tecla",
                     segundos)

        def faltas(_):
            faltas = []
            if not self.visible("#lista"):
                faltas.append("la lista no volvió")
            if self.visible("#escena"):
                faltas.append("el lienzo sigue a la vista")
            foco = self.js("return document.activeElement?.dataset?.programa")
            if foco != programa:
                faltas.append(f"el foco no volvió al botón del programa ({foco})")
            return faltas

        self.esperar_sin_faltas(lambda: None, faltas)
