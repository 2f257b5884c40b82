# Held by Pause, the window shows the program's own picture; whatever then ends the run, the
# command its last line gives makes that very picture, after the passes the title gave.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# The passes the title gives stand still across a capture, kept in quieta.ppm.
pasos_quietos() {
  read -r _ n1 < <(receta_del_titulo)
  foto quieta
  read -r _ n2 < <(receta_del_titulo)
  [ -n "$n1" ] && [ "$n1" = "$n2" ]
}

for como in cerrar TERM INT; do
  hasta_el_paseo rapido
  tecla Pause
  esperar 2 "el título dice «en pausa» ($como)" titulo_dice "en pausa"
  esperar 3 "los pasos del título se detienen ($como)" pasos_quietos
  if [ "$como" = cerrar ]; then
    cerrar_ventana
  else
    kill -"$como" "$pid"
  fi
  esperar_fin 3
  receta_dicha
  [ "$n_receta" = "$n1" ] || falla "en pausa el título daba $n1 pasos; la receta ($como), $n_receta"
  imagen_de_la_receta "$tmp/receta.png"
  n="$("$VENTANAX" igual "$tmp/quieta.ppm" "$tmp/receta.png")"
  [ "$n" -eq 0 ] || falla "la imagen de la receta ($como) difiere en $n puntos de la pantalla final"
done
