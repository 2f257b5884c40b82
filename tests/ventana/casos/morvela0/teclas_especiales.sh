# A modifier alone is no keystroke; a function key is one, not two (a second character left
# waiting would end the walk before it starts); a cursor key ends the walk.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

arrancar
esperar_la_tarjeta
tecla Shift_L
sleep 0.5
tarjeta_visible || falla "Mayúsculas sola quitó la tarjeta"
tecla F1
esperar 5 "F1 borra la tarjeta" tarjeta_borrada
esperar 5 "aparecen puntos donde dibuja el programa" hay_dibujo
sleep 0.5
vivo || falla "F1 contó como dos teclas: el programa terminó"
tecla Left
termina_con 0 3 "tras la flecha"
