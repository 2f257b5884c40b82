# The texts' reader goes away at once: the program goes on, says so once, and ends well.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

aviso_dado() { grep -q "ya nadie lee la salida estándar" "$tmp/errores"; }

env -u WAYLAND_DISPLAY "$prog" --reloj 8003 > >(head -c1 >/dev/null) 2>"$tmp/errores" &
pid=$!
buscar
esperar_la_tarjeta
tecla a
esperar 5 "el aviso de que nadie lee los textos" aviso_dado
tecla b
termina_con 0 3 "con la tubería cerrada"
# The program's own lines, not a sanitizer's report of its suppressions.
[ "$(grep "^$nombre:" "$tmp/errores" | grep -v "aviso: sin sonido" | grep -Evc "$linea_receta")" -eq 1 ] ||
  falla "se esperaba un aviso de una línea: $(cat "$tmp/errores")"
