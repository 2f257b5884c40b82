#!/usr/bin/env bash
# Deja instalable y para usar sin conexión la edición web ya construida en CARPETA: copia el
# manifiesto y el registro del service worker, y escribe CARPETA/servicio.js con la lista de
# todo lo que hay en CARPETA y una versión, la del proyecto y un resumen de esos archivos: otra
# construcción es otra versión, cuya copia guardada reemplaza a la anterior. Va al final de
# la construcción, después de todo lo que se copia a CARPETA.
#   web/sin_conexion.sh CARPETA VERSIÓN
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -ne 2 ] || [ ! -d "$1" ] || [ -z "$2" ]; then
  echo "uso: web/sin_conexion.sh CARPETA VERSIÓN (CARPETA, la edición web ya construida)" >&2
  exit 2
fi
cp "$web/manifiesto.webmanifest" "$web/registrar-servicio.js" "$1/"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" - "$1" "$2" "$web/servicio.js" <<'PYTHON'
import hashlib, json, os, sys, urllib.parse

carpeta, version, plantilla = sys.argv[1:]
SERVICIO = "servicio.js"
# Every file the build left, but the worker itself and hidden ones (a test's leftovers).
archivos = []
for raiz, carpetas, nombres in os.walk(carpeta):
    carpetas[:] = [c for c in carpetas if not c.startswith(".")]
    for n in nombres:
        ruta = os.path.join(raiz, n)
        relativa = os.path.relpath(ruta, carpeta).replace(os.sep, "/")
        if not n.startswith(".") and relativa != SERVICIO and os.path.isfile(ruta):
            archivos.append(relativa)
archivos.sort()
resumen = hashlib.sha256()
for a in archivos:
    with open(os.path.join(carpeta, a), "rb") as f:
        resumen.update(a.encode() + b"\0" + hashlib.sha256(f.read()).digest())
with open(plantilla, encoding="utf-8") as f:
    cuerpo = f.read()
urls = [urllib.parse.quote(a) for a in archivos]
# After the template's "use strict", which must come before any statement.
estricto = '"use strict";\n'
antes, _, despues = cuerpo.partition(estricto)
assert despues, f"{plantilla} no tiene {estricto!r}"
texto = (f"{antes}{estricto}var VERSION = {json.dumps(version + '-' + resumen.hexdigest()[:16])};\n"
         f"var ARCHIVOS = {json.dumps(urls, indent=2)};\n{despues}")
# Whole or not at all: a worker cut short would be a build the browser cannot install.
provisional = os.path.join(carpeta, "." + SERVICIO)
with open(provisional, "w", encoding="utf-8") as f:
    f.write(texto)
os.replace(provisional, os.path.join(carpeta, SERVICIO))
PYTHON
