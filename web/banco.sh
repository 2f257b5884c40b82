#!/usr/bin/env bash
# Banco de la edición web: pasos por segundo de morvela1, morvela3 y morvela5 en Chromium sin
# pantalla, junto a la cifra nativa sin pantalla para los mismos pasos.
#   web/banco.sh [SEGUNDOS]   (por programa en cada navegador; 5 si no se indica)
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
raiz="$(dirname "$web")"
obra="$raiz/build-web"
cd "$web"
# Debian's own Python, which sees python3-selenium (see pruebas.sh).
python=/usr/bin/python3
"$python" -c 'import selenium' 2>/dev/null || {
  echo "banco.sh: $python no encuentra selenium (paquete python3-selenium de Debian)" >&2
  exit 1
}
./construir.sh
# Built as the native Release build is, from the same CMake project, beside the host's tools
# the web build made.
cmake --build "$obra/nativo" --target banco_nativo -j "$(nproc)" >"$obra/banco_nativo.log" 2>&1 || {
  cat "$obra/banco_nativo.log" >&2
  echo "banco.sh: no se pudo construir banco_nativo" >&2
  exit 1
}
export PYTHONDONTWRITEBYTECODE=1
exec "$python" pruebas/banco.py "$obra/nativo/web/banco_nativo" "${1:-5}"
