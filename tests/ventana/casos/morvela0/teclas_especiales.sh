# Shift alone leaves the card up; F1 takes it away and counts once, so the walk goes on;
# the left arrow then ends the run.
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
