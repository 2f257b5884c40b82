"""The native morvelafoto beside the browser tests (web/pruebas.sh builds it, MORVELAFOTO says
where), and its PNGs read with nothing but zlib."""

import os
import struct
import subprocess
import zlib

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


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def leer_png(ruta):
    """(ancho, alto, bytes por píxel, filas, paleta): 8-bit indexed or RGB, not interlaced."""
    datos = open(ruta, "rb").read()
    assert datos[:8] == b"\x89PNG\r\n\x1a\n", f"{ruta} no es un PNG"
    i, idat, paleta = 8, b"", []
    while i < len(datos):
        largo, tipo = struct.unpack(">I4s", datos[i:i + 8])
        cuerpo = datos[i + 8:i + 8 + largo]
        if tipo == b"IHDR":
            ancho, alto, bits, color, _, _, entrelazado = struct.unpack(">IIBBBBB", cuerpo)
            assert bits == 8 and color in (2, 3) and entrelazado == 0, f"{ruta}: {bits} {color}"
            bpp = 3 if color == 2 else 1
        elif tipo == b"PLTE":
            paleta = [tuple(cuerpo[k:k + 3]) for k in range(0, len(cuerpo), 3)]
        elif tipo == b"IDAT":
            idat += cuerpo
        i += 12 + largo
    crudo = zlib.decompress(idat)
    paso = ancho * bpp
    filas, previa = [], bytearray(paso)
    for y in range(alto):
        filtro = crudo[y * (paso + 1)]
        fila = bytearray(crudo[y * (paso + 1) + 1:(y + 1) * (paso + 1)])
        for x in range(paso):
            a = fila[x - bpp] if x >= bpp else 0
            c = previa[x - bpp] if x >= bpp else 0
            b = previa[x]
            fila[x] = (fila[x] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[filtro]) & 255
        filas.append(bytes(fila))
        previa = fila
    return ancho, alto, bpp, filas, paleta
