#!/usr/bin/env bash
# Pruebas de la edición web en Chromium sin pantalla: construye web/dist, instala
# playwright-core desde package-lock.json y recorre la página con los siete programas.
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$web"
command -v chromium >/dev/null || {
  echo "pruebas.sh: no se encuentra chromium (paquete chromium de Debian; véase dependencias/web.txt)" >&2
  exit 1
}
command -v node >/dev/null && command -v npm >/dev/null || {
  echo "pruebas.sh: hacen falta node y npm" >&2
  exit 1
}
./construir.sh
if ! npm ci --no-audit --no-fund --loglevel=error >/dev/null; then
  echo "pruebas.sh: npm ci falló" >&2
  exit 1
fi
exec node pruebas.mjs
