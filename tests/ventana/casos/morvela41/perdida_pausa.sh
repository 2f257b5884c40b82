# The X server killed in the pause: one Spanish line says so, the program ends with an error
# within a second, and its last line gives the run's recipe.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

hasta_el_paseo pronto
esperar 9 "la pausa" titulo_es "$pausa_de_morvela41"
perder_pantalla matar_x
