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
# Built as the native Release build is (-O3 -DNDEBUG), from the same sources.
fuentes=("$raiz"/comun/{pantalla,marco,caminante,simulado}.cpp "$obra/fuente.cpp")
for p in "$raiz"/programs/*/; do
  n="$(basename "$p")"
  [ -f "$p/$n.cpp" ] && fuentes+=("$p/$n.cpp")
done
g++ -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Wshadow -I"$raiz/comun" -I"$raiz/programs" \
  "$web/banco_nativo.cpp" "${fuentes[@]}" -o "$obra/banco_nativo"
export PYTHONDONTWRITEBYTECODE=1
exec "$python" pruebas/banco.py "$obra/banco_nativo" "${1:-5}"
