# Flat out, morvela5 changes its palette hundreds of times a second; what the window shows
# changes at most three times in any second, and in a wait it shows the program's newest palette.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# This clock reaches the shimmer and its restart after 1 299 122 passes: in the wait that
# follows, the window shows exactly the picture the picture tool makes for the same clock, its
# newest palette included.
ref="$tmp/ref"
mkdir -p "$ref"
"$MORVELAFOTO" morvela5 --reloj 15356 --pasos 1400000 --sin-imagen --reinicios "$ref" \
  >/dev/null || falla "morvelafoto no hizo la imagen de referencia"
paletas="$("$MORVELAFOTO" morvela5 --reloj 15356 --pasos 20000000 --sin-imagen |
  sed -n 's/.*paletas=\([0-9]*\).*/\1/p')"
[ "${paletas:-0}" -ge 50 ] || falla "en 20 millones de pasos el DAC cambió solo $paletas veces"
arrancar "" --reloj 15356 --ritmo max
titulos_tras_la_tecla "espera de 1 s" 10

# Within the flash limit's interval the window shows it, while the wait lasts. A capture with
# the wait's title still there after the next one was taken in the wait: the window changes
# its title at most one round after it shows what comes after. One begun long enough after the
# title came that the interval has passed, with room for the drawing of the change before and
# of the one held, must show the newest palette; a machine too slow to take one within the
# second is not the window's fault.
visto=${EPOCHREALTIME/[.,]/}
pasado_us=$(((350 + 150 * PLAZOS) * 1000))
acabada=""
dudosa=""
tarde=""
n=""
igual_en_la_espera() {
  local desde=${EPOCHREALTIME/[.,]/}
  foto espera
  if titulo_dice "espera de 1 s"; then tarde="${dudosa:-$tarde}"; else acabada=1; fi
  n="$("$VENTANAX" igual "$tmp/espera.ppm" "$ref/morvela5-15356-001.png")"
  dudosa=""
  if [ -z "$acabada" ] && [ $((desde - visto)) -ge "$pasado_us" ]; then dudosa="$n"; fi
  [ "$n" -eq 0 ] || [ -n "$acabada" ]
}
intentar 2 igual_en_la_espera || tarde="${dudosa:-$tarde}"
[ -n "$n" ] || falla "el programa terminó en la espera"
if [ "$n" -ne 0 ] && [ -n "$acabada" ] && [ -z "$tarde" ]; then
  omitir "la máquina no capturó la ventana dentro de la espera pasado el límite de parpadeo"
fi
[ "$n" -eq 0 ] ||
  falla "en la espera la ventana difiere en ${tarde:-$n} puntos de la imagen de morvelafoto${acabada:+ hasta que acabó}"

# The bottom-left corner shows the background; watch it through the next seconds. Each change
# comes with the times between which it happened: four changes are too close when even the
# widest reading of those times puts them within a second.
"$VENTANAX" muestras "$id" 2 477 4 >"$tmp/muestras"
echo "el fondo tomó $(wc -l <"$tmp/muestras") colores en 4 s"
awk '{ desde[NR] = $1; hasta[NR] = $2 } END {
    n = NR - 1  # changes after the first sample
    if (n < 3) { print "el fondo cambió solo " n " veces en 4 s"; exit 1 }
    for (i = 2; i + 3 <= NR; i++)
      if (hasta[i + 3] - desde[i] <= 1000) {
        print "4 cambios del fondo en " hasta[i + 3] - desde[i] " ms"; exit 1
      }
  }' "$tmp/muestras" >"$tmp/juicio" || falla "$(cat "$tmp/juicio")"
