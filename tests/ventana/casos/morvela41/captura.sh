# Seeded from the real clock after the card: PrtSc mid-run saves the picture, named by the
# clock the title gives and the passes made, into a pictures folder that is made for it.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

casa_con_imagenes "Mis imágenes/de morvela"
sin_reloj=1
antes="$(date +%s)"
hasta_el_paseo
t="$(imprimir_pantalla)"
if [[ "$t" == *"se guardará cuando siga"* ]]; then
  # A clock whose first pause came this early: the picture waits for the walk to go on.
  tecla a
  esperar 15 "la imagen se guarda al seguir" titulo_dice "imagen guardada en"
  t="$(titulo)"
fi
[[ "$t" == *"imagen guardada en $imagenes/$nombre-reloj"* ]] || falla "tras PrtSc el título es «$t»"
comprobar_captura "$imagenes"
read -r s_titulo _ < <(receta_del_titulo)
[ "$s" = "$s_titulo" ] || falla "el nombre da el reloj $s y el título $s_titulo"
[ "$s" -ge "$antes" ] && [ "$s" -le "$(date +%s)" ] || falla "el reloj $s no es la hora de la corrida"
[ "$(cat "$tmp/salida" "$tmp/errores" | grep -c imagen)" -eq 0 ] || falla "PrtSc llegó a la salida"
sleep 0.5
vivo || falla "PrtSc contó como tecla: el programa terminó"
tecla a
termina_con 0 3 "tras PrtSc"
