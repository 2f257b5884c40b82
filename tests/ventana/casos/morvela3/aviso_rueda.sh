# In the full screen a wheel step shows the new pace for a while, then the notice goes. The
# walk grows from the centre, so the notice's corner is background but for it.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

aviso_visto() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 440 640 40)" -ge 50 ]; }
sin_aviso() { foto esquina && [ "$("$VENTANAX" dibujo "$tmp/esquina.ppm" 0 440 640 40)" -eq 0 ]; }

con_gestor
hasta_el_paseo "" --pantalla-completa
esperar 5 "se va el aviso de la portada" sin_aviso
clic 4
esperar 2 "el aviso dice el nuevo ritmo" aviso_visto
desde=$SECONDS
esperar 5 "el aviso se va solo" sin_aviso
[ $((SECONDS - desde)) -ge 1 ] || falla "el aviso se fue antes de un segundo"
