# Held by Pause, the window keeps the palette it showed, within ten pauses once older than the
# program's; PrtSc saves the program's, the one morvelafoto gives.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# Flat out the palette changes many times a second and the window shows it at most three
# times a second, so some pause shows an older one.
casa_con_imagenes Imágenes
sin_reloj=1
hasta_el_paseo rapido
distinta=""
for _ in $(seq 10); do
  tecla Pause
  esperar 2 "la pausa" titulo_dice "en pausa"
  esperar 3 "la ventana se queda quieta en la pausa" quieta quieta
  t="$(imprimir_pantalla)"
  [[ "$t" == *"imagen guardada en"* ]] || falla "tras PrtSc el título es «$t»"
  comprobar_captura "$imagenes"
  # The title's change redraws the window: the palette shown must not move on then either.
  sleep 0.5
  foto quieta2
  read -r d _ < <("$VENTANAX" distintos "$tmp/quieta.ppm" "$tmp/quieta2.ppm")
  [ "$d" -eq 0 ] || falla "en la pausa la ventana cambió en $d puntos"
  if [ "$("$VENTANAX" igual "$tmp/quieta.ppm" "$archivo")" -gt 0 ]; then
    distinta=1
    break
  fi
  rm -f "$archivo"  # the window already showed the newest palette: again
  tecla a
  sleep 0.3
done
[ -n "$distinta" ] || falla "en diez pausas la ventana nunca mostró una paleta atrasada"
tecla a
sleep 0.5
vivo || falla "la tecla que sigue tras la pausa terminó el programa"
