# Where the picture cannot go (its name already taken, a read-only folder), nothing is replaced,
# the title says why and the walk goes on.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

for donde in ocupado solo_lectura; do
  casa_con_imagenes Imágenes
  mkdir -p "$imagenes"
  envoltura=()
  if [ "$donde" = solo_lectura ]; then
    chmod a-w "$imagenes"
    # Root writes past any permission: the program runs as root without the capabilities
    # that override them, as on any machine, a chroot's included.
    porque="en este sistema de archivos una carpeta sin permiso de escritura se deja escribir"
    if [ "$(id -u)" -eq 0 ]; then
      envoltura=(setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search,-fowner --)
      "${envoltura[@]}" true 2>"$tmp/setpriv" ||
        omitir "setpriv no puede quitar a root el poder sobre los permisos: $(cat "$tmp/setpriv")"
      porque="setpriv no pudo quitar a root el poder sobre los permisos (sin CAP_SETPCAP)"
    fi
    if "${envoltura[@]}" sh -c ': >"$1/.prueba"' _ "$imagenes" 2>/dev/null; then
      rm -f "$imagenes/.prueba"
      omitir "$porque"
    fi
  fi
  hasta_el_paseo
  if [ "$donde" = ocupado ]; then
    # Held, the passes stand: the name the picture would take is known.
    tecla Pause
    esperar 2 "el título dice «en pausa»" titulo_dice "en pausa"
    sleep 0.3
    read -r s n < <(receta_del_titulo)
    echo viejo >"$imagenes/$nombre-reloj$s-pasos$n.png"
    t="$(imprimir_pantalla)"
    [[ "$t" == *"no se guardó la imagen: ya existe $imagenes/$nombre-reloj$s-pasos$n.png"* ]] ||
      falla "con el archivo ya puesto el título es «$t»"
    [ "$(cat "$imagenes/$nombre-reloj$s-pasos$n.png")" = viejo ] || falla "se reemplazó el archivo"
    tecla a
  else
    t="$(imprimir_pantalla)"
    [[ "$t" == *"no se guardó la imagen en $imagenes: "* ]] ||
      falla "en una carpeta de solo lectura el título es «$t»"
  fi
  [ "$(ls -A "$imagenes" | wc -l)" -eq "$([ "$donde" = ocupado ] && echo 1 || echo 0)" ] ||
    falla "quedaron archivos en la carpeta ($donde): $(ls -A "$imagenes")"
  read -r _ n1 < <(receta_del_titulo)
  esperar 5 "tras no guardar la imagen ($donde) el programa sigue" pasos_mas_de "$n1"
  acabar
  chmod -R u+w "$tmp/casa"
  rm -rf "$tmp/casa"
done
