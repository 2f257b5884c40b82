# Closing the window mid-walk ends the program well: status 0, and the run's recipe as its
# last line.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

hasta_el_paseo
cerrar_ventana
termina_con 0 3 "al cerrar la ventana"
receta_dicha
