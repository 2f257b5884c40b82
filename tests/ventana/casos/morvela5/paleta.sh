# A palette change recolours what is already drawn, everywhere at once, without redrawing.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# A hundred times the 1999 pace: palette changes come many times a second and the walk draws
# little between two captures; each capture is compared with the one just before, until a
# pair shows a palette change (ventanax paleta: 4 while none is seen).
hasta_el_paseo "" --ritmo 15000000
sleep 1
foto antes
rc=4
for _ in $(seq 200); do
  foto luego
  rc=0
  "$VENTANAX" paleta "$tmp/antes.ppm" "$tmp/luego.ppm" >"$tmp/paleta.txt" || rc=$?
  [ "$rc" -eq 4 ] || break
  mv "$tmp/luego.ppm" "$tmp/antes.ppm"
done
[ "$rc" -eq 0 ] || falla "$(cat "$tmp/paleta.txt")"
tecla a
termina_con 0 3 "tras los cambios de paleta"
