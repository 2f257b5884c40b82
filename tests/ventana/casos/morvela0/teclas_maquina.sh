# F11 and Alt+Enter toggle the full screen and a Super key is the desktop's: none reaches the
# program, whose walk goes on; Esc is still the program's and ends it.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

con_gestor
hasta_el_paseo
for paso in F11:cubre alt+Return:no_cubre alt+KP_Enter:cubre F11:no_cubre super+Up:no_cubre; do
  read -r _ n1 < <(receta_del_titulo)
  tecla "${paso%%:*}"
  esperar 5 "tras ${paso%%:*}, ${paso##*:}" "${paso##*:}"
  esperar 5 "tras ${paso%%:*} la simulación sigue" pasos_mas_de "$n1"
done
tecla Escape
termina_con 0 3 "tras Esc"
receta_dicha
