# morvela41's pause: after the beep and the wait, the radius over the picture and a key
# awaited; that key resumes the walk, the next one ends it.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# Text has come over the still picture; sets alto, the rows it spans.
radio_escrito() {
  foto pausa
  read -r n alto < <("$VENTANAX" distintos "$tmp/quieto.ppm" "$tmp/pausa.ppm")
  [ "$n" -ge 60 ]
}

hasta_el_paseo pronto
# The walk stands still through the beep and the wait, so the text is all that changes.
esperar 9 "la espera tras el pitido" titulo_dice "espera de"
esperar 3 "la imagen se queda quieta en la espera" quieta quieto
esperar 9 "aparece el texto del radio" radio_escrito
[ "$alto" -le 16 ] || falla "cambió una franja de $alto filas, no una línea de texto"
t="$(titulo | sin_receta)"
[ "$t" = "$pausa_de_morvela41" ] || falla "el título de la pausa es «$t»"
tecla a
esperar 3 "la tecla deja la pausa" titulo_no_dice "pausa: oprime una tecla"
sleep 0.5
vivo || falla "la tecla de la pausa terminó el programa"
tecla a
termina_con 0 3 "tras la pausa"
grep -q "radio= " "$tmp/salida" || falla "la salida estándar no recoge el texto del radio"
