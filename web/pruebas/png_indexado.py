"""Reads a PNG file as the tests compare it: size, palette, the pixels' bytes and the text
chunks. Only what morvelafoto and the page write: 8 bits a sample, indexed or RGB, no
interlace."""

import struct
import zlib


def _peth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def leer(datos, solo_indexado=True):
    assert datos[:8] == b"\x89PNG\r\n\x1a\n", "no es un PNG"
    i = 8
    trozos = []
    while i < len(datos):
        n, tipo = struct.unpack(">I4s", datos[i:i + 8])
        cuerpo = datos[i + 8:i + 8 + n]
        (crc,) = struct.unpack(">I", datos[i + 8 + n:i + 12 + n])
        assert zlib.crc32(tipo + cuerpo) == crc, f"CRC errónea en {tipo}"
        trozos.append((tipo.decode("latin-1"), cuerpo))
        i += 12 + n
    assert trozos[0][0] == "IHDR" and trozos[-1][0] == "IEND", "trozos fuera de orden"
    ancho, alto, bits, color, _, _, entrelazado = struct.unpack(">IIBBBBB", trozos[0][1])
    assert bits == 8 and entrelazado == 0 and color in ((3,) if solo_indexado else (2, 3)), \
        f"no es un PNG indexado de 8 bits (bits {bits}, color {color})"
    bpp = 3 if color == 2 else 1
    paso = ancho * bpp
    paleta = b"".join(c for t, c in trozos if t == "PLTE")
    textos = dict(c.decode("latin-1").split("\0", 1) for t, c in trozos if t == "tEXt")
    crudo = zlib.decompress(b"".join(c for t, c in trozos if t == "IDAT"))
    assert len(crudo) == (paso + 1) * alto, "datos de imagen de otro tamaño"
    filas = []
    previa = bytearray(paso)
    for y in range(alto):
        filtro = crudo[y * (paso + 1)]
        fila = bytearray(crudo[y * (paso + 1) + 1:(y + 1) * (paso + 1)])
        for x in range(paso if filtro else 0):
            a = fila[x - bpp] if x >= bpp else 0
            b = previa[x]
            c = previa[x - bpp] if x >= bpp else 0
            suma = [0, a, b, (a + b) // 2, _peth(a, b, c)][filtro]
            fila[x] = (fila[x] + suma) & 0xFF
        filas.append(bytes(fila))
        previa = fila
    return {"ancho": ancho, "alto": alto, "bpp": bpp, "paleta": paleta, "filas": filas,
            "indices": b"".join(filas), "textos": textos}
