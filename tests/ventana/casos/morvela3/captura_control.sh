# Ctrl+F5, for desktops that keep PrtSc: the same picture PrtSc saves, and the walk goes on.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

casa_con_imagenes Imágenes
hasta_el_paseo
tecla ctrl+F5
esperar 5 "el título dice qué fue de la imagen" titulo_dice "imagen"
t="$(titulo)"
[[ "$t" == *"imagen guardada en $imagenes/$nombre-reloj"* ]] || falla "tras Ctrl+F5 el título es «$t»"
comprobar_captura "$imagenes"
read -r _ n1 < <(receta_del_titulo)
esperar 5 "tras Ctrl+F5 la simulación sigue" pasos_mas_de "$n1"
