# PrtSc while the program waits for a key: the picture is saved at the next poll, right after
# the key, with the passes the title gave through the wait.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

casa_con_imagenes Imágenes
mkdir -p "$imagenes"
hasta_el_paseo pronto
esperar 9 "la pausa del programa" titulo_dice "pausa: oprime una tecla"
read -r _ n_espera < <(receta_del_titulo)
t="$(imprimir_pantalla)"
[[ "$t" == *"la imagen se guardará cuando siga la simulación"* ]] || falla "en la pausa el título es «$t»"
[ -z "$(ls -A "$imagenes")" ] || falla "se guardó una imagen durante la espera"
tecla a
esperar 5 "la imagen se guarda al seguir" titulo_dice "imagen guardada en"
comprobar_captura "$imagenes"
[ "$n" = "$n_espera" ] || falla "se guardó tras $n pasos; la espera fue tras $n_espera"
