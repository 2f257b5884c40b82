#!/usr/bin/env bash
# Runs one program in a real window and checks one behaviour by screenshots and keystrokes.
#   ventana.sh EJECUTABLE CASO
# Each run has its own X server (Xvfb), so runs in parallel never send keys to each other's
# windows. Only when Xvfb is missing does it fall back to the DISPLAY it was given.
# VENTANAX names the helper that finds, closes and photographs the window.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../esperar.sh"

prog="$1"
caso="$2"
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

vivo() {
  kill -0 "$pid" 2>/dev/null
}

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

# Ends the current run at once, for cases that make several.
acabar() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  pid=""
}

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

# The clock and the passes the title gives, as "S N".
receta_del_titulo() {
  titulo | sed -nE 's/.* — reloj ([0-9]+) — ([0-9 ]+) pasos.*/\1 \2/p' |
    awk '{ s = $1; $1 = ""; gsub(/ /, ""); print s, $0 }'
}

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

# A user whose pictures folder is CARPETA (under their home), made here or not.
casa_con_imagenes() {  # carpeta-bajo-la-casa
  export HOME="$tmp/casa"
  unset XDG_CONFIG_HOME
  mkdir -p "$HOME/.config"
  printf '# de xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Escritorio"\nXDG_PICTURES_DIR="$HOME/%s"\n' \
    "$1" >"$HOME/.config/user-dirs.dirs"
  imagenes="$HOME/$1"
}

# Follows the title in the background into FILE until it contains TEXT (or LIMIT seconds).
seguir_titulo() {  # archivo texto limite
  "$VENTANAX" titulos "$id" "$2" "$3" >"$1" &
  seguidor=$!
}

# From the card's key, the titles until one that contains TEXT, into $tmp/titulos.
titulos_tras_la_tecla() {  # texto limite
  esperar 5 "la tarjeta muestra su texto" tarjeta_visible
  seguir_titulo "$tmp/titulos" "$1" "$2"
  tecla a
  wait "$seguidor" || falla "no llegó «$1»: $(cat "$tmp/titulos")"
}

# The time in ms of the first title in FILE that contains TEXT (and, with a third argument,
# that does not contain it), or nothing.
cuando() {  # archivo texto [excepto]
  awk -v t="$2" -v no="${3:-}" '{
      ms = $1
      $1 = ""
      if (index($0, t) && (no == "" || !index($0, no))) { print ms; exit }
    }' "$1"
}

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

hasta_el_paseo() {  # [pronto|rapido] [ARGUMENTOS...]
  arrancar "$@"
  # With an early restart or pause the walk soon stands still: the seed is all there is.
  [ "${1:-}" != pronto ] || minimo=1
  esperar 5 "la tarjeta muestra su texto" tarjeta_visible
  tecla a
  esperar 5 "la tecla borra la tarjeta" tarjeta_borrada
  esperar 5 "aparecen puntos donde dibuja el programa" hay_dibujo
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

# CPU time of the whole process, all its threads, in milliseconds.
cpu_ms() {
  cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }'
}

# Fails if the process takes more than 1 % of a core over the given seconds.
en_reposo() {  # segundos descripcion
  local antes despues
  antes="$(cpu_ms)"
  sleep "$1"
  despues="$(cpu_ms)"
  vivo || falla "el programa terminó mientras se medía: $2"
  local uso
  uso="$(awk -v a="$antes" -v b="$despues" -v s="$1" 'BEGIN { printf "%.2f", (b - a) / (10 * s) }')"
  echo "CPU $2: $uso % de un núcleo"
  awk -v u="$uso" 'BEGIN { exit !(u < 1) }' || falla "$2: usa $uso % de un núcleo"
}

# The display goes away: the program says so in one Spanish line and ends within a second.
perder_pantalla() {  # como [portada]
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

pantalla_propia

case "$caso" in
  tecla)
    hasta_el_paseo
    tecla a
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras la tecla"
    receta_dicha
    ;;
  cerrar)
    hasta_el_paseo
    "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado al cerrar la ventana"
    receta_dicha
    ;;
  cerrar_tarjeta)
    arrancar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado al cerrar en la tarjeta"
    receta_dicha portada
    ;;
  senales)
    # Ctrl-C and SIGTERM end the program as closing the window does, with the shell's status.
    for par in INT:130 TERM:143; do
      hasta_el_paseo
      kill -"${par%%:*}" "$pid"
      esperar_fin 3
      [ "$estado" -eq "${par##*:}" ] || falla "terminó con estado $estado tras SIG${par%%:*}"
      receta_dicha
    done
    ;;
  perdida_tarjeta)
    arrancar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    perder_pantalla cerrar_x portada
    ;;
  perdida_paseo)
    hasta_el_paseo
    perder_pantalla matar_x
    ;;
  perdida_espera)
    hasta_el_paseo pronto
    esperar 3 "el programa espera" titulo_es "morvela4 — máximo — espera de 5 s — la tecla cuenta al terminar"
    perder_pantalla cerrar_x
    ;;
  perdida_pausa)
    hasta_el_paseo pronto
    esperar 9 "la pausa" titulo_es "morvela41 — máximo — pausa: oprime una tecla"
    perder_pantalla matar_x
    ;;
  reposo)
    # Nothing changes at the card or during the restart's wait: nothing is redrawn.
    arrancar pronto
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    en_reposo 3 "en la tarjeta"
    tecla a
    esperar 3 "el programa espera" titulo_es "morvela4 — máximo — espera de 5 s — la tecla cuenta al terminar"
    en_reposo 3 "en la espera de cinco segundos"
    ;;
  tuberia)
    # The radii reach a pipe as they are printed, while the program still runs.
    env -u WAYLAND_DISPLAY "$prog" --reloj 8003 --ritmo max > >(cat >"$tmp/radios") \
      2>"$tmp/errores" &
    pid=$!
    buscar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    tecla a
    radios_llegan() { sed 's/.*continuar//' "$tmp/radios" | grep -Eq '^( [0-9]+)+'; }
    esperar 5 "los radios llegan a la tubería" radios_llegan
    ;;
  descriptores)
    # Started with standard streams closed, as a launcher may: the beep's audio and the
    # display's connection must not take their numbers. Two keys: the card's, and the end
    # after the restart's wait.
    for cerrados in "1" "2" "1 2" "0"; do
      (
        for fd in $cerrados; do eval "exec $fd>&-"; done
        exec env -u WAYLAND_DISPLAY "$prog" --reloj "$(reloj pronto)" --ritmo max
      ) >"$tmp/salida" 2>"$tmp/errores" &
      pid=$!
      buscar
      esperar 5 "la tarjeta muestra su texto (cerrados: $cerrados)" tarjeta_visible
      tecla a
      esperar 5 "la espera tras el pitido (cerrados: $cerrados)" titulo_es "morvela4 — máximo — espera de 5 s — la tecla cuenta al terminar"
      tecla b
      esperar_fin 8
      [ "$estado" -eq 0 ] || falla "con los descriptores $cerrados cerrados terminó con estado $estado"
    done
    ;;
  tuberia_cerrada)
    # The texts' reader goes away at once: the program goes on, says so once, and ends well.
    env -u WAYLAND_DISPLAY "$prog" --reloj 8003 > >(head -c1 >/dev/null) 2>"$tmp/errores" &
    pid=$!
    buscar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    tecla a
    aviso_dado() { grep -q "ya nadie lee la salida estándar" "$tmp/errores"; }
    esperar 5 "el aviso de que nadie lee los textos" aviso_dado
    tecla b
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "con la tubería cerrada terminó con estado $estado"
    # The program's own lines, not a sanitizer's report of its suppressions.
    [ "$(grep "^$nombre:" "$tmp/errores" | grep -v "aviso: sin sonido" | grep -Evc "$linea_receta")" -eq 1 ] ||
      falla "se esperaba un aviso de una línea: $(cat "$tmp/errores")"
    ;;
  enorme)
    # Sizes no framebuffer can take (X wraps 100000 to 34464): the window is asked back to
    # what fits, the program lives on with bounded memory, and a normal size shows it again.
    arrancar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    xdotool windowmove --sync "$id" 0 0 || falla "no se pudo mover la ventana"
    for medida in "100000 100000" "20000 20000" "40000 300" "300 40000"; do
      read -r w h <<<"$medida"
      xdotool windowsize "$id" "$w" "$h" || falla "no se pudo dar $w x $h a la ventana"
      sleep 1
      vivo || falla "la ventana de $w x $h terminó el programa"
      kib="$(awk '/^VmHWM/ { print $2 }' /proc/"$pid"/status)"
      [ "$kib" -lt "${MEMORIA_KIB:-400000}" ] || falla "con $w x $h el programa llegó a $((kib / 1024)) MiB"
    done
    xdotool windowsize --sync "$id" 640 480 || falla "no se pudo volver a 640 x 480"
    esperar 10 "la tarjeta se ve de nuevo" tarjeta_visible
    ;;
  pantalla_completa)
    # --pantalla-completa asks for the whole screen; a double click toggles it.
    con_gestor
    # SDL stamps each click when its thread takes it: on a loaded machine two clicks 60 ms
    # apart may be taken more than the usual half second apart.
    export SDL_MOUSE_DOUBLE_CLICK_TIME="${DOBLE_CLIC_MS:-3000}"
    arrancar "" --pantalla-completa
    cubre() {
      read -r x y an al pan pal < <("$VENTANAX" geometria "$id")
      [ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ "$an" -eq "$pan" ] && [ "$al" -eq "$pal" ]
    }
    esperar 5 "la ventana cubre la pantalla" cubre
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible  # at twice the size, centred
    doble_clic() { xdotool mousemove --window "$id" 200 200 click --repeat 2 --delay 60 1; }
    doble_clic
    no_cubre() { ! cubre && [ "$an" -eq 640 ] && [ "$al" -eq 480 ]; }
    esperar 3 "el doble clic deja la pantalla completa" no_cubre
    doble_clic
    esperar 3 "el doble clic vuelve a la pantalla completa" cubre
    # Redrawn at the new size as soon as the window manager has done, which under a slow
    # build may come a little after the geometry.
    esperar 3 "tras los dos dobles clics la tarjeta se ve" tarjeta_visible
    tecla a
    esperar 5 "la tecla borra la tarjeta" tarjeta_borrada
    vivo || falla "el programa terminó: un doble clic contó como tecla"
    ;;
  icono)
    arrancar
    [ -n "${ICONO:-}" ] || falla "ICONO debe indicar el icono instalado de 64 puntos"
    n="$("$VENTANAX" icono "$id" "$ICONO")"
    [ "$n" = 0 ] || falla "el icono de la ventana no es el instalado ($n puntos distintos)"
    ;;
  ajuste)
    # The largest whole factor that fits, centred; below 640 x 480 the largest fraction,
    # never cropped. The card's text gives the measure.
    arrancar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    read -r _ _ _ _ bx by < <("$VENTANAX" encuadre "$id")
    [ "$bx" -gt 400 ] && [ "$by" -gt 100 ] || falla "la tarjeta no ocupa lo esperado: $bx $by"
    # Captures need the window on the screen: it is moved to the corner first.
    xdotool windowmove --sync "$id" 0 0 || falla "no se pudo mover la ventana"
    for medida in "1280 1000" "320 240" "500 480" "900 300"; do
      read -r w h <<<"$medida"
      xdotool windowsize --sync "$id" "$w" "$h" || falla "no se pudo dar $w x $h a la ventana"
      encaja() {
        read -r an al x0 y0 x1 y1 < <("$VENTANAX" encuadre "$id")
        [ "$an" -eq "$w" ] && [ "$al" -eq "$h" ] || return 1
        juicio="$(awk -v w="$w" -v h="$h" -v bx="$bx" -v by="$by" -v x0="$x0" -v y0="$y0" \
          -v x1="$x1" -v y1="$y1" 'BEGIN {
            k = int(w / 640) < int(h / 480) ? int(w / 640) : int(h / 480)
            if (k >= 1) { f = k; ox = int((w - 640 * k) / 2); oy = int((h - 480 * k) / 2) }
            else {
              f = w / 640 < h / 480 ? w / 640 : h / 480
              ox = int((w - int(640 * f)) / 2); oy = int((h - int(480 * f)) / 2)
            }
            ex1 = ox + (bx + 1) * f - 1; ey1 = oy + (by + 1) * f - 1
            d = (k >= 1) ? 0 : 2
            if (x0 < ox || y0 < oy || x0 > ox + 2 * f + d || y0 > oy + 2 * f + d ||
                x1 < ex1 - d || x1 > ex1 + d || y1 < ey1 - d || y1 > ey1 + d)
              print "se esperaba hasta " ex1 " " ey1 " desde " ox " " oy ", no " x0 " " y0 " " x1 " " y1
          }')"
        [ -z "$juicio" ]
      }
      juicio="la ventana no tomó el tamaño"
      intentar 5 encaja || falla "en $w x $h: $juicio"
    done
    ;;
  teclas_especiales)
    # A modifier alone is no keystroke; a function key is one, not two (a second character
    # left waiting would end the walk before it starts); a cursor key ends the walk.
    arrancar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    tecla Shift_L
    sleep 0.5
    tarjeta_visible || falla "Mayúsculas sola quitó la tarjeta"
    tecla F1
    esperar 5 "F1 borra la tarjeta" tarjeta_borrada
    esperar 5 "aparecen puntos donde dibuja el programa" hay_dibujo
    sleep 0.5
    vivo || falla "F1 contó como dos teclas: el programa terminó"
    tecla Left
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras la flecha"
    ;;
  cerrar_espera)
    # The restart's five-second wait starts right after the card; closing must not wait it out.
    hasta_el_paseo pronto
    esperar 3 "el título dice que el programa espera cinco segundos" \
      titulo_es "morvela4 — máximo — espera de 5 s — la tecla cuenta al terminar"
    "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
    # The window goes well before the five seconds are out; the process may take longer.
    ida() { ! "$VENTANAX" titulo "$id" >/dev/null 2>&1; }
    hasta 4 ida || falla "la ventana sigue abierta 4 s después de pedir el cierre durante la espera"
    esperar_fin 0
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado al cerrar durante la espera"
    ;;
  tecla_espera)
    # A key typed during the restart's wait neither cuts the wait short nor gets lost: the
    # walk ends once the wait is over.
    hasta_el_paseo pronto
    esperar 3 "el programa espera" titulo_es "morvela4 — máximo — espera de 5 s — la tecla cuenta al terminar"
    tecla a
    sleep 2
    vivo || falla "la tecla cortó la espera de cinco segundos"
    esperar_fin 5
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado"
    ;;
  pausa)
    # morvela41's pause: after the beep and the wait, the radius over the picture and a key
    # awaited; that key resumes the walk, the next one ends it.
    hasta_el_paseo pronto
    # The walk stands still through the beep and the wait, so the text is all that changes.
    esperar 9 "la espera tras el pitido" titulo_dice "espera de"
    esperar 3 "la imagen se queda quieta en la espera" quieta quieto
    radio_escrito() {
      foto pausa
      read -r n alto < <("$VENTANAX" distintos "$tmp/quieto.ppm" "$tmp/pausa.ppm")
      [ "$n" -ge 60 ]
    }
    esperar 9 "aparece el texto del radio" radio_escrito
    [ "$alto" -le 16 ] || falla "cambió una franja de $alto filas, no una línea de texto"
    t="$(titulo | sin_receta)"
    [ "$t" = "morvela41 — máximo — pausa: oprime una tecla" ] ||
      falla "el título de la pausa es «$t»"
    tecla a
    esperar 3 "la tecla deja la pausa" eval '! titulo_dice "pausa: oprime una tecla"'
    sleep 0.5
    vivo || falla "la tecla de la pausa terminó el programa"
    tecla a
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras la pausa"
    grep -q "radio= " "$tmp/salida" || falla "la salida estándar no recoge el texto del radio"
    ;;
  aviso)
    # In the full screen the status goes over the shown picture, never into the program's
    # screen: through the pause the window shows the picture morvelafoto makes of the same
    # moment except in the notice's corner; in a window, with a title, exactly that picture.
    ref="$tmp/ref"
    mkdir -p "$ref"
    "$MORVELAFOTO" morvela41 --reloj "$(reloj pronto)" --pasos 1000000 --sin-imagen \
      --reinicios "$ref" >/dev/null || falla "morvelafoto no hizo la imagen de referencia"
    pausa="$ref/morvela41-$(reloj pronto)-001.png"
    [ -f "$pausa" ] || falla "morvelafoto no llegó a la pausa"
    con_gestor
    for modo in completa ventana; do
      opcion=()
      [ "$modo" = ventana ] || opcion=(--pantalla-completa)
      hasta_el_paseo pronto "${opcion[@]}"
      esperar 9 "la pausa ($modo)" titulo_es "morvela41 — máximo — pausa: oprime una tecla"
      # The notice's corner: the picture's bottom-left, a few lines of text high.
      mostrada() {
        foto pausa
        read -r fuera dentro < <("$VENTANAX" igual "$tmp/pausa.ppm" "$pausa" 0 360 640 120)
        [ "$fuera" -eq 0 ] && { [ "$modo" = ventana ] || [ "$dentro" -ge 100 ]; }
      }
      # A notice fades in.
      [ "$modo" = completa ] || sleep 0.5
      intentar 3 mostrada || true
      [ "$fuera" -eq 0 ] || falla "$modo: la ventana difiere de la imagen del programa en $fuera puntos fuera del aviso"
      if [ "$modo" = completa ]; then
        [ "$dentro" -ge 100 ] || falla "a pantalla completa la pausa no muestra el aviso ($dentro puntos)"
        # Status, recipe and the way back, each line at least a fortieth of the screen's
        # 1024 rows high: the lines above the last reach past the picture's bottom 40 rows
        # (80 of the screen's).
        read -r _ arriba < <("$VENTANAX" igual "$tmp/pausa.ppm" "$pausa" 0 380 640 60)
        [ "$arriba" -ge 100 ] || falla "el aviso no llega a tres renglones legibles ($arriba puntos)"
      else
        [ "$dentro" -eq 0 ] || falla "en una ventana con título apareció un aviso ($dentro puntos)"
      fi
      acabar
    done
    ;;
  aviso_rueda)
    # In the full screen a wheel step shows the new pace for a while, then the notice goes.
    # The walk grows from the centre, so the notice's corner is background but for it.
    con_gestor
    hasta_el_paseo "" --pantalla-completa
    aviso_visto() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 440 640 40)" -ge 50 ]; }
    sin_aviso() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 440 640 40)" -eq 0 ]; }
    esperar 5 "se va el aviso de la portada" sin_aviso
    xdotool mousemove --window "$id" 320 240 click 4 || falla "xdotool no pudo mover la rueda"
    esperar 2 "el aviso dice el nuevo ritmo" aviso_visto
    desde=$SECONDS
    esperar 5 "el aviso se va solo" sin_aviso
    [ $((SECONDS - desde)) -ge 1 ] || falla "el aviso se fue antes de un segundo"
    ;;
  paleta)
    # A palette change recolours what is already drawn, everywhere at once, without redrawing.
    # A hundred times the 1999 pace: palette changes come many times a second and the walk
    # draws little between two captures; each capture is compared with the one just before.
    hasta_el_paseo "" --ritmo 15000000
    sleep 1
    foto antes
    rc=4
    for i in $(seq 200); do
      foto luego
      rc=0
      "$VENTANAX" paleta "$tmp/antes.ppm" "$tmp/luego.ppm" >"$tmp/paleta.txt" || rc=$?
      [ "$rc" -eq 4 ] || break
      mv "$tmp/luego.ppm" "$tmp/antes.ppm"
    done
    [ "$rc" -eq 0 ] || falla "$(cat "$tmp/paleta.txt")"
    tecla a
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado"
    ;;
  ritmo)
    # The pace seen from outside: for these clocks the passes to the first pause are known,
    # so the time from the card's key to the wait that follows the beep gives the pace.
    for medida in "2014 451955 150000" "2005 4458162 1500000"; do
      read -r segundos pasos esperado <<<"$medida"
      opcion=()
      [ "$esperado" = 150000 ] || opcion=(--ritmo "$esperado")  # the default, otherwise
      arrancar "" --reloj "$segundos" "${opcion[@]}"
      titulos_tras_la_tecla "espera de 5 s" 20
      desde="$(cuando "$tmp/titulos" pasos/s pausa)"
      hasta="$(cuando "$tmp/titulos" "espera de 5 s")"
      [ -n "$desde" ] && [ -n "$hasta" ] || falla "títulos inesperados: $(cat "$tmp/titulos")"
      # The beep's tenth of a second comes before the wait.
      medido="$(awk -v n="$pasos" -v a="$desde" -v b="$hasta" 'BEGIN { printf "%.0f", n / ((b - a) / 1000 - 0.1) }')"
      echo "ritmo pedido $esperado, medido $medido pasos/s"
      awk -v m="$medido" -v e="$esperado" 'BEGIN { exit !(m >= 0.85 * e && m <= 1.15 * e) }' ||
        falla "ritmo medido $medido pasos/s; se esperaba $esperado ± 15 %"
      acabar
    done
    ;;
  rueda)
    # The wheel moves along the round paces, the middle button goes back to the 1999 pace,
    # and the title says so at once.
    hasta_el_paseo
    rueda() {  # botón ritmo-en-el-título
      xdotool mousemove --window "$id" 320 240 click "$1" || falla "xdotool no pudo mover la rueda"
      esperar 2 "el título dice «$2»" titulo_es "morvela3 — $2"
    }
    rueda 4 "300 000 pasos/s"
    rueda 5 "150 000 pasos/s"
    rueda 5 "50 000 pasos/s"
    rueda 5 "20 000 pasos/s"
    rueda 2 "150 000 pasos/s"
    vivo || falla "el botón del medio contó como tecla"
    acabar
    arrancar "" --ritmo 600000000
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    tecla a
    rueda 4 "máximo"
    # From flat out, the round pace below what the loop really made.
    xdotool mousemove --window "$id" 320 240 click 5
    redondo() { [[ "$(titulo | sin_receta)" =~ ^morvela3\ —\ (1\ 000|2\ 000|5\ 000|[125]0\ 000|150\ 000|300\ 000|1\ 500\ 000|15\ 000\ 000|150\ 000\ 000)\ pasos/s$ ]]; }
    esperar 2 "el título da un ritmo redondo" redondo
    ;;
  parpadeo)
    # Flat out, morvela5 changes its palette hundreds of times a second; what the window
    # shows changes at most three times in any second. This clock reaches the shimmer and its
    # restart after 1 299 122 passes: in the wait that follows, the window shows exactly the
    # picture the picture tool makes for the same clock, its newest palette included.
    ref="$tmp/ref"
    mkdir -p "$ref"
    "$MORVELAFOTO" morvela5 --reloj 15356 --pasos 1400000 --sin-imagen --reinicios "$ref" \
      >/dev/null || falla "morvelafoto no hizo la imagen de referencia"
    paletas="$("$MORVELAFOTO" morvela5 --reloj 15356 --pasos 20000000 --sin-imagen |
      sed -n 's/.*paletas=\([0-9]*\).*/\1/p')"
    [ "${paletas:-0}" -ge 50 ] || falla "en 20 millones de pasos el DAC cambió solo $paletas veces"
    arrancar "" --reloj 15356 --ritmo max
    titulos_tras_la_tecla "espera de 1 s" 10
    # Within the flash limit's interval the window shows it, while the wait lasts. A capture
    # with the wait's title still there after the next one was taken in the wait: the window
    # changes its title at most one round after it shows what comes after. One begun long
    # enough after the title came that the interval has passed, with room for the drawing of
    # the change before and of the one held, must show the newest palette; a machine too
    # slow to take one within the second is not the window's fault.
    visto=${EPOCHREALTIME/[.,]/}
    pasado_us=$(((350 + 150 * PLAZOS) * 1000))
    acabada=""
    dudosa=""
    tarde=""
    n=""
    igual_en_la_espera() {
      local desde=${EPOCHREALTIME/[.,]/}
      foto espera
      if titulo_dice "espera de 1 s"; then tarde="${dudosa:-$tarde}"; else acabada=1; fi
      n="$("$VENTANAX" igual "$tmp/espera.ppm" "$ref/morvela5-15356-001.png")"
      dudosa=""
      if [ -z "$acabada" ] && [ $((desde - visto)) -ge "$pasado_us" ]; then dudosa="$n"; fi
      [ "$n" -eq 0 ] || [ -n "$acabada" ]
    }
    intentar 2 igual_en_la_espera || tarde="${dudosa:-$tarde}"
    [ -n "$n" ] || falla "el programa terminó en la espera"
    if [ "$n" -ne 0 ] && [ -n "$acabada" ] && [ -z "$tarde" ]; then
      omitir "la máquina no capturó la ventana dentro de la espera pasado el límite de parpadeo"
    fi
    [ "$n" -eq 0 ] ||
      falla "en la espera la ventana difiere en ${tarde:-$n} puntos de la imagen de morvelafoto${acabada:+ hasta que acabó}"
    # The bottom-left corner shows the background; watch it through the next seconds. Each
    # change comes with the times between which it happened: four changes are too close
    # when even the widest reading of those times puts them within a second.
    "$VENTANAX" muestras "$id" 2 477 4 >"$tmp/muestras"
    echo "el fondo tomó $(wc -l <"$tmp/muestras") colores en 4 s"
    awk '{ desde[NR] = $1; hasta[NR] = $2 } END {
        n = NR - 1  # changes after the first sample
        if (n < 3) { print "el fondo cambió solo " n " veces en 4 s"; exit 1 }
        for (i = 2; i + 3 <= NR; i++)
          if (hasta[i + 3] - desde[i] <= 1000) {
            print "4 cambios del fondo en " hasta[i + 3] - desde[i] " ms"; exit 1
          }
      }' "$tmp/muestras" >"$tmp/juicio" || falla "$(cat "$tmp/juicio")"
    ;;
  opciones)
    # Bad options are refused before any window opens, in one Spanish line that names the
    # option and what it takes.
    malas=(
      "--ritmo 0|--ritmo|de 1000 a 1000000000"
      "--ritmo -5|--ritmo|de 1000 a 1000000000"
      "--ritmo rapido|--ritmo|de 1000 a 1000000000"
      "--ritmo=999|--ritmo|de 1000 a 1000000000"
      "--ritmo 1000000001|--ritmo|de 1000 a 1000000000"
      "--ritmo|falta el valor de --ritmo|--ritmo"
      "--reloj x|--reloj|de 0 a 4294967295"
      "--reloj 4294967296|--reloj|de 0 a 4294967295"
      "--reloj=-1|--reloj|de 0 a 4294967295"
      "MORVELA_RELOJ=9223372036854775807|MORVELA_RELOJ|de 0 a 4294967295"
      "MORVELA_RELOJ= 5|MORVELA_RELOJ|de 0 a 4294967295"
      "--rtimo 5000|opción desconocida: --rtimo|¿quiso decir --ritmo?"
    )
    for m in "${malas[@]}"; do
      IFS='|' read -r argumentos nombra rango <<<"$m"
      entorno=()
      [[ "$argumentos" == MORVELA_RELOJ=* ]] && { entorno=("$argumentos"); argumentos=""; }
      read -ra lista <<<"$argumentos"
      rc=0
      env "${entorno[@]}" timeout 5 "$prog" "${lista[@]}" >"$tmp/salida" 2>"$tmp/errores" || rc=$?
      [ "$rc" -eq 2 ] || falla "«$argumentos ${entorno[*]}» terminó con $rc, no con 2"
      [ "$(wc -l <"$tmp/errores")" -eq 1 ] || falla "«$argumentos»: se esperaba una línea de error"
      [[ "$(cat "$tmp/errores")" == *" (pruebe --help)" ]] ||
        falla "«$argumentos»: el error no remite a --help como un argumento desconocido"
      grep -qF -- "$nombra" "$tmp/errores" || falla "«$argumentos»: el error no nombra $nombra"
      grep -qF -- "$rango" "$tmp/errores" || falla "«$argumentos»: el error no dice «$rango»"
      [ ! -s "$tmp/salida" ] || falla "«$argumentos»: escribió en la salida estándar"
    done
    # Help and version win over any other argument, a bad one included.
    for argumentos in "--help" "--ritmo 5 --help" "--ritmo -h" "--reloj x --help extra"; do
      read -ra lista <<<"$argumentos"
      MORVELA_RELOJ=x "$prog" "${lista[@]}" >"$tmp/salida" 2>"$tmp/errores" ||
        falla "«$argumentos» terminó con error"
      [ ! -s "$tmp/errores" ] || falla "«$argumentos» se quejó: $(cat "$tmp/errores")"
      for palabra in --ritmo --reloj parpadeo 150000 --pantalla-completa "Impr Pant" Pausa Ctrl+F5 F11 \
        "pasadas del bucle" "--pasos N"; do
        grep -qi -- "$palabra" "$tmp/salida" || falla "«$argumentos»: la ayuda no menciona $palabra"
      done
    done
    for argumentos in "--version" "--ritmo 0 -V" "x --version --help"; do
      read -ra lista <<<"$argumentos"
      "$prog" "${lista[@]}" | grep -qx "$nombre (Morvela) [0-9.]*" ||
        falla "«$argumentos» no da la versión"
    done
    # Anything else is only named, and the program runs as before.
    arrancar "" extra -x
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    [ "$(wc -l <"$tmp/errores")" -eq 1 ] && grep -q "aviso.*«extra», «-x»" "$tmp/errores" ||
      falla "se esperaba un aviso que nombre «extra» y «-x»: $(cat "$tmp/errores")"
    ;;
  sin_pantalla)
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$prog" >"$tmp/salida" 2>"$tmp/errores" &&
      falla "terminó con estado 0 sin pantalla"
    estado=$?
    [ "$estado" -ne 124 ] || falla "se quedó colgado sin pantalla"
    [ "$estado" -lt 128 ] || falla "murió por una señal ($estado) sin pantalla"
    [ "$(grep -c . "$tmp/errores")" -eq 1 ] || falla "se esperaba un solo mensaje de error"
    grep -q "$nombre" "$tmp/errores" || falla "el mensaje no nombra el programa"
    grep -Eqi "pantalla|gráfic" "$tmp/errores" || falla "el mensaje no dice la causa en español"
    ;;
  captura)
    # Seeded from the real clock after the card: PrtSc mid-run saves the picture, named by the
    # clock the title gives and the passes made, into a pictures folder that is made for it.
    casa_con_imagenes "Mis imágenes/de morvela"
    sin_reloj=1
    antes="$(date +%s)"
    hasta_el_paseo
    t="$(imprimir_pantalla)"
    if [[ "$t" == *"se guardará cuando siga"* ]]; then
      # A clock whose first pause came this early: the picture waits for the walk to go on.
      tecla a
      esperar 15 "la imagen se guarda al seguir" titulo_dice "imagen guardada en"
      t="$(titulo)"
    fi
    [[ "$t" == *"imagen guardada en $imagenes/$nombre-reloj"* ]] || falla "tras PrtSc el título es «$t»"
    comprobar_captura "$imagenes"
    read -r s_titulo _ < <(receta_del_titulo)
    [ "$s" = "$s_titulo" ] || falla "el nombre da el reloj $s y el título $s_titulo"
    [ "$s" -ge "$antes" ] && [ "$s" -le "$(date +%s)" ] || falla "el reloj $s no es la hora de la corrida"
    [ "$(cat "$tmp/salida" "$tmp/errores" | grep -c imagen)" -eq 0 ] || falla "PrtSc llegó a la salida"
    sleep 0.5
    vivo || falla "PrtSc contó como tecla: el programa terminó"
    tecla a
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado"
    ;;
  captura_limites)
    # Where the picture cannot be saved for reasons the program does not choose: the title says
    # why in Spanish, nothing is left behind, and the walk goes on.
    for donde in fifo cero proc tamano; do
      casa_con_imagenes Imágenes
      mkdir -p "$imagenes"
      dirs="$HOME/.config/user-dirs.dirs"
      case "$donde" in
        fifo) rm "$dirs" && mkfifo "$dirs" ;;
        cero) rm "$dirs" && ln -s /dev/zero "$dirs" ;;
        proc) printf 'XDG_PICTURES_DIR="/proc"\n' >"$dirs" ;;
      esac
      hasta_el_paseo
      # A file-size limit of no byte at all (ulimit -f 0), set once the program runs: from its
      # start it would also stop what a sanitizer's runtime writes before main.
      if [ "$donde" = tamano ]; then
        prlimit --pid "$pid" --fsize=0: || falla "prlimit no pudo limitar el programa"
      fi
      t="$(imprimir_pantalla)"
      case "$donde" in
        fifo) motivo="no se pudo leer $dirs: es una FIFO, no un archivo normal" ;;
        cero) motivo="no se pudo leer $dirs: es un dispositivo, no un archivo normal" ;;
        proc) motivo="en /proc: el sistema de archivos no deja crear nada allí" ;;
        tamano) motivo="en $imagenes: el archivo pasa del tamaño máximo permitido" ;;
      esac
      [[ "$t" == *"no se guardó la imagen: $motivo"* || "$t" == *"no se guardó la imagen $motivo"* ]] ||
        falla "($donde) tras PrtSc el título es «$t»"
      [ -z "$(ls -A "$imagenes")" ] || falla "quedaron archivos ($donde): $(ls -A "$imagenes")"
      read -r _ n1 < <(receta_del_titulo)
      esperar 5 "($donde) tras no guardar la imagen el programa sigue" \
        eval '[ "$(receta_del_titulo | cut -d" " -f2)" -gt "$n1" ]'
      tecla a
      esperar_fin 3
      [ "$estado" -eq 0 ] || falla "($donde) terminó con estado $estado"
      rm -rf "$tmp/casa"
    done
    ;;
  captura_espera)
    # PrtSc while the program waits for a key: the picture is saved at the next poll, right
    # after the key, with the passes the title gave through the wait.
    casa_con_imagenes Imágenes
    mkdir -p "$imagenes"
    hasta_el_paseo pronto
    esperar 9 "la pausa del programa" titulo_dice "pausa: oprime una tecla"
    read -r _ n_espera < <(receta_del_titulo)
    t="$(imprimir_pantalla)"
    [[ "$t" == *"la imagen se guardará cuando siga la simulación"* ]] || falla "en la pausa el título es «$t»"
    [ -z "$(ls -A "$imagenes")" ] || falla "se guardó una imagen durante la espera"
    tecla a
    esperar 5 "la imagen se guarda al seguir" titulo_dice "imagen guardada en"
    comprobar_captura "$imagenes"
    [ "$n" = "$n_espera" ] || falla "se guardó tras $n pasos; la espera fue tras $n_espera"
    ;;
  captura_paleta)
    # Flat out the palette changes many times a second and the window shows it at most three
    # times a second: held by Pause, the window shows an older palette than the program's,
    # and PrtSc saves the program's, the one morvelafoto gives.
    casa_con_imagenes Imágenes
    sin_reloj=1
    hasta_el_paseo rapido
    distinta=""
    for _ in $(seq 10); do
      tecla Pause
      esperar 2 "la pausa" titulo_dice "en pausa"
      esperar 3 "la ventana se queda quieta en la pausa" quieta quieta
      t="$(imprimir_pantalla)"
      [[ "$t" == *"imagen guardada en"* ]] || falla "tras PrtSc el título es «$t»"
      comprobar_captura "$imagenes"
      # The title's change redraws the window: the palette shown must not move on then either.
      sleep 0.5
      foto quieta2
      read -r d _ < <("$VENTANAX" distintos "$tmp/quieta.ppm" "$tmp/quieta2.ppm")
      [ "$d" -eq 0 ] || falla "en la pausa la ventana cambió en $d puntos"
      if [ "$("$VENTANAX" igual "$tmp/quieta.ppm" "$archivo")" -gt 0 ]; then
        distinta=1
        break
      fi
      rm -f "$archivo"  # the window already showed the newest palette: again
      tecla a
      sleep 0.3
    done
    [ -n "$distinta" ] || falla "en diez pausas la ventana nunca mostró una paleta atrasada"
    tecla a
    sleep 0.5
    vivo || falla "la tecla que sigue tras la pausa terminó el programa"
    ;;
  pausa_ventana)
    # Pause, or a right click: no pass is made and the picture stands; the next key goes on
    # and is not the program's; the one after ends it.
    for como in tecla clic; do
      hasta_el_paseo rapido
      if [ "$como" = tecla ]; then
        tecla Pause
      else
        xdotool mousemove --window "$id" 320 240 click 3 || falla "xdotool no pudo hacer clic"
      fi
      esperar 2 "el título dice «en pausa» ($como)" titulo_dice "en pausa"
      esperar 3 "la ventana se queda quieta en la pausa ($como)" quieta p1
      read -r _ n1 < <(receta_del_titulo)
      sleep 2
      read -r _ n2 < <(receta_del_titulo)
      foto p2
      [ -n "$n1" ] && [ "$n1" = "$n2" ] || falla "en la pausa ($como) los pasos fueron de $n1 a $n2"
      read -r d _ < <("$VENTANAX" distintos "$tmp/p1.ppm" "$tmp/p2.ppm")
      [ "$d" -eq 0 ] || falla "en la pausa ($como) cambiaron $d puntos"
      tecla a
      esperar 2 "la pausa se acaba ($como)" eval '! titulo_dice "en pausa"'
      sleep 0.5
      vivo || falla "la tecla que sigue tras la pausa ($como) terminó el programa"
      avanza() {
        read -r _ n3 < <(receta_del_titulo)
        [ "$n3" -gt "$n1" ]
      }
      esperar 5 "tras la pausa ($como) los pasos avanzan desde $n1" avanza
      tecla b
      esperar_fin 3
      [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras la pausa ($como)"
    done
    # Held, the program still ends when the window is closed or on Ctrl-C.
    for par in cerrar:0 INT:130; do
      hasta_el_paseo rapido
      tecla Pause
      esperar 2 "el título dice «en pausa»" titulo_dice "en pausa"
      if [ "${par%%:*}" = cerrar ]; then
        "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
      else
        kill -INT "$pid"
      fi
      esperar_fin 3
      [ "$estado" -eq "${par##*:}" ] || falla "en pausa, ${par%%:*} lo terminó con estado $estado"
    done
    ;;
  pausa_espera)
    # A wait stands still in the pause too: after six seconds held, the five-second wait that
    # had just begun is still on, after no further pass.
    hasta_el_paseo pronto
    esperar 3 "el programa espera" titulo_dice "espera de 5 s"
    antes="$(receta_del_titulo)"
    tecla Pause
    esperar 2 "el título dice «en pausa»" titulo_dice "en pausa"
    sleep 6
    tecla a
    esperar 2 "la pausa se acaba" eval '! titulo_dice "en pausa"'
    titulo_dice "espera de 5 s" && [ "$(receta_del_titulo)" = "$antes" ] ||
      falla "la espera siguió corriendo durante la pausa: «$(titulo)», antes «$antes»"
    ;;
  captura_carpetas)
    # Where the picture cannot go, nothing is replaced, the title says why and the walk goes on.
    for donde in ocupado solo_lectura; do
      casa_con_imagenes Imágenes
      mkdir -p "$imagenes"
      envoltura=()
      if [ "$donde" = solo_lectura ]; then
        chmod a-w "$imagenes"
        # Root writes past any permission: the program runs as root without the capabilities
        # that override them, as on any machine, a chroot's included.
        porque="en este sistema de archivos una carpeta sin permiso de escritura se deja escribir"
        if [ "$(id -u)" -eq 0 ]; then
          envoltura=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search,-fowner --)
          "${envoltura[@]}" true 2>"$tmp/setpriv" ||
            omitir "setpriv no puede quitar a root el poder sobre los permisos: $(cat "$tmp/setpriv")"
          porque="setpriv no pudo quitar a root el poder sobre los permisos (sin CAP_SETPCAP)"
        fi
        if "${envoltura[@]}" sh -c ': >"$1/.prueba"' _ "$imagenes" 2>/dev/null; then
          rm -f "$imagenes/.prueba"
          omitir "$porque"
        fi
      fi
      hasta_el_paseo
      if [ "$donde" = ocupado ]; then
        # Held, the passes stand: the name the picture would take is known.
        tecla Pause
        esperar 2 "el título dice «en pausa»" titulo_dice "en pausa"
        sleep 0.3
        read -r s n < <(receta_del_titulo)
        echo viejo >"$imagenes/$nombre-reloj$s-pasos$n.png"
        t="$(imprimir_pantalla)"
        [[ "$t" == *"no se guardó la imagen: ya existe $imagenes/$nombre-reloj$s-pasos$n.png"* ]] ||
          falla "con el archivo ya puesto el título es «$t»"
        [ "$(cat "$imagenes/$nombre-reloj$s-pasos$n.png")" = viejo ] || falla "se reemplazó el archivo"
        tecla a
      else
        t="$(imprimir_pantalla)"
        [[ "$t" == *"no se guardó la imagen en $imagenes: "* ]] ||
          falla "en una carpeta de solo lectura el título es «$t»"
      fi
      [ "$(ls -A "$imagenes" | wc -l)" -eq "$([ "$donde" = ocupado ] && echo 1 || echo 0)" ] ||
        falla "quedaron archivos en la carpeta ($donde): $(ls -A "$imagenes")"
      read -r _ n1 < <(receta_del_titulo)
      sigue() {
        read -r _ n2 < <(receta_del_titulo)
        [ "$n2" -gt "$n1" ]
      }
      esperar 5 "tras no guardar la imagen ($donde) el programa sigue" sigue
      acabar
      chmod -R u+w "$tmp/casa"
      rm -rf "$tmp/casa"
    done
    ;;
  receta_pausa)
    # Held by Pause, the window shows the program's own picture; whatever then ends the run,
    # the command its last line gives makes that very picture, after the passes the title gave.
    for como in cerrar TERM INT; do
      hasta_el_paseo rapido
      tecla Pause
      esperar 2 "el título dice «en pausa» ($como)" titulo_dice "en pausa"
      pasos_quietos() {
        read -r _ n1 < <(receta_del_titulo)
        foto quieta
        read -r _ n2 < <(receta_del_titulo)
        [ -n "$n1" ] && [ "$n1" = "$n2" ]
      }
      esperar 3 "los pasos del título se detienen ($como)" pasos_quietos
      if [ "$como" = cerrar ]; then
        "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
      else
        kill -"$como" "$pid"
      fi
      esperar_fin 3
      receta_dicha
      [ "$n_receta" = "$n1" ] || falla "en pausa el título daba $n1 pasos; la receta ($como), $n_receta"
      imagen_de_la_receta "$tmp/receta.png"
      n="$("$VENTANAX" igual "$tmp/quieta.ppm" "$tmp/receta.png")"
      [ "$n" -eq 0 ] || falla "la imagen de la receta ($como) difiere en $n puntos de la pantalla final"
    done
    ;;
  captura_fin)
    # PrtSc during the restart's wait, then a key in the same wait: the key ends the run at
    # the poll after the wait, and the picture asked for is the one the run ends on, saved
    # before the end, said on standard error, and made again by the command of the last line.
    # Flat out, and at the pace of a run that restarts every few million passes.
    for corrida in "pronto" "reinicios --ritmo 15000000"; do
      casa_con_imagenes Imágenes
      read -ra argumentos <<<"$corrida"
      hasta_el_paseo "${argumentos[@]}"
      esperar 5 "el programa espera ($corrida)" titulo_dice "espera de 5 s"
      read -r _ n_espera < <(receta_del_titulo)
      t="$(imprimir_pantalla)"
      [[ "$t" == *"la imagen se guardará cuando siga la simulación"* ]] ||
        falla "en la espera ($corrida) el título es «$t»"
      tecla a
      esperar_fin 8
      [ "$estado" -eq 0 ] || falla "terminó con estado $estado ($corrida)"
      [ -d "$imagenes" ] || falla "no se guardó la imagen pedida en la espera ($corrida): $(cat "$tmp/errores")"
      comprobar_captura "$imagenes"
      grep -qx "$nombre: imagen guardada en $archivo" "$tmp/errores" ||
        falla "la salida de errores no dice dónde quedó la imagen ($corrida): $(cat "$tmp/errores")"
      receta_dicha
      [ "$n_receta" = "$n" ] && [ "$n" = "$n_espera" ] ||
        falla "la espera fue tras $n_espera pasos, la imagen tras $n, la receta tras $n_receta ($corrida)"
      imagen_de_la_receta "$tmp/receta.png"
      read -r px col < <("$VENTANAX" mismos "$archivo" "$tmp/receta.png")
      [ "$px" -eq 0 ] && [ "$col" -eq 0 ] ||
        falla "la imagen guardada difiere de la receta en $px puntos ($corrida)"
      rm -rf "$tmp/casa"
    done
    ;;
  teclas_maquina)
    # F11 and Alt+Enter toggle the full screen and a Super key is the desktop's: none reaches
    # the program, whose walk goes on; Esc is still the program's and ends it.
    con_gestor
    hasta_el_paseo
    cubre() {
      read -r x y an al pan pal < <("$VENTANAX" geometria "$id")
      [ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ "$an" -eq "$pan" ] && [ "$al" -eq "$pal" ]
    }
    no_cubre() { ! cubre && [ "$an" -eq 640 ] && [ "$al" -eq 480 ]; }
    for paso in F11:cubre alt+Return:no_cubre alt+KP_Enter:cubre F11:no_cubre super+Up:no_cubre; do
      read -r _ n1 < <(receta_del_titulo)
      tecla "${paso%%:*}"
      esperar 5 "tras ${paso%%:*}, ${paso##*:}" "${paso##*:}"
      avanza() {
        read -r _ n2 < <(receta_del_titulo)
        [ -n "$n2" ] && [ "$n2" -gt "$n1" ]
      }
      esperar 5 "tras ${paso%%:*} la simulación sigue" avanza
    done
    tecla Escape
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras Esc"
    receta_dicha
    ;;
  captura_control)
    # Ctrl+F5, for desktops that keep PrtSc: the same picture PrtSc saves, and the walk goes on.
    casa_con_imagenes Imágenes
    hasta_el_paseo
    tecla ctrl+F5
    esperar 5 "el título dice qué fue de la imagen" titulo_dice "imagen"
    t="$(titulo)"
    [[ "$t" == *"imagen guardada en $imagenes/$nombre-reloj"* ]] || falla "tras Ctrl+F5 el título es «$t»"
    comprobar_captura "$imagenes"
    read -r _ n1 < <(receta_del_titulo)
    avanza() {
      read -r _ n2 < <(receta_del_titulo)
      [ -n "$n2" ] && [ "$n2" -gt "$n1" ]
    }
    esperar 5 "tras Ctrl+F5 la simulación sigue" avanza
    ;;
  aviso_captura)
    # In the full screen a picture's fate goes over the picture for a few seconds, longer than
    # a change of pace shows, and never into the picture saved. Ctrl+F5: the window manager
    # keeps PrtSc for its own screenshots, as desktops do.
    con_gestor
    casa_con_imagenes Imágenes
    hasta_el_paseo "" --pantalla-completa
    aviso_visto() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 400 640 80)" -ge 50 ]; }
    sin_aviso() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 360 640 120)" -eq 0 ]; }
    esperar 12 "se va el aviso de la portada" sin_aviso
    tecla ctrl+F5
    esperar 2 "el aviso dice qué fue de la imagen" aviso_visto
    desde=$SECONDS
    comprobar_captura "$imagenes"
    esperar 10 "el aviso de la imagen se va" sin_aviso
    [ $((SECONDS - desde)) -ge 3 ] || falla "el aviso de la imagen duró menos de 3 s"
    ;;
  controles)
    # At first the title names the controls; once the card's first seconds are over, or the
    # walk has begun, it no longer does.
    for como in espera tecla; do
      arrancar
      esperar 5 "el título nombra los controles ($como)" titulo_dice "— rueda ritmo · Impr Pant o Ctrl+F5 guardar · Pausa o clic derecho pausa · F11 pantalla completa"
      if [ "$como" = tecla ]; then
        tecla a
        esperar 5 "los controles dejan el título tras la tecla" eval '! titulo_dice "rueda ritmo"'
      else
        esperar 15 "los controles dejan el título de la portada" eval '! titulo_dice "rueda ritmo"'
        tarjeta_visible || falla "la portada se fue sola"
      fi
      acabar
    done
    ;;
  *)
    falla "caso desconocido"
    ;;
esac
