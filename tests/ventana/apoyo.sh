# What every window case starts from: one program run in a real window, checked by screenshots
# and keystrokes. Sourced first by each case, whose argument is the program's executable:
#   bash casos/PROGRAMA/CASO.sh EJECUTABLE    (the cases in casos/todos/ are every program's)
# Each run has its own X server (Xvfb), so runs in parallel never send keys to each other's
# windows. Only when Xvfb is missing does it fall back to the DISPLAY it was given.
# VENTANAX names the helper that finds, closes and photographs the window; ctest sets it and
# the rest of the environment (CMakeLists.txt).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../esperar.sh"

prog="$1"
caso="$(basename "${BASH_SOURCE[1]}" .sh)"
OMITIDA=77  # ctest's SKIP_RETURN_CODE for these tests
nombre="$(basename "$prog")"
: "${VENTANAX:?VENTANAX debe indicar el ayudante ventanax}"
tmp="$(mktemp -d)"
pid=""
xvfb=""
gestor=""

limpiar() {
  local rc=$?
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$gestor" ] && kill "$gestor" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  if [ "$rc" -ne 0 ] && [ "$rc" -ne "$OMITIDA" ]; then
    echo "capturas y salida en $tmp" >&2
    for f in "$tmp"/errores "$tmp"/salida; do
      [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; head -c 2000 "$f" >&2; echo >&2; }
    done
  else
    rm -rf "$tmp"
  fi
  exit "$rc"
}
trap limpiar EXIT

falla() {
  echo "FALLO ($nombre, $caso): $*" >&2
  exit 1
}

# A case whose premise this machine cannot set up: skipped (ctest's SKIP_RETURN_CODE), not failed.
omitir() {
  echo "OMITIDA ($nombre, $caso): $*" >&2
  exit "$OMITIDA"
}

pantalla_propia() {
  command -v Xvfb >/dev/null || {
    [ -n "${DISPLAY:-}" ] || falla "no hay Xvfb ni DISPLAY (paquete xvfb)"
    return 0
  }
  . "$(dirname "${BASH_SOURCE[0]}")/../../herramientas/pantalla_virtual.sh"
  pantalla_virtual "$tmp/pantalla" xvfb || case $? in
    1) falla "Xvfb no arrancó" ;;
    *) falla "Xvfb no dio número de pantalla" ;;
  esac
}

# --- Starting the program and finding its window

# --reloj fixes the clock the programs seed from, so each run repeats exactly. Values chosen
# with the headless backend so that nothing slow happens during a test: morvela4's first
# restart comes after at least 20 million passes, morvela41's first pause after 180 million,
# morvela5's first restart after more than 200 million. With "pronto" the first restart or
# pause comes almost at once instead, and the run goes flat out to reach it.
reloj() {
  case "$nombre:$1" in
    morvela4:pronto) echo 2656 ;;  # restart within 19 thousand passes
    morvela4:reinicios) echo 1119902422 ;;  # 16 restarts in 60 million passes
    morvela41:pronto) echo 17271 ;;  # pause within 750 thousand passes, the next one late
    morvela4:*) echo 8003 ;;
    morvela41:*) echo 801 ;;
    morvela5:*) echo 90 ;;
    *) echo 1999 ;;
  esac
}

# Later arguments win over the clock given here (the last --reloj counts). With sin_reloj set
# the program seeds from the real clock; envoltura, when set, runs it.
sin_reloj=""
envoltura=()
arrancar() {  # [pronto|rapido] [ARGUMENTOS...]
  local modo="${1:-}"
  [ $# -eq 0 ] || shift
  modo_reloj="$modo"
  local ritmo=() fijo=(--reloj "$(reloj "$modo")")
  [ -z "$modo" ] || ritmo=(--ritmo max)
  [ -z "$sin_reloj" ] || fijo=()
  # A background job of a script starts with SIGINT ignored; a terminal's Ctrl-C would not be.
  "${envoltura[@]}" env -u WAYLAND_DISPLAY --default-signal=INT "$prog" "${fijo[@]}" "${ritmo[@]}" \
    "$@" >"$tmp/salida" 2>"$tmp/errores" &
  pid=$!
  buscar
}

buscar() {
  id="$("$VENTANAX" buscar "$pid" "$nombre" 10)" || falla "no apareció la ventana titulada $nombre"
}

# The cases about the full screen need a window manager, as on any desktop: the program asks
# it for the full screen.
con_gestor() {
  command -v openbox >/dev/null || falla "falta un gestor de ventanas (paquete openbox)"
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  gestor=$!
  # A window mapped while the manager is still starting may never show; this waits until
  # the manager shows windows.
  "$VENTANAX" gestor 20 || falla "el gestor de ventanas no arrancó: $(cat "$tmp/openbox.log")"
}

# A user whose pictures folder is CARPETA (under their home), made here or not.
casa_con_imagenes() {  # carpeta-bajo-la-casa
  export HOME="$tmp/casa"
  unset XDG_CONFIG_HOME
  mkdir -p "$HOME/.config"
  printf '# de xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Escritorio"\nXDG_PICTURES_DIR="$HOME/%s"\n' \
    "$1" >"$HOME/.config/user-dirs.dirs"
  imagenes="$HOME/$1"
}

# --- Looking at the window and acting on it

foto() {  # nombre
  local rc=0
  "$VENTANAX" foto "$id" "$tmp/$1.ppm" 2>/dev/null || rc=$?
  if [ "$rc" -eq 3 ]; then  # SDL replaced its first window before showing anything
    buscar
    rc=0
    "$VENTANAX" foto "$id" "$tmp/$1.ppm" || rc=$?
  fi
  [ "$rc" -eq 0 ] || falla "no se pudo capturar la ventana"
}

# What the window shows has settled: two captures in a row the same, the last in
# $tmp/NOMBRE.ppm.
quieta() {  # nombre
  foto "$1-antes"
  foto "$1"
  read -r d _ < <("$VENTANAX" distintos "$tmp/$1-antes.ppm" "$tmp/$1.ppm")
  [ "$d" -eq 0 ]
}

tecla() {  # keysym
  xdotool windowfocus --sync "$id" key "$1" || falla "xdotool no pudo pulsar $1"
}

# A click of the button (1 left, 2 middle, 3 right, 4 and 5 the wheel) in the window's middle.
clic() {  # boton
  xdotool mousemove --window "$id" 320 240 click "$1" || falla "xdotool no pudo hacer clic con $1"
}

cerrar_ventana() {
  "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
}

# The window covers the whole screen; sets an and al, its size.
cubre() {
  read -r x y an al pan pal < <("$VENTANAX" geometria "$id")
  [ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ "$an" -eq "$pan" ] && [ "$al" -eq "$pal" ]
}

no_cubre() { ! cubre && [ "$an" -eq 640 ] && [ "$al" -eq 480 ]; }

vivo() {
  kill -0 "$pid" 2>/dev/null
}

# --- Waiting for a state, and for the end

# Under ThreadSanitizer a loaded machine takes a few times as long for everything: the build
# says how many (PLAZOS_X) and the limits of the waits grow by that.
PLAZOS="${PLAZOS_X:-1}"

# Polls until the command succeeds, or the limit (seconds) passes or the program ends: then
# false, for a case that says what it last saw.
intentar() {  # limite orden...
  local limite=$(($1 * PLAZOS))
  shift
  mientras=vivo hasta "$limite" "$@"
}

# Polls until the command succeeds; fails with the description after the limit (seconds).
esperar() {  # limite descripcion orden...
  local limite="$1" que="$2"
  shift 2
  intentar "$limite" "$@" && return 0
  limite=$((limite * PLAZOS))
  vivo || falla "el programa terminó mientras se esperaba: $que"
  falla "no ocurrió en ${limite} s: $que"
}

# A sanitizer's build checks the whole process as it exits, which on a loaded machine takes
# seconds: allowed on top of any limit for the end of the program (SALIDA_S, from the build).
SALIDA="${SALIDA_S:-10}"

# The program's end within the limit, and its exit; sets estado.
esperar_fin() {  # limite
  muerto() { ! vivo; }
  hasta $(($1 + SALIDA)) muerto || falla "el programa sigue abierto $(($1 + SALIDA)) s después"
  estado=0
  wait "$pid" || estado=$?
  pid=""
}

# The program's end within the limit, with the exit status expected.
termina_con() {  # estado limite circunstancia
  esperar_fin "$2"
  [ "$estado" -eq "$1" ] || falla "terminó con estado $estado $3"
}

# Ends the current run at once, for cases that make several.
acabar() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  pid=""
}

# --- The title

titulo() {
  "$VENTANAX" titulo "$id"
}

# The title without the run's recipe (" — reloj S — N pasos"), for the cases about the rest.
sin_receta() {
  sed -E 's/ — reloj [0-9]+ — [0-9 ]+ pasos//'
}

titulo_es() {
  [[ "$(titulo | sin_receta)" == "$1" ]]
}

titulo_dice() {
  [[ "$(titulo)" == *"$1"* ]]
}

titulo_no_dice() {
  ! titulo_dice "$1"
}

# morvela4's title through its restart's five-second wait, and morvela41's in its pause,
# both flat out.
espera_de_morvela4="morvela4 — máximo — espera de 5 s — la tecla cuenta al terminar"
pausa_de_morvela41="morvela41 — máximo — pausa: oprime una tecla"

# The clock and the passes the title gives, as "S N".
receta_del_titulo() {
  titulo | sed -nE 's/.* — reloj ([0-9]+) — ([0-9 ]+) pasos.*/\1 \2/p' |
    awk '{ s = $1; $1 = ""; gsub(/ /, ""); print s, $0 }'
}

# The title gives more passes than N: the walk goes on.
pasos_mas_de() {  # n
  local n
  read -r _ n < <(receta_del_titulo)
  [ -n "$n" ] && [ "$n" -gt "$1" ]
}

# From the card's key, the titles until one that contains TEXT (or LIMIT seconds), each with
# its time in ms, into $tmp/titulos.
titulos_tras_la_tecla() {  # texto limite
  esperar_la_tarjeta
  "$VENTANAX" titulos "$id" "$1" "$2" >"$tmp/titulos" &
  local seguidor=$!
  tecla a
  wait "$seguidor" || falla "no llegó «$1»: $(cat "$tmp/titulos")"
}

# --- The card and the walk

# Where each program draws first: the top-left rectangle of its walkers, or the centre.
zona() {
  case "$nombre" in
    morvela0) echo 0 0 400 300 ;;
    morvela1) echo 0 0 240 180 ;;
    morvela2) echo 0 0 180 140 ;;
    *) echo 260 180 120 120 ;;
  esac
}

tarjeta_visible() {
  foto tarjeta
  [ "$("$VENTANAX" blancos "$tmp/tarjeta.ppm" 0 0 640 176)" -ge 1500 ] &&
    [ "$("$VENTANAX" blancos "$tmp/tarjeta.ppm" "${zona_tarjeta[@]}")" -ge 100 ]
}

# Both cards have text in this part of the screen, where no program draws in its first
# moments: right of the scatter programs' rectangles, above the young trunk, below the two
# rows along which morvela4's radii run.
zona_tarjeta=(400 32 240 144)

esperar_la_tarjeta() {  # [circunstancia]
  esperar 5 "la tarjeta muestra su texto${1:+ ($1)}" tarjeta_visible
}

# Under a tenth of the card's white pixels there still white: the clear has been shown.
tarjeta_borrada() {
  foto despues
  [ "$("$VENTANAX" quedan "$tmp/tarjeta.ppm" "$tmp/despues.ppm" "${zona_tarjeta[@]}")" -lt 10 ]
}

minimo=20  # lit points that show the walk has started
hay_dibujo() {
  foto paseo
  # shellcheck disable=SC2046
  [ "$("$VENTANAX" dibujo "$tmp/paseo.ppm" $(zona))" -ge "$minimo" ]
}

# Started, the card's key pressed, and the walk seen.
hasta_el_paseo() {  # [pronto|rapido] [ARGUMENTOS...]
  arrancar "$@"
  # With an early restart or pause the walk soon stands still: the seed is all there is.
  [ "${1:-}" != pronto ] || minimo=1
  esperar_la_tarjeta
  tecla a
  esperar 5 "la tecla borra la tarjeta" tarjeta_borrada
  esperar 5 "aparecen puntos donde dibuja el programa" hay_dibujo
}

# --- Saved pictures, and the line a run ends with

# PrtSc, then the title once it says what became of the picture.
imprimir_pantalla() {
  tecla Print
  esperar 5 "el título dice qué fue de la imagen" titulo_dice "imagen"
  titulo
}

# The one picture in CARPETA is the picture morvelafoto makes for the recipe in its name:
# the same indices and the same palette. Sets archivo, s and n.
comprobar_captura() {  # carpeta
  local lista
  # The title may still show the previous save's outcome: the file is what counts.
  una_imagen() {
    lista="$(cd "$1" && ls)"
    [ "$(printf '%s\n' "$lista" | grep -c .)" -eq 1 ]
  }
  hasta $((5 * PLAZOS)) una_imagen "$1" || falla "se esperaba una imagen en $1: $lista"
  archivo="$1/$lista"
  [[ "$lista" =~ ^$nombre-reloj([0-9]+)-pasos([0-9]+)\.png$ ]] ||
    falla "el nombre $lista no da la receta"
  s="${BASH_REMATCH[1]}"
  n="${BASH_REMATCH[2]}"
  "$MORVELAFOTO" "$nombre" --reloj "$s" --pasos "$n" --salida "$tmp/referencia.png" >/dev/null ||
    falla "morvelafoto no hizo la imagen de $lista"
  read -r px col < <("$VENTANAX" mismos "$archivo" "$tmp/referencia.png")
  [ "$px" -eq 0 ] && [ "$col" -eq 0 ] ||
    falla "$lista difiere de morvelafoto en $px puntos y $col colores de la paleta"
}

# The line a run says on standard error as it ends: its recipe and the command that makes its
# picture again, or that it ended at the card.
linea_receta='^morvela[0-9]*: (reloj [0-9]+, [0-9 ]+ pasos? \(morvelafoto .*\)|terminó en la portada, sin dibujo que rehacer)$'

# The run said that line once, as its last, with the clock it was given and its passes both
# ways alike. Sets orden_receta (morvelafoto's arguments) and n_receta; at the card, empty.
receta_dicha() {  # [portada]
  local lineas
  lineas="$(grep -E "$linea_receta" "$tmp/errores" || true)"
  [ "$(printf '%s' "$lineas" | grep -c .)" -eq 1 ] ||
    falla "se esperaba una línea con la receta al terminar: $(cat "$tmp/errores")"
  [ "$(grep -v "aviso: sin sonido" "$tmp/errores" | grep "^$nombre:" | tail -n1)" = "$lineas" ] ||
    falla "la receta no es la última línea: $(cat "$tmp/errores")"
  orden_receta=()
  n_receta=""
  if [ "${1:-}" = portada ]; then
    [ "$lineas" = "$nombre: terminó en la portada, sin dibujo que rehacer" ] ||
      falla "terminado en la tarjeta, dijo «$lineas»"
    return 0
  fi
  [[ "$lineas" =~ ^$nombre:\ reloj\ ([0-9]+),\ ([0-9\ ]+)\ pasos?\ \(morvelafoto\ $nombre\ --reloj\ ([0-9]+)\ --pasos\ ([0-9]+)\)$ ]] ||
    falla "la receta no tiene la forma esperada: «$lineas»"
  local s="${BASH_REMATCH[1]}" miles="${BASH_REMATCH[2]}" s2="${BASH_REMATCH[3]}"
  n_receta="${BASH_REMATCH[4]}"
  [ "$s" = "$s2" ] && [ "${miles// /}" = "$n_receta" ] ||
    falla "la receta dice dos cosas: «$lineas»"
  [ -n "$sin_reloj" ] || [ "$s" = "$(reloj "${modo_reloj:-}")" ] ||
    falla "la receta da el reloj $s, no el de la corrida"
  [ "$n_receta" -gt 0 ] || falla "la receta no da pasos: «$lineas»"
  orden_receta=("$nombre" --reloj "$s" --pasos "$n_receta")
}

# The picture the run's recipe makes, into FILE.
imagen_de_la_receta() {  # archivo
  "$MORVELAFOTO" "${orden_receta[@]}" --salida "$1" >/dev/null ||
    falla "morvelafoto no hizo la imagen de la receta ${orden_receta[*]}"
}

# The display goes away: the program says so in one Spanish line and ends within a second.
perder_pantalla() {  # cerrar_x|matar_x [portada]
  case "$1" in
    cerrar_x) xdotool windowkill "$id" || falla "xdotool no pudo cortar la conexión" ;;
    matar_x)
      [ -n "$xvfb" ] || falla "sin Xvfb propio no se puede apagar la pantalla"
      kill -9 "$xvfb"
      ;;
  esac
  esperar_fin 1
  [ "$estado" -ne 0 ] && [ "$estado" -lt 128 ] ||
    falla "tras perder la pantalla terminó con estado $estado"
  grep -qx "$nombre: se perdió la conexión con la pantalla" "$tmp/errores" ||
    falla "falta el aviso de la pantalla perdida"
  [ "$(grep -v "aviso: sin sonido" "$tmp/errores" | grep -Evc "$linea_receta")" -eq 1 ] ||
    falla "se esperaba una sola línea sobre la pantalla perdida"
  receta_dicha "${2:-}"
}

pantalla_propia
