# Started with standard streams closed, as a launcher may: the beep's audio and the display's
# connection must not take their numbers, and the run ends well.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# Two keys: the card's, and the end after the restart's wait.
for cerrados in "1" "2" "1 2" "0"; do
  (
    for fd in $cerrados; do eval "exec $fd>&-"; done
    exec env -u WAYLAND_DISPLAY "$prog" --reloj "$(reloj pronto)" --ritmo max
  ) >"$tmp/salida" 2>"$tmp/errores" &
  pid=$!
  buscar
  esperar_la_tarjeta "cerrados: $cerrados"
  tecla a
  esperar 5 "la espera tras el pitido (cerrados: $cerrados)" titulo_es "$espera_de_morvela4"
  tecla b
  termina_con 0 8 "con los descriptores $cerrados cerrados"
done
