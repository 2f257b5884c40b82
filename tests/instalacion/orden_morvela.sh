#!/usr/bin/env bash
# The ./morvela script against stand-ins for id, sudo, dpkg-query, apt-get, cmake and the
# program, in a copy of the script with the real package lists: what it tells a user who has
# no sudo, how it calls apt, when it speaks while building, that a program gets its
# arguments, and what it says in a checkout it cannot write to, and builds elsewhere.
#   orden_morvela.sh RAIZ_DEL_PROYECTO
set -uo pipefail
proyecto="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
bien=0
mal=0
resultado() {  # nombre, 0 si se cumple
  if [ "$2" -eq 0 ]; then
    bien=$((bien + 1))
    echo "ok     $1"
  else
    mal=$((mal + 1))
    echo "FALLO  $1"
    sed 's/^/       /' "$tmp/out" "$tmp/err" "$tmp/llamadas" 2>/dev/null | head -n 12
  fi
}

copia="$tmp/morvela"
mkdir -p "$copia/build/programs"
cp "$proyecto/morvela" "$copia/"
cp -r "$proyecto/dependencias" "$copia/"
# The program only says what it was given.
printf '#!/bin/bash\necho "morvela3 recibe: $*"\n' >"$copia/build/programs/morvela3"
chmod +x "$copia/build/programs/morvela3"

# Only these tools, so a missing sudo is really missing.
bin="$tmp/bin"
mkdir -p "$bin"
for h in bash env sed tr awk grep cat dirname nproc mkdir seq sleep head mktemp touch chmod; do
  ln -s "$(command -v "$h")" "$bin/$h"
done
suplente() {  # nombre, cuerpo
  printf '#!/bin/bash\necho "${0##*/} $*" >>"%s/llamadas"\n%s\n' "$tmp" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
suplente id 'echo "${ID_U:-1000}"'
suplente dpkg-query '[ -n "${INSTALADO:-}" ] && echo "install ok installed"; [ -n "${INSTALADO:-}" ]'
# The lists are locked by someone else for the first update only.
suplente apt-get 'if [[ "$*" == *update* ]] && [ ! -e "'"$tmp"'/ya" ] && [ -n "${BLOQUEO:-}" ]; then
  touch "'"$tmp"'/ya"; echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2; exit 100; fi
echo "Get:1 http://deb.example/debian bookworm InRelease"'
suplente cmake 'case "$*" in --build*) printf "%b" "${SALIDA_BUILD:-}"; exit "${ESTADO_BUILD:-0}";; esac'

como=()  # who runs the script: this user, unless set otherwise below
correr() {  # variables=valor... -- argumentos de ./morvela
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  rm -f "$tmp/llamadas" "$tmp/ya"
  touch "$tmp/llamadas"
  chmod 666 "$tmp/llamadas"
  "${como[@]}" env -i PATH="$bin" HOME="$tmp" "${vars[@]}" "$copia/morvela" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
}

# No root, no sudo: which packages, the one command for root, and no apt at all.
correr -- morvela3
estado=$?
[ "$estado" -eq 1 ] && grep -q 'no hay sudo' "$tmp/err" && grep -q 'libsdl2-dev' "$tmp/err" &&
  grep -qF "su -c 'apt-get update && apt-get install --no-install-recommends build-essential cmake" "$tmp/err" &&
  ! grep -q '^apt-get' "$tmp/llamadas" && [ ! -s "$tmp/out" ]
resultado "sin sudo ni root: qué paquetes faltan y la orden para root" $?

# The test lists share packages; each is asked for once.
correr DISPLAY=:9 -- pruebas
[ "$(grep 'no hay sudo' "$tmp/err" | grep -o 'googletest' | wc -l)" -eq 1 ] &&
  [ "$(grep 'su -c' "$tmp/err" | grep -o 'libgif-dev' | wc -l)" -eq 1 ]
resultado "cada paquete una vez" $?

# With sudo: apt through it, waiting out a locked update, showing apt's own lines.
suplente sudo 'exec "$@"'
correr BLOQUEO=1 -- morvela3
grep -q 'apt está ocupado' "$tmp/err" && [ "$(grep -c '^apt-get update' "$tmp/llamadas")" -eq 2 ] &&
  grep -q '^sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=[0-9]* install -y --no-install-recommends build-essential' "$tmp/llamadas" &&
  grep -q 'Get:1' "$tmp/out"
resultado "con sudo: espera a apt y muestra su avance" $?

# Builds: silent with nothing to do, one line when something is built, the log on failure;
# the program gets every argument as it was given.
while IFS='|' read -r nombre salida estado_build esperado; do
  correr INSTALADO=1 ID_U=0 SALIDA_BUILD="$salida" ESTADO_BUILD="$estado_build" -- morvela3 --reloj 5 "dos palabras"
  estado=$?
  case "$esperado" in
    nada) [ "$estado" -eq 0 ] && [ ! -s "$tmp/err" ] ;;
    una) [ "$estado" -eq 0 ] && [ "$(cat "$tmp/err")" = "morvela: construyendo build/…" ] ;;
    registro) [ "$estado" -eq 1 ] && grep -q 'error: algo' "$tmp/err" && grep -q 'falló la construcción' "$tmp/err" ;;
  esac &&
    if [ "$esperado" = registro ]; then [ ! -s "$tmp/out" ]; else [ "$(cat "$tmp/out")" = "morvela3 recibe: --reloj 5 dos palabras" ]; fi
  resultado "construir: $nombre" $?
done <<'CASOS'
nada que hacer|[100%] Built target morvela3\n|0|nada
algo que compilar|[ 50%] Building CXX object x.o\n[100%] Linking CXX executable morvela3\n|0|una
un fallo|[ 50%] Building CXX object x.o\nx.cpp:1: error: algo\n|2|registro
CASOS

# A checkout that cannot be written: one line naming the folder and the way out, and cmake
# never called. Root writes anywhere, so as root the script runs as nobody.
if [ "$(id -u)" -eq 0 ]; then
  como=("$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups --)
  chmod 755 "$tmp"
fi
fuera="$tmp/fuera"
mkdir -p "$fuera/build/programs"
printf '#!/bin/bash\necho "morvela3 de fuera recibe: $*"\n' >"$fuera/build/programs/morvela3"
chmod +x "$fuera/build/programs/morvela3"
chmod -R a+rwX "$fuera"
chmod -R a+rX "$copia"
chmod -R a-w "$copia"
while IFS='|' read -r nombre carpeta mover; do
  aparte() {  # de, a: moves a build folder in or out of the read-only copy
    chmod u+w "$copia" "$1" && mv "$1" "$2" && chmod a-w "$copia" "$2"
  }
  [ -n "$mover" ] && aparte "$copia/build" "$tmp/build-aparte"
  correr INSTALADO=1 ID_U=0 ${carpeta:+MORVELA_CONSTRUCCION="$carpeta"} -- morvela3 --reloj 5
  estado=$?
  [ -n "$mover" ] && aparte "$tmp/build-aparte" "$copia/build"
  if [ -n "$carpeta" ]; then
    esperado="morvela: no se puede escribir en la carpeta de construcción $carpeta/build (de MORVELA_CONSTRUCCION)"
  else
    esperado="morvela: no se puede escribir en la carpeta de construcción $copia/build; MORVELA_CONSTRUCCION=CARPETA construye en otra, p. ej. MORVELA_CONSTRUCCION=~/.cache/morvela ./morvela morvela3"
  fi
  [ "$estado" -eq 1 ] && [ "$(cat "$tmp/err")" = "$esperado" ] && [ ! -s "$tmp/out" ] &&
    ! grep -q '^cmake' "$tmp/llamadas"
  resultado "sin poder escribir: $nombre" $?
done <<CASOS
con build de antes||
sin build, recién clonado||sí
MORVELA_CONSTRUCCION tampoco se puede escribir|$copia/otra|
CASOS

correr INSTALADO=1 ID_U=0 MORVELA_CONSTRUCCION="$fuera" -- morvela3 --reloj 5 "dos palabras"
[ $? -eq 0 ] && [ ! -s "$tmp/err" ] && grep -qx "cmake -S . -B $fuera/build" "$tmp/llamadas" &&
  [ "$(cat "$tmp/out")" = "morvela3 de fuera recibe: --reloj 5 dos palabras" ]
resultado "MORVELA_CONSTRUCCION: construye y ejecuta fuera del repositorio" $?
chmod -R u+w "$copia"
como=()

echo "$bien passed, $mal failed"
[ "$mal" -eq 0 ]
