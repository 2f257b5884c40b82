#!/usr/bin/env bash
# Installs the build into a staging folder and checks what a desktop user gets: programs on
# the PATH that start, menu entries that validate and point at them, the icon at every size,
# manual pages that render without warnings; then builds the Debian package under a careless
# umask and reads it: modes, licence, a morvelafoto that makes its GIF, lintian.
#   instalacion.sh CARPETA_DE_CONSTRUCCION
set -uo pipefail

build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
raiz="$tmp/raiz"
fallos=0

limpiar() {
  if [ "$fallos" -ne 0 ]; then
    echo "instalación de prueba en $raiz" >&2
  else
    rm -rf "$tmp"
  fi
}
trap limpiar EXIT

falla() {
  echo "FALLO: $*" >&2
  fallos=$((fallos + 1))
}

for orden in desktop-file-validate man gzip dpkg-deb dpkg-shlibdeps cpack identify convert lintian; do
  command -v "$orden" >/dev/null ||
    falla "falta la orden $orden (paquetes de dependencias/paquete.txt)"
done
[ "$fallos" -eq 0 ] || exit 1

programas=(morvela0 morvela1 morvela2 morvela3 morvela4 morvela41 morvela5)
tamanos=(16 22 24 32 48 64 128 256)

# What the package must hold, as paths below the root.
esperados=()
for p in "${programas[@]}"; do
  esperados+=("usr/bin/$p" "usr/share/man/man6/$p.6.gz" "usr/share/applications/$p.desktop")
done
esperados+=(usr/bin/morvelafoto usr/share/man/man1/morvelafoto.1.gz usr/bin/morvelafoto-slurm
  usr/share/man/man1/morvelafoto-slurm.1.gz usr/share/doc/morvela/changelog.gz
  usr/share/doc/morvela/copyright)
for n in "${tamanos[@]}"; do
  esperados+=("usr/share/icons/hicolor/${n}x${n}/apps/morvela.png")
done

if ! DESTDIR="$raiz" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  falla "cmake --install"
  exit 1
fi

for f in "${esperados[@]}"; do
  [ -f "$raiz/$f" ] || falla "no se instaló /$f"
done
for p in "${programas[@]}" morvelafoto morvelafoto-slurm; do
  [ -x "$raiz/usr/bin/$p" ] || falla "/usr/bin/$p no es ejecutable"
done

# The installed binaries really start: the tool answers, a program without a display says
# why in Spanish and gives up.
if ! "$raiz/usr/bin/morvelafoto" --help >"$tmp/ayuda" 2>&1 || ! grep -q '^Uso: morvelafoto' "$tmp/ayuda"; then
  falla "morvelafoto --help instalado no muestra la ayuda"
fi
for p in "${programas[@]}"; do
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$raiz/usr/bin/$p" </dev/null >/dev/null 2>"$tmp/err"
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -q "no se puede entrar en modo gráfico" "$tmp/err"; then
    falla "$p sin pantalla: estado $rc, mensaje «$(head -c 300 "$tmp/err")»"
  fi
done

# Menu entries: valid without even a hint, and naming a program and an icon that are
# installed. One main category, or menus may list each program twice.
for p in "${programas[@]}"; do
  e="$raiz/usr/share/applications/$p.desktop"
  [ -f "$e" ] || continue
  if ! desktop-file-validate "$e" >"$tmp/val" 2>&1 || [ -s "$tmp/val" ]; then
    falla "$p.desktop no es válido: $(cat "$tmp/val")"
  fi
  valor() { sed -n "s/^$1=//p" "$e" | head -n1; }
  [ "$(valor Exec)" = "$p" ] || falla "$p.desktop: Exec=$(valor Exec), se esperaba $p"
  [ -x "$raiz/usr/bin/$(valor Exec)" ] || falla "$p.desktop: Exec no es un programa instalado"
  [ "$(valor Icon)" = morvela ] || falla "$p.desktop: Icon=$(valor Icon)"
  [ "$(valor Terminal)" = false ] || falla "$p.desktop: Terminal=$(valor Terminal)"
  [ "$(valor Categories)" = "Education;Physics;" ] || falla "$p.desktop: Categories=$(valor Categories)"
  for k in Name Comment; do
    [ -n "$(valor "$k")" ] || falla "$p.desktop: falta $k"
    [ -n "$(valor "$k\[es\]")" ] || falla "$p.desktop: falta $k[es]"
  done
done
# Each entry has its own name, or the menu shows seven identical items.
nombres="$(cat "$raiz"/usr/share/applications/*.desktop 2>/dev/null | sed -n 's/^Name=//p')"
[ "$(sort <<<"$nombres" | uniq -d)" = "" ] || falla "entradas con el mismo nombre: $(sort <<<"$nombres" | uniq -d)"

# Icons: RGBA PNGs of the right size with a picture in them, not a blank square.
for n in "${tamanos[@]}"; do
  i="$raiz/usr/share/icons/hicolor/${n}x${n}/apps/morvela.png"
  [ -f "$i" ] || continue
  datos="$(identify -format '%m %w %h %[channels]' "$i" 2>&1)"
  read -r formato ancho alto canales <<<"$datos"
  if [ "$formato" != PNG ] || [ "$ancho" != "$n" ] || [ "$alto" != "$n" ]; then
    falla "icono ${n}x${n}: $datos"
  fi
  case "$canales" in
    srgba | rgba) ;;
    *) falla "icono ${n}x${n} sin transparencia: $datos" ;;
  esac
  # Share of pixels lit brighter than a tenth: the trunk, not the tile's black.
  luz="$(convert "$i" -alpha off -colorspace Gray -threshold 10% -format '%[fx:int(1000*mean)]' info: 2>&1)"
  [ "${luz:-0}" -ge 20 ] 2>/dev/null || falla "icono ${n}x${n} casi sin dibujo (${luz} por mil encendido)"
done

# Manual pages: gzip -9n (no name, no time stamp), and they render without a warning.
for f in "$raiz"/usr/share/man/man*/*.gz; do
  nombre="$(basename "$f" .gz)"
  [ "$(od -An -tx1 -j3 -N5 "$f" | tr -d ' \n')" = 0000000000 ] ||
    falla "$nombre.gz lleva nombre u hora (use gzip -n)"
  if ! MANWIDTH=80 LC_ALL=C.UTF-8 MAN_DISABLE_SECCOMP=1 man --warnings -l "$f" >"$tmp/pagina" 2>"$tmp/avisos"; then
    falla "man -l $nombre falló: $(cat "$tmp/avisos")"
  elif [ -s "$tmp/avisos" ]; then
    falla "man -l $nombre avisa: $(cat "$tmp/avisos")"
  fi
  secciones=(NOMBRE SINOPSIS DESCRIPCIÓN "ESTADO DE SALIDA" "VÉASE TAMBIÉN")
  case "$nombre" in
    *.6) secciones+=(TECLAS) ;;
    *.1) secciones+=(OPCIONES) ;;
  esac
  for s in "${secciones[@]}"; do
    grep -q "^$s\$" "$tmp/pagina" || falla "$nombre no tiene la sección $s"
  done
  grep -Eq "^ +${nombre%.*} +- " "$tmp/pagina" || falla "$nombre: NOMBRE no empieza por ${nombre%.*}"
  ! grep -q '@[A-Z_]*@' "$tmp/pagina" || falla "$nombre deja a la vista un hueco de plantilla"
done
# A page in the sources opens whole too (man -l empaquetado/man/...): what is set in at
# build time lives in templates (.in), never in a file named as a page.
for f in "$(dirname "$0")"/../../empaquetado/man/*.[0-9]; do
  ! grep -q '@[A-Z_]*@' "$f" || falla "$(basename "$f") en las fuentes es una plantilla con nombre de página"
done

# The Debian package, built from the same install rules into a folder of its own, by a
# builder whose umask would leave every folder writable by all.
if ! (cd "$tmp" && umask 000 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/paquete") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  falla "cpack -G DEB"
  exit 1
fi
debs=("$tmp"/paquete/morvela_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  falla "cpack no dejó un morvela_*.deb: $(ls "$tmp/paquete")"
  exit 1
fi
deb="${debs[0]}"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$tmp/contenido"
malos="$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" || $1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" { print $1, $NF }')"
[ -z "$malos" ] || falla "permisos del paquete: $(head -n3 <<<"$malos")"
for f in "${esperados[@]}"; do
  grep -qxF "$f" "$tmp/contenido" || falla "el paquete no tiene /$f"
done
if grep -v '^usr/' "$tmp/contenido" | grep -q .; then
  falla "el paquete instala fuera de /usr: $(grep -v '^usr/' "$tmp/contenido" | head -n3)"
fi
campo() { dpkg-deb -f "$deb" "$1"; }
[ "$(campo Package)" = morvela ] || falla "Package: $(campo Package)"
[ "$(campo Maintainer)" = "Proyecto Morvela <morvela@example.org>" ] || falla "Maintainer: $(campo Maintainer)"
grep -q 'libsdl2' <<<"$(campo Depends)" || falla "Depends no se calculó de los binarios: «$(campo Depends)»"
grep -q 'libc6' <<<"$(campo Depends)" || falla "Depends sin libc6: «$(campo Depends)»"
grep -q 'agregación' <<<"$(campo Description)" || falla "Description no está en español: $(campo Description)"
# The long description: every line one space in (two would show it verbatim, unwrapped).
mal="$(campo Description | tail -n +2 | grep -v '^ [^ ]')"
[ -z "$mal" ] && [ "$(campo Description | wc -l)" -gt 2 ] || falla "Description mal sangrada: «$mal»"
# The packaged tool has the GIF time-lapse its manual documents.
mkdir -p "$tmp/desempaquetado"
dpkg-deb -x "$deb" "$tmp/desempaquetado"
if ! "$tmp/desempaquetado/usr/bin/morvelafoto" morvela3 --reloj 7 --pasos 3000 --cada 1000 --sin-imagen \
  --gif "$tmp/prueba.gif" >/dev/null 2>"$tmp/err" || [ "$(head -c 6 "$tmp/prueba.gif" 2>/dev/null)" != GIF89a ]; then
  falla "el morvelafoto del paquete no hace su GIF: $(head -c 300 "$tmp/err")"
fi
grep -q '^License: Expat$' "$tmp/desempaquetado/usr/share/doc/morvela/copyright" 2>/dev/null ||
  falla "el paquete no lleva su licencia en copyright"
# lintian, with nothing to say beyond information (it only complains of running as root).
lintian "$deb" 2>&1 | grep -v 'running with root privileges' >"$tmp/lintian"
if grep -Eq '^[EW]: ' "$tmp/lintian"; then
  falla "lintian: $(grep -E '^[EW]: ' "$tmp/lintian" | head -n5)"
fi
# The archive names its file the Debian way: package_version_architecture.deb.
[ "$(basename "$deb")" = "morvela_$(campo Version)_$(campo Architecture).deb" ] ||
  falla "nombre del paquete: $(basename "$deb")"

if [ "$fallos" -ne 0 ]; then
  echo "$fallos fallos" >&2
  exit 1
fi
echo "instalación y paquete correctos: ${#esperados[@]} archivos, Depends: $(campo Depends)"
