# Pause, or a right click: no pass is made and the picture stands; the next key goes on and is
# not the program's; the one after ends it. Held, closing the window or Ctrl-C still ends it.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

for como in tecla clic; do
  hasta_el_paseo rapido
  if [ "$como" = tecla ]; then
    tecla Pause
  else
    clic 3
  fi
  esperar 2 "el título dice «en pausa» ($como)" titulo_dice "en pausa"
  esperar 3 "la ventana se queda quieta en la pausa ($como)" quieta p1
  read -r _ n1 < <(receta_del_titulo)
  sleep 2
  read -r _ n2 < <(receta_del_titulo)
  foto p2
  [ -n "$n1" ] && [ "$n1" = "$n2" ] || falla "en la pausa ($como) los pasos fueron de $n1 a $n2"
  read -r d _ < <("$VENTANAX" distintos "$tmp/p1.ppm" "$tmp/p2.ppm")
  [ "$d" -eq 0 ] || falla "en la pausa ($como) cambiaron $d puntos"
  tecla a
  esperar 2 "la pausa se acaba ($como)" titulo_no_dice "en pausa"
  sleep 0.5
  vivo || falla "la tecla que sigue tras la pausa ($como) terminó el programa"
  esperar 5 "tras la pausa ($como) los pasos avanzan desde $n1" pasos_mas_de "$n1"
  tecla b
  termina_con 0 3 "tras la pausa ($como)"
done

for par in cerrar:0 INT:130; do
  hasta_el_paseo rapido
  tecla Pause
  esperar 2 "el título dice «en pausa»" titulo_dice "en pausa"
  if [ "${par%%:*}" = cerrar ]; then
    cerrar_ventana
  else
    kill -INT "$pid"
  fi
  termina_con "${par##*:}" 3 "en pausa, tras ${par%%:*}"
done
