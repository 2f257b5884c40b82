#!/usr/bin/env bash
# Pruebas de la edición web: construye web/dist, prueba su servidor y recorre la página con los
# siete programas en Chromium sin pantalla, con pytest y Selenium (web/pruebas/). Solo hacen
# falta los paquetes de Debian de dependencias/web.txt.
#   web/pruebas.sh [OPCIONES DE PYTEST...]   (por ejemplo -k ritmo, o -x)
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A MORVELAFOTO given relative to where we were called from.
[ -n "${MORVELAFOTO:-}" ] && export MORVELAFOTO="$(realpath -m -- "$MORVELAFOTO")"
cd "$web"
# Debian's own Python: it sees python3-pytest and python3-selenium, another python3 on the
# PATH may not.
python=/usr/bin/python3
"$python" -c 'import pytest, selenium' 2>/dev/null || {
  echo "pruebas.sh: $python no encuentra pytest y selenium (paquetes python3-pytest y python3-selenium de Debian)" >&2
  exit 1
}
./construir.sh
# The native morvelafoto, whose pictures the page's are compared with, and which makes the
# atlas the page of atlases is tested on; MORVELAFOTO may name one already built.
if [ -z "${MORVELAFOTO:-}" ]; then
  nativo="$(dirname "$web")/build-web/nativo"
  if ! { cmake -S "$(dirname "$web")" -B "$nativo" -DMORVELA_VENTANA=OFF &&
    cmake --build "$nativo" --target morvelafoto -j "$(nproc)"; } >"$(dirname "$web")/build-web/nativo.log" 2>&1; then
    cat "$(dirname "$web")/build-web/nativo.log" >&2
    echo "pruebas.sh: no se pudo construir morvelafoto (paquetes de dependencias/base.txt)" >&2
    exit 1
  fi
  export MORVELAFOTO="$nativo/herramientas/foto/morvelafoto"
fi
estado=0
./servir_prueba.sh || estado=1
# Any status but 0 fails, 5 (no test collected) too.
PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest pruebas "$@" || estado=1
exit "$estado"
