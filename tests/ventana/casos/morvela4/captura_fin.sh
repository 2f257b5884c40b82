# PrtSc and then a key in the restart's wait: the picture saved is the one the run ends on,
# said on standard error, and the one the command of the run's last line makes.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# The key ends the run at the poll after the wait, and the picture is saved before the end.
# Flat out, and at the pace of a run that restarts every few million passes.
for corrida in "pronto" "reinicios --ritmo 15000000"; do
  casa_con_imagenes Imágenes
  read -ra argumentos <<<"$corrida"
  hasta_el_paseo "${argumentos[@]}"
  esperar 5 "el programa espera ($corrida)" titulo_dice "espera de 5 s"
  read -r _ n_espera < <(receta_del_titulo)
  t="$(imprimir_pantalla)"
  [[ "$t" == *"la imagen se guardará cuando siga la simulación"* ]] ||
    falla "en la espera ($corrida) el título es «$t»"
  tecla a
  termina_con 0 8 "($corrida)"
  [ -d "$imagenes" ] || falla "no se guardó la imagen pedida en la espera ($corrida): $(cat "$tmp/errores")"
  comprobar_captura "$imagenes"
  grep -qx "$nombre: imagen guardada en $archivo" "$tmp/errores" ||
    falla "la salida de errores no dice dónde quedó la imagen ($corrida): $(cat "$tmp/errores")"
  receta_dicha
  [ "$n_receta" = "$n" ] && [ "$n" = "$n_espera" ] ||
    falla "la espera fue tras $n_espera pasos, la imagen tras $n, la receta tras $n_receta ($corrida)"
  imagen_de_la_receta "$tmp/receta.png"
  read -r px col < <("$VENTANAX" mismos "$archivo" "$tmp/receta.png")
  [ "$px" -eq 0 ] && [ "$col" -eq 0 ] ||
    falla "la imagen guardada difiere de la receta en $px puntos ($corrida)"
  rm -rf "$tmp/casa"
done
