# The pace seen from outside: for these clocks the passes to the first pause are known, so the
# time from the card's key to the wait that follows the beep gives the pace, within 15 %.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# The time in ms of the first title in FILE that contains TEXT (and, with a third argument,
# that does not contain it), or nothing.
cuando() {  # archivo texto [excepto]
  awk -v t="$2" -v no="${3:-}" '{
      ms = $1
      $1 = ""
      if (index($0, t) && (no == "" || !index($0, no))) { print ms; exit }
    }' "$1"
}

# Clock, passes to its first pause, pace asked for.
for medida in "2014 451955 150000" "2005 4458162 1500000"; do
  read -r segundos pasos esperado <<<"$medida"
  opcion=()
  [ "$esperado" = 150000 ] || opcion=(--ritmo "$esperado")  # the default, otherwise
  arrancar "" --reloj "$segundos" "${opcion[@]}"
  titulos_tras_la_tecla "espera de 5 s" 20
  desde="$(cuando "$tmp/titulos" pasos/s pausa)"
  hasta="$(cuando "$tmp/titulos" "espera de 5 s")"
  [ -n "$desde" ] && [ -n "$hasta" ] || falla "títulos inesperados: $(cat "$tmp/titulos")"
  # The beep's tenth of a second comes before the wait.
  medido="$(awk -v n="$pasos" -v a="$desde" -v b="$hasta" 'BEGIN { printf "%.0f", n / ((b - a) / 1000 - 0.1) }')"
  echo "ritmo pedido $esperado, medido $medido pasos/s"
  awk -v m="$medido" -v e="$esperado" 'BEGIN { exit !(m >= 0.85 * e && m <= 1.15 * e) }' ||
    falla "ritmo medido $medido pasos/s; se esperaba $esperado ± 15 %"
  acabar
done
