# In the full screen a picture's fate goes over the picture for a few seconds, longer than a
# change of pace shows, and never into the picture saved.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

aviso_visto() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 400 640 80)" -ge 50 ]; }
sin_aviso() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 360 640 120)" -eq 0 ]; }

con_gestor
casa_con_imagenes Imágenes
hasta_el_paseo "" --pantalla-completa
esperar 12 "se va el aviso de la portada" sin_aviso
# Ctrl+F5: the window manager keeps PrtSc for its own screenshots, as desktops do.
tecla ctrl+F5
esperar 2 "el aviso dice qué fue de la imagen" aviso_visto
desde=$SECONDS
comprobar_captura "$imagenes"
esperar 10 "el aviso de la imagen se va" sin_aviso
[ $((SECONDS - desde)) -ge 3 ] || falla "el aviso de la imagen duró menos de 3 s"
