# A key after the card starts the walk, the next one ends it: status 0, and the run's recipe
# as its last line.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

hasta_el_paseo
tecla a
termina_con 0 3 "tras la tecla"
receta_dicha
