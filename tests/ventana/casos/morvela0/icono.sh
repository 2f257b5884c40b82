# The window's icon is the installed 64-point icon, point for point.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

arrancar
[ -n "${ICONO:-}" ] || falla "ICONO debe indicar el icono instalado de 64 puntos"
n="$("$VENTANAX" icono "$id" "$ICONO")"
[ "$n" = 0 ] || falla "el icono de la ventana no es el instalado ($n puntos distintos)"
