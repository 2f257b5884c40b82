# In the full screen the status goes over the shown picture, never into the program's screen;
# in a window, with a title, there is no notice.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# Through the pause the window shows the picture morvelafoto makes of the same moment, except
# in the full screen's notice corner.

# The window shows the pause's picture outside the notice's corner (the picture's bottom-left,
# a few lines of text high) and, in the full screen, a notice in it; sets fuera and dentro.
mostrada() {
  foto pausa
  read -r fuera dentro < <("$VENTANAX" igual "$tmp/pausa.ppm" "$pausa" 0 360 640 120)
  [ "$fuera" -eq 0 ] && { [ "$modo" = ventana ] || [ "$dentro" -ge 100 ]; }
}

ref="$tmp/ref"
mkdir -p "$ref"
"$MORVELAFOTO" morvela41 --reloj "$(reloj pronto)" --pasos 1000000 --sin-imagen \
  --reinicios "$ref" >/dev/null || falla "morvelafoto no hizo la imagen de referencia"
pausa="$ref/morvela41-$(reloj pronto)-001.png"
[ -f "$pausa" ] || falla "morvelafoto no llegó a la pausa"
con_gestor
for modo in completa ventana; do
  opcion=()
  [ "$modo" = ventana ] || opcion=(--pantalla-completa)
  hasta_el_paseo pronto "${opcion[@]}"
  esperar 9 "la pausa ($modo)" titulo_es "$pausa_de_morvela41"
  # A notice fades in.
  [ "$modo" = completa ] || sleep 0.5
  intentar 3 mostrada || true
  [ "$fuera" -eq 0 ] || falla "$modo: la ventana difiere de la imagen del programa en $fuera puntos fuera del aviso"
  if [ "$modo" = completa ]; then
    [ "$dentro" -ge 100 ] || falla "a pantalla completa la pausa no muestra el aviso ($dentro puntos)"
    # Status, recipe and the way back, each line at least a fortieth of the screen's 1024
    # rows high: the lines above the last reach past the picture's bottom 40 rows (80 of the
    # screen's).
    read -r _ arriba < <("$VENTANAX" igual "$tmp/pausa.ppm" "$pausa" 0 380 640 60)
    [ "$arriba" -ge 100 ] || falla "el aviso no llega a tres renglones legibles ($arriba puntos)"
  else
    [ "$dentro" -eq 0 ] || falla "en una ventana con título apareció un aviso ($dentro puntos)"
  fi
  acabar
done
