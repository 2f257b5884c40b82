# The picture takes the largest whole factor of the window that fits, centred; below 640 x 480
# the largest fraction, never cropped. The card's text gives the measure.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# The window is W x H and the card's text spans where the fit puts it; sets juicio otherwise.
encaja() {
  read -r an al x0 y0 x1 y1 < <("$VENTANAX" encuadre "$id")
  [ "$an" -eq "$w" ] && [ "$al" -eq "$h" ] || return 1
  juicio="$(awk -v w="$w" -v h="$h" -v bx="$bx" -v by="$by" -v x0="$x0" -v y0="$y0" \
    -v x1="$x1" -v y1="$y1" 'BEGIN {
      k = int(w / 640) < int(h / 480) ? int(w / 640) : int(h / 480)
      if (k >= 1) { f = k; ox = int((w - 640 * k) / 2); oy = int((h - 480 * k) / 2) }
      else {
        f = w / 640 < h / 480 ? w / 640 : h / 480
        ox = int((w - int(640 * f)) / 2); oy = int((h - int(480 * f)) / 2)
      }
      ex1 = ox + (bx + 1) * f - 1; ey1 = oy + (by + 1) * f - 1
      d = (k >= 1) ? 0 : 2
      if (x0 < ox || y0 < oy || x0 > ox + 2 * f + d || y0 > oy + 2 * f + d ||
          x1 < ex1 - d || x1 > ex1 + d || y1 < ey1 - d || y1 > ey1 + d)
        print "se esperaba hasta " ex1 " " ey1 " desde " ox " " oy ", no " x0 " " y0 " " x1 " " y1
    }')"
  [ -z "$juicio" ]
}

arrancar
esperar_la_tarjeta
read -r _ _ _ _ bx by < <("$VENTANAX" encuadre "$id")
[ "$bx" -gt 400 ] && [ "$by" -gt 100 ] || falla "la tarjeta no ocupa lo esperado: $bx $by"
# Captures need the window on the screen: it is moved to the corner first.
xdotool windowmove --sync "$id" 0 0 || falla "no se pudo mover la ventana"
for medida in "1280 1000" "320 240" "500 480" "900 300"; do
  read -r w h <<<"$medida"
  xdotool windowsize --sync "$id" "$w" "$h" || falla "no se pudo dar $w x $h a la ventana"
  juicio="la ventana no tomó el tamaño"
  intentar 5 encaja || falla "en $w x $h: $juicio"
done
