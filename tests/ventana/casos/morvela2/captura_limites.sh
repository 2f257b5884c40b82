# Where the picture cannot be saved for reasons the program does not choose, the title says
# why in Spanish, nothing is left behind, and the walk goes on.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# The folders' settings file a FIFO or a device, the folder /proc, no file size allowed.
for donde in fifo cero proc tamano; do
  casa_con_imagenes Imágenes
  mkdir -p "$imagenes"
  dirs="$HOME/.config/user-dirs.dirs"
  case "$donde" in
    fifo) rm "$dirs" && mkfifo "$dirs" ;;
    cero) rm "$dirs" && ln -s /dev/zero "$dirs" ;;
    proc) printf 'XDG_PICTURES_DIR="/proc"\n' >"$dirs" ;;
  esac
  hasta_el_paseo
  # A file-size limit of no byte at all (ulimit -f 0), set once the program runs: from its
  # start it would also stop what a sanitizer's runtime writes before main.
  if [ "$donde" = tamano ]; then
    prlimit --pid "$pid" --fsize=0: || falla "prlimit no pudo limitar el programa"
  fi
  t="$(imprimir_pantalla)"
  case "$donde" in
    fifo) motivo="no se pudo leer $dirs: es una FIFO, no un archivo normal" ;;
    cero) motivo="no se pudo leer $dirs: es un dispositivo, no un archivo normal" ;;
    proc) motivo="en /proc: el sistema de archivos no deja crear nada allí" ;;
    tamano) motivo="en $imagenes: el archivo pasa del tamaño máximo permitido" ;;
  esac
  [[ "$t" == *"no se guardó la imagen: $motivo"* || "$t" == *"no se guardó la imagen $motivo"* ]] ||
    falla "($donde) tras PrtSc el título es «$t»"
  [ -z "$(ls -A "$imagenes")" ] || falla "quedaron archivos ($donde): $(ls -A "$imagenes")"
  read -r _ n1 < <(receta_del_titulo)
  esperar 5 "($donde) tras no guardar la imagen el programa sigue" pasos_mas_de "$n1"
  tecla a
  termina_con 0 3 "($donde)"
  rm -rf "$tmp/casa"
done
