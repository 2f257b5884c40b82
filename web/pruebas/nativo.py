"""The native morvelafoto beside the browser tests (web/pruebas.sh builds it, MORVELAFOTO says
where), and its PNGs read with nothing but zlib."""

import os
import subprocess

import png_indexado
from navegador import Falta


def morvelafoto():
    ruta = os.environ.get("MORVELAFOTO", "")
    if not (os.path.isfile(ruta) and os.access(ruta, os.X_OK)):
        raise Falta(f"MORVELAFOTO no es el morvelafoto nativo: «{ruta}» (web/pruebas.sh lo construye)")
    return ruta


def ejecutar(*argumentos, carpeta):
    """morvelafoto with these arguments in carpeta; its standard output."""
    r = subprocess.run([morvelafoto(), *map(str, argumentos)], cwd=carpeta, capture_output=True,
                       text=True)
    assert r.returncode == 0, f"morvelafoto {' '.join(map(str, argumentos))}: {r.stderr}"
    return r.stdout


def leer_png(ruta):
    """(ancho, alto, bytes por píxel, filas, paleta): 8-bit indexed or RGB, not interlaced."""
    with open(ruta, "rb") as f:
        d = png_indexado.leer(f.read(), solo_indexado=False)
    paleta = [tuple(d["paleta"][k:k + 3]) for k in range(0, len(d["paleta"]), 3)]
    return d["ancho"], d["alto"], d["bpp"], d["filas"], paleta
