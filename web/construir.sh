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
command -v em++ >/dev/null || falta "no se encuentra em++ (paquete emscripten; véase dependencias/web.txt)"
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
# The font tool runs here, on the host, never under node.
g++ -std=c++20 -O2 -Wall -Wextra -Wshadow -o "$obra/fuente_gen" "$raiz/comun/fuente_gen.cpp"
gzip -dc "$fuente_psf" | "$obra/fuente_gen" "$obra/fuente.cpp"

# The version the PNG files name, the project's own.
version="$(sed -n 's/^project(morvela VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")"

# The page's icon is the desktop's: the icon tool grows it on the host from the programs
# themselves, on the headless backend.
icono=(
  "$raiz/herramientas/icono/icono.cpp" "$raiz/comun/simulado.cpp" "$raiz/comun/imagen.cpp"
  "$raiz/comun/provisional.cpp" "$raiz/comun/pantalla.cpp" "$raiz/comun/marco.cpp"
  "$raiz/comun/caminante.cpp" "$raiz/comun/vuelo.cpp" "$raiz/comun/ajustes.cpp"
  "$raiz/comun/descriptores.cpp" "$raiz/comun/carpetas.cpp" "$raiz/comun/lectura.cpp"
  "$obra/fuente.cpp" "$raiz"/programs/*/*.cpp
)
g++ -std=c++20 -O2 -Wall -Wextra -Wshadow -I"$raiz/comun" -I"$raiz/programs" \
  -DMORVELA_VERSION="\"$version\"" -o "$obra/morvela_icono" "${icono[@]}" -lpng -lz
mkdir -p "$obra/icono"
"$obra/morvela_icono" "$obra/icono"

fuentes=(
  "$raiz/comun/pantalla.cpp" "$raiz/comun/marco.cpp" "$raiz/comun/caminante.cpp"
  "$raiz/comun/vuelo.cpp" "$raiz/comun/ajustes.cpp" "$raiz"/comun/web/*.cpp "$obra/fuente.cpp"
)
for p in "$raiz"/programs/*/; do
  n="$(basename "$p")"
  [ -f "$p/$n.cpp" ] && fuentes+=("$p/$n.cpp")
done

[ -n "$version" ] || falta "no se encuentra la versión del proyecto en CMakeLists.txt"

# -flto lets the optimizer see the kit and the backend together across files, where a native
# build has them inlined by the compiler anyway: a third more passes a second in the browser.
# -O2 rather than -O3: morvela5's walk, the slowest, ran some 8 % faster (-msimd128 slower).
opciones=(
  -std=c++20 -O2 -flto -Wall -Wextra -Wshadow -Werror=return-type
  -I"$raiz/comun" -I"$raiz/comun/web" -I"$raiz/programs" -DMORVELA_VERSION="\"$version\""
  -sMODULARIZE -sEXPORT_NAME=crearMorvela -sENVIRONMENT=web,worker
  -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8 -sEXPORTED_FUNCTIONS=_malloc,_free
  -sINITIAL_MEMORY=16MB -sALLOW_MEMORY_GROWTH=0
)
echo "construir.sh: compilando ${#fuentes[@]} fuentes con em++" >&2
# Built beside the sources first, so a failed build leaves the last good edition in place.
em++ "${opciones[@]}" "${fuentes[@]}" -o "$obra/morvela.js" || falta "em++ no pudo construir morvela.js"
rm -f "$dist/morvela-suspendible.js" "$dist/morvela-suspendible.wasm"
cp "$obra/morvela.js" "$obra/morvela.wasm" "$web/index.html" "$web/pagina.js" "$web/obrero.js" \
  "$web/estilo.css" "$dist/"
cp "$web/png.js" "$dist/"
# The list shows what each program draws: the README's own pictures.
mkdir -p "$dist/imagenes"
cp "$raiz"/docs/imagenes/morvela*.png "$dist/imagenes/"
cp "$obra/icono/morvela-32.png" "$dist/icono-32.png"
cp "$obra/icono/morvela-256.png" "$dist/icono-256.png"
echo "construir.sh: edición web lista en $dist" >&2

# In this same process, so the server ends with whoever started it.
[ "$servir" = 1 ] && exec "$web/servir.sh"
exit 0
