# Nothing changes at the card or during the restart's wait: nothing is redrawn, and the
# program takes under 1 % of a core.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# CPU time of the whole process, all its threads, in milliseconds.
cpu_ms() {
  cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }'
}

# Fails if the process takes more than 1 % of a core over the given seconds.
en_reposo() {  # segundos descripcion
  local antes despues
  antes="$(cpu_ms)"
  sleep "$1"
  despues="$(cpu_ms)"
  vivo || falla "el programa terminó mientras se medía: $2"
  local uso
  uso="$(awk -v a="$antes" -v b="$despues" -v s="$1" 'BEGIN { printf "%.2f", (b - a) / (10 * s) }')"
  echo "CPU $2: $uso % de un núcleo"
  awk -v u="$uso" 'BEGIN { exit !(u < 1) }' || falla "$2: usa $uso % de un núcleo"
}

arrancar pronto
esperar_la_tarjeta
en_reposo 3 "en la tarjeta"
tecla a
esperar 3 "el programa espera" titulo_es "$espera_de_morvela4"
en_reposo 3 "en la espera de cinco segundos"
