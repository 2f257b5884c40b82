# A key typed during the restart's wait neither cuts the wait short nor gets lost: the walk
# ends once the wait is over.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

hasta_el_paseo pronto
esperar 3 "el programa espera" titulo_es "$espera_de_morvela4"
tecla a
sleep 2
vivo || falla "la tecla cortó la espera de cinco segundos"
termina_con 0 5 "tras la espera"
