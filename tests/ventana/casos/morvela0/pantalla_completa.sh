# --pantalla-completa asks for the whole screen, where the card shows at twice the size; a
# double click toggles it and is no keystroke.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

doble_clic() { xdotool mousemove --window "$id" 200 200 click --repeat 2 --delay 60 1; }

con_gestor
# SDL stamps each click when its thread takes it: on a loaded machine two clicks 60 ms apart
# may be taken more than the usual half second apart.
export SDL_MOUSE_DOUBLE_CLICK_TIME="${DOBLE_CLIC_MS:-3000}"
arrancar "" --pantalla-completa
esperar 5 "la ventana cubre la pantalla" cubre
esperar_la_tarjeta  # at twice the size, centred
doble_clic
esperar 3 "el doble clic deja la pantalla completa" no_cubre
doble_clic
esperar 3 "el doble clic vuelve a la pantalla completa" cubre
# Redrawn at the new size as soon as the window manager has done, which under a slow build
# may come a little after the geometry.
esperar 3 "tras los dos dobles clics la tarjeta se ve" tarjeta_visible
tecla a
esperar 5 "la tecla borra la tarjeta" tarjeta_borrada
vivo || falla "el programa terminó: un doble clic contó como tecla"
