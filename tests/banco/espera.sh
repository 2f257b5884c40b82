#!/usr/bin/env bash
# The benchmark's count of the passes before a program's first wait, against the waits the same
# runs make: none in the count it gives, one within 2 % past it; all of them where no wait comes.
#   espera.sh BANCO_SIMULADO
set -euo pipefail
sim="$1"

falla() {
  echo "FALLO: $*" >&2
  exit 1
}
valor() {  # clave linea
  sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"
}
espera() {  # programa reloj pasadas
  valor espera_ms "$("$sim" "$1" --repetir "$3" --reloj "$2")"
}

# programa reloj pasadas: morvela4 restarts (a beep and five seconds) every few million
# passes, morvela41 pauses, morvela1 never waits.
casos=("morvela4 8003 60000000" "morvela4 3 60000000" "morvela41 4 60000000"
  "morvela1 1999 3000000")
for c in "${casos[@]}"; do
  read -r p r n <<<"$c"
  k="$(valor antes_de_esperar "$("$sim" "$p" --reloj "$r" --antes-de-esperar "$n")")"
  [ -n "$k" ] || falla "$p reloj $r: sin cifra"
  [ "$(espera "$p" "$r" "$k")" = 0 ] || falla "$p reloj $r: esperó en las $k pasadas dadas"
  if [ "$p" = morvela1 ]; then
    [ "$k" = "$n" ] || falla "$p reloj $r: no espera nunca, y dio $k de $n"
    continue
  fi
  [ "$k" -lt "$n" ] || falla "$p reloj $r: no halló la espera en $n pasadas"
  m=$((k + k / 50 + 2))
  [ "$(espera "$p" "$r" "$m")" != 0 ] || falla "$p reloj $r: sin espera en $m pasadas, tras las $k dadas"
done
echo "bien: ${#casos[@]} casos"
