"""Reads an indexed PNG file as the tests compare it: size, palette, one byte a pixel and the
text chunks. Only what morvelafoto and the page write: 8 bits a pixel, no interlace."""

import struct
import zlib


def _peth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def leer(datos):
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
    assert (bits, color, entrelazado) == (8, 3, 0), "no es un PNG indexado de 8 bits"
    paleta = b"".join(c for t, c in trozos if t == "PLTE")
    textos = dict(c.decode("latin-1").split("\0", 1) for t, c in trozos if t == "tEXt")
    crudo = zlib.decompress(b"".join(c for t, c in trozos if t == "IDAT"))
    assert len(crudo) == (ancho + 1) * alto, "datos de imagen de otro tamaño"
    indices = bytearray()
    previa = bytearray(ancho)
    for y in range(alto):
        filtro = crudo[y * (ancho + 1)]
        fila = bytearray(crudo[y * (ancho + 1) + 1:(y + 1) * (ancho + 1)])
        for x in range(ancho if filtro else 0):
            a = fila[x - 1] if x else 0
            b = previa[x]
            c = previa[x - 1] if x else 0
            suma = [0, a, b, (a + b) // 2, _peth(a, b, c)][filtro]
            fila[x] = (fila[x] + suma) & 0xFF
        indices += fila
        previa = fila
    return {"ancho": ancho, "alto": alto, "paleta": paleta, "indices": bytes(indices),
            "textos": textos}
