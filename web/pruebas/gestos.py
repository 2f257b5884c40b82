"""A finger's gestures on the page, as a touch screen sends them (DevTools' touch input), and
the keys the page hands the program, counted where it hands them."""

import time

# Counts every key the page gives the module from here on, whatever gave it. The export
# itself is wrapped: the module's first call of its stub would put it back in the wrapper's
# place.
CONTAR = """const m = window.morvelaModulo;
    if (!m.__tecla) {
      m.__tecla = (m.asm && m.asm.morvela_tecla) || m._morvela_tecla;
      m.__teclas = [];
      m._morvela_tecla = (c) => { m.__teclas.push(c); return m.__tecla(c); };
    }
    m.__teclas = [];"""


def contar_teclas(pagina):
    pagina.js(CONTAR)


def teclas_dadas(pagina):
    return pagina.js("return window.morvelaModulo.__teclas.slice()")


def _toque(pagina, tipo, puntos):
    pagina.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": tipo, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in puntos]})


def deslizar(pagina, selector, dx, dy, pasos=12):
    """One finger down in the middle of the element, moved by (dx, dy) in steps, lifted."""
    x, y = pagina.centro(selector)
    _toque(pagina, "touchStart", [(0, (x, y))])
    for k in range(1, pasos + 1):
        _toque(pagina, "touchMove", [(0, (x + dx * k / pasos, y + dy * k / pasos))])
        time.sleep(0.01)  # a finger's pace, not a measurement
    _toque(pagina, "touchEnd", [])


def pellizcar(pagina, selector, abrir=80, pasos=12):
    """Two fingers either side of the middle of the element, moved apart, lifted."""
    x, y = pagina.centro(selector)
    _toque(pagina, "touchStart", [(0, (x - 20, y)), (1, (x + 20, y))])
    for k in range(1, pasos + 1):
        d = 20 + abrir * k / pasos
        _toque(pagina, "touchMove", [(0, (x - d, y)), (1, (x + d, y))])
        time.sleep(0.01)
    _toque(pagina, "touchEnd", [])


def mantener(pagina, selector, segundos=0.9):
    """One finger held still on the middle of the element, then lifted."""
    x, y = pagina.centro(selector)
    _toque(pagina, "touchStart", [(0, (x, y))])
    time.sleep(segundos)  # how long a person holds it: the gesture itself
    _toque(pagina, "touchEnd", [])
