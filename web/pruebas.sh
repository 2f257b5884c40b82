#!/usr/bin/env bash
# Pruebas de la edición web en Chromium sin pantalla: construye web/dist y recorre la página
# con los siete programas. Solo hacen falta los paquetes chromium y nodejs de Debian.
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$web"
command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  { echo "pruebas.sh: no se encuentra chromium (paquete chromium de Debian)" >&2; exit 1; }
command -v node >/dev/null || { echo "pruebas.sh: no se encuentra node (paquete nodejs de Debian)" >&2; exit 1; }
./construir.sh
exec node pruebas.mjs
