# A wait stands still in the pause too: after six seconds held, the five-second wait that had
# just begun is still on, after no further pass.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

hasta_el_paseo pronto
esperar 3 "el programa espera" titulo_dice "espera de 5 s"
antes="$(receta_del_titulo)"
tecla Pause
esperar 2 "el título dice «en pausa»" titulo_dice "en pausa"
sleep 6
tecla a
esperar 2 "la pausa se acaba" titulo_no_dice "en pausa"
titulo_dice "espera de 5 s" && [ "$(receta_del_titulo)" = "$antes" ] ||
  falla "la espera siguió corriendo durante la pausa: «$(titulo)», antes «$antes»"
