# The restart's five-second wait starts right after the card; closing must not wait it out.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

ida() { ! "$VENTANAX" titulo "$id" >/dev/null 2>&1; }

hasta_el_paseo pronto
esperar 3 "el título dice que el programa espera cinco segundos" titulo_es "$espera_de_morvela4"
cerrar_ventana
# The window goes well before the five seconds are out; the process may take longer.
hasta 4 ida || falla "la ventana sigue abierta 4 s después de pedir el cierre durante la espera"
termina_con 0 0 "al cerrar durante la espera"
