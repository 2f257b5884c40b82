#!/usr/bin/env bash
# Runs one program in a real window and checks one behaviour by screenshots and keystrokes.
#   ventana.sh EJECUTABLE CASO
# Each run has its own X server (Xvfb), so runs in parallel never send keys to each other's
# windows. Only when Xvfb is missing does it fall back to the DISPLAY it was given.
# VENTANAX names the helper that finds, closes and photographs the window.
set -euo pipefail

prog="$1"
caso="$2"
nombre="$(basename "$prog")"
: "${VENTANAX:?VENTANAX debe indicar el ayudante ventanax}"
tmp="$(mktemp -d)"
pid=""
xvfb=""

limpiar() {
  local rc=$?
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  if [ "$rc" -ne 0 ]; then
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

pantalla_propia() {
  command -v Xvfb >/dev/null || {
    [ -n "${DISPLAY:-}" ] || falla "no hay Xvfb ni DISPLAY (paquete xvfb)"
    return 0
  }
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/pantalla" >/dev/null 2>&1 &
  xvfb=$!
  local i
  for i in $(seq 200); do
    [ -s "$tmp/pantalla" ] && break
    kill -0 "$xvfb" 2>/dev/null || falla "Xvfb no arrancó"
    sleep 0.025
  done
  [ -s "$tmp/pantalla" ] || falla "Xvfb no dio número de pantalla"
  export DISPLAY=":$(head -n1 "$tmp/pantalla")"
}

# MORVELA_RELOJ sets the clock the programs seed from. Values chosen with the headless
# backend so that nothing slow happens during a test. The programs that seed after their card
# may get the next second instead, so each value and the one after it both qualify:
# morvela4's first restart comes after at least 20 million passes, morvela41's first pause
# after 180 million, morvela5's first restart after more than 200 million. With "pronto" the
# first restart or pause comes almost at once instead.
reloj() {
  case "$nombre:$1" in
    morvela4:pronto) echo 2656 ;;  # restart within 19 thousand passes
    morvela41:pronto) echo 17271 ;;  # pause within 750 thousand passes, the next one late
    morvela4:*) echo 8003 ;;
    morvela41:*) echo 801 ;;
    morvela5:*) echo 90 ;;
    *) echo 1999 ;;
  esac
}

arrancar() {  # [pronto]
  # A background job of a script starts with SIGINT ignored; a terminal's Ctrl-C would not be.
  env -u WAYLAND_DISPLAY --default-signal=INT MORVELA_RELOJ="$(reloj "${1:-}")" "$prog" \
    >"$tmp/salida" 2>"$tmp/errores" &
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

tecla() {  # keysym
  xdotool windowfocus --sync "$id" key "$1" || falla "xdotool no pudo pulsar $1"
}

vivo() {
  kill -0 "$pid" 2>/dev/null
}

# Polls until the command succeeds; fails with the description after the limit (seconds).
esperar() {  # limite descripcion orden...
  local limite="$1" que="$2"
  shift 2
  local fin=$((SECONDS + limite))
  until "$@"; do
    vivo || falla "el programa terminó mientras se esperaba: $que"
    [ "$SECONDS" -le "$fin" ] || falla "no ocurrió en ${limite} s: $que"
    sleep 0.03
  done
}

# The program's end within the limit; sets estado.
esperar_fin() {  # limite
  local i
  for i in $(seq $(($1 * 50))); do
    vivo || break
    sleep 0.02
  done
  vivo && falla "el programa sigue abierto $1 s después"
  estado=0
  wait "$pid" || estado=$?
  pid=""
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

hasta_el_paseo() {  # [pronto]
  arrancar "${1:-}"
  # With an early restart or pause the walk soon stands still: the seed is all there is.
  [ -z "${1:-}" ] || minimo=1
  esperar 5 "la tarjeta muestra su texto" tarjeta_visible
  tecla a
  esperar 5 "la tecla borra la tarjeta" tarjeta_borrada
  esperar 5 "aparecen puntos donde dibuja el programa" hay_dibujo
}

pantalla_propia

case "$caso" in
  tecla)
    hasta_el_paseo
    tecla a
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras la tecla"
    ;;
  cerrar)
    hasta_el_paseo
    "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado al cerrar la ventana"
    ;;
  cerrar_tarjeta)
    arrancar
    esperar 5 "la tarjeta muestra su texto" tarjeta_visible
    "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado al cerrar en la tarjeta"
    ;;
  interrumpir)
    hasta_el_paseo
    kill -INT "$pid"
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras SIGINT"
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
    sleep 0.5
    "$VENTANAX" cerrar "$id" || falla "no se pudo pedir el cierre"
    esperar_fin 2
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado al cerrar durante la espera"
    ;;
  tecla_espera)
    # A key typed during the restart's wait neither cuts the wait short nor gets lost: the
    # walk ends once the wait is over.
    hasta_el_paseo pronto
    sleep 0.5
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
    sleep 1
    foto quieto
    radio_escrito() {
      foto pausa
      read -r n alto < <("$VENTANAX" distintos "$tmp/quieto.ppm" "$tmp/pausa.ppm")
      [ "$n" -ge 60 ]
    }
    esperar 9 "aparece el texto del radio" radio_escrito
    [ "$alto" -le 16 ] || falla "cambió una franja de $alto filas, no una línea de texto"
    tecla a
    sleep 0.5
    vivo || falla "la tecla de la pausa terminó el programa"
    tecla a
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado tras la pausa"
    grep -q "radio= " "$tmp/salida" || falla "la salida estándar no recoge el texto del radio"
    ;;
  paleta)
    # A palette change recolours what is already drawn, everywhere at once, without redrawing.
    hasta_el_paseo
    sleep 0.3
    foto antes
    rc=4
    for i in $(seq 100); do
      foto luego
      rc=0
      "$VENTANAX" paleta "$tmp/antes.ppm" "$tmp/luego.ppm" >"$tmp/paleta.txt" || rc=$?
      [ "$rc" -eq 4 ] || break
      sleep 0.02
    done
    [ "$rc" -eq 0 ] || falla "$(cat "$tmp/paleta.txt")"
    tecla a
    esperar_fin 3
    [ "$estado" -eq 0 ] || falla "terminó con estado $estado"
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
  *)
    falla "caso desconocido"
    ;;
esac
