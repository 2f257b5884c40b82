#!/usr/bin/env bash
# Pruebas de la edición web: construye web/dist, prueba su servidor y el conductor de
# Chromium, y recorre la página con los siete programas en Chromium sin pantalla. Solo hacen
# falta los paquetes chromium, nodejs y python3 de Debian.
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$web"
command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  { echo "pruebas.sh: no se encuentra chromium (paquete chromium de Debian)" >&2; exit 1; }
command -v node >/dev/null || { echo "pruebas.sh: no se encuentra node (paquete nodejs de Debian)" >&2; exit 1; }
./construir.sh
estado=0
./servir_prueba.sh || estado=1
node navegador_prueba.mjs || estado=1
node pruebas.mjs || estado=1
exit "$estado"
