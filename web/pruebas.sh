#!/usr/bin/env bash
# Pruebas de la edición web: construye web/dist, prueba su servidor y recorre la página con los
# siete programas en Chromium sin pantalla, con pytest y Selenium (web/pruebas/). Solo hacen
# falta los paquetes de Debian de dependencias/web.txt.
#   web/pruebas.sh [OPCIONES DE PYTEST...]   (por ejemplo -k ritmo, o -x)
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$web"
# Debian's own Python: it sees python3-pytest and python3-selenium, another python3 on the
# PATH may not.
python=/usr/bin/python3
"$python" -c 'import pytest, selenium' 2>/dev/null || {
  echo "pruebas.sh: $python no encuentra pytest y selenium (paquetes python3-pytest y python3-selenium de Debian)" >&2
  exit 1
}
./construir.sh
estado=0
./servir_prueba.sh || estado=1
# Any status but 0 fails, 5 (no test collected) too.
PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest pruebas "$@" || estado=1
exit "$estado"
