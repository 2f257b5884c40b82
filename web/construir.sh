#!/usr/bin/env bash
# Construye la edición web (WebAssembly) en web/dist/.
#   web/construir.sh            construye
#   web/construir.sh --servir   construye y sirve web/dist/ en http://127.0.0.1:PUERTO/
# El puerto es 8000 salvo que MORVELA_PUERTO diga otro (véase servir.sh).
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
raiz="$(dirname "$web")"
obra="$raiz/build-web"
dist="$web/dist"
fuente_psf="${MORVELA_FUENTE:-/usr/share/consolefonts/Lat15-VGA16.psf.gz}"

servir=0
case "${1:-}" in
  "") ;;
  --servir) servir=1 ;;
  -h | --help)
    sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "construir.sh: opción desconocida: $1 (pruebe --help)" >&2
    exit 2
    ;;
esac

falta() {
  echo "construir.sh: $1" >&2
  exit 1
}
command -v em++ >/dev/null && command -v emcmake >/dev/null ||
  falta "no se encuentra em++ ni emcmake (paquete emscripten; véase dependencias/web.txt)"
command -v cmake >/dev/null || falta "no se encuentra cmake (paquete cmake)"
command -v g++ >/dev/null || falta "no se encuentra g++ (paquete build-essential)"
[ -f /usr/include/png.h ] || falta "no se encuentra png.h (paquete libpng-dev)"
[ -f "$fuente_psf" ] || falta "no se encuentra la fuente de consola $fuente_psf (paquete console-setup-linux)"
# Debian's emscripten finds its JavaScript parser (node-acorn) only through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The port is checked before the long build, so a typo costs nothing.
[ "$servir" = 1 ] && "$web/servir.sh" --comprobar

for c in "$obra" "$dist"; do
  if ! mkdir -p "$c" 2>/dev/null || [ ! -w "$c" ]; then
    falta "no se puede escribir en $c: la edición web se construye dentro del repositorio"
  fi
done
# The same CMake project as every edition, with Debian's emscripten (web/CMakeLists.txt);
# it builds the host's font and icon tools natively in $obra/nativo.
echo "construir.sh: construyendo la edición web con emcmake en $obra" >&2
registro="$obra/construir.log"
if ! { emcmake cmake -S "$raiz" -B "$obra" -DCMAKE_BUILD_TYPE=Release -DMORVELA_FUENTE="$fuente_psf" &&
  cmake --build "$obra" --target web -j "$(nproc)"; } >"$registro" 2>&1; then
  cat "$registro" >&2
  falta "no se pudo construir la edición web (arriba, lo que dijeron cmake y em++)"
fi
# Warnings stay at zero: one would be news.
grep -E "(\.(cpp|h):[0-9]+:[0-9]+: |em\+\+: )warning:" "$registro" >&2 || true
echo "construir.sh: edición web lista en $dist" >&2

# In this same process, so the server ends with whoever started it.
[ "$servir" = 1 ] && exec "$web/servir.sh"
exit 0
