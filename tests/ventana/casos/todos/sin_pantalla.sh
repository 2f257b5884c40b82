# With no display at all the program does not hang or crash: it ends with an error, in one
# Spanish line that names it and says why.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$prog" >"$tmp/salida" 2>"$tmp/errores" &&
  falla "terminó con estado 0 sin pantalla"
estado=$?
[ "$estado" -ne 124 ] || falla "se quedó colgado sin pantalla"
[ "$estado" -lt 128 ] || falla "murió por una señal ($estado) sin pantalla"
[ "$(grep -c . "$tmp/errores")" -eq 1 ] || falla "se esperaba un solo mensaje de error"
grep -q "$nombre" "$tmp/errores" || falla "el mensaje no nombra el programa"
grep -Eqi "pantalla|gráfic" "$tmp/errores" || falla "el mensaje no dice la causa en español"
