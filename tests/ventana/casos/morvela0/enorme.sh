# Sizes no framebuffer can take (X wraps 100000 to 34464): the window is asked back to what
# fits, the program lives on with bounded memory, and a normal size shows it again.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

arrancar
esperar_la_tarjeta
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
