# The display's connection cut during the restart's wait: one Spanish line says so, the
# program ends with an error within a second, and its last line gives the run's recipe.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

hasta_el_paseo pronto
esperar 3 "el programa espera" titulo_es "$espera_de_morvela4"
perder_pantalla cerrar_x
