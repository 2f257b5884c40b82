# The radii reach a pipe as they are printed, while the program still runs.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

radios_llegan() { sed 's/.*continuar//' "$tmp/radios" | grep -Eq '^( [0-9]+)+'; }

env -u WAYLAND_DISPLAY "$prog" --reloj 8003 --ritmo max > >(cat >"$tmp/radios") \
  2>"$tmp/errores" &
pid=$!
buscar
esperar_la_tarjeta
tecla a
esperar 5 "los radios llegan a la tubería" radios_llegan
