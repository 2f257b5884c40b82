# Closing the window at the card ends the program well, saying it ended there with no picture
# to make again.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

arrancar
esperar_la_tarjeta
cerrar_ventana
termina_con 0 3 "al cerrar en la tarjeta"
receta_dicha portada
