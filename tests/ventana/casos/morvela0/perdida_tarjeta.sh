# The display's connection cut at the card: one Spanish line says so, the program ends with an
# error within a second, and its last line says it ended at the card.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

arrancar
esperar_la_tarjeta
perder_pantalla cerrar_x portada
