# The X server killed mid-walk: one Spanish line says so, the program ends with an error
# within a second, and its last line gives the run's recipe.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

hasta_el_paseo
perder_pantalla matar_x
