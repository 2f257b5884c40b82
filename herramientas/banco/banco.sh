#!/usr/bin/env bash
# Passes per second of each program headless and in the real window, their ratio, how long
# a key takes to end the program, and peak memory, against the targets.
#   herramientas/banco/banco.sh CARPETA_DE_CONSTRUCCION
# Starts its own X server (Xvfb) when there is no DISPLAY.
set -euo pipefail

if [ $# -ne 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  echo "uso: $0 CARPETA_DE_CONSTRUCCION" >&2
  exit 2
fi
dir="$(cd "$1" && pwd)"
sim="$dir/herramientas/banco/banco_simulado"
ven="$dir/herramientas/banco/banco_ventana"
foto="$dir/herramientas/foto/morvelafoto"
[ -x "$sim" ] || { echo "banco: falta $sim (¿construido?)" >&2; exit 1; }

tmp="$(mktemp -d)"
xvfb=""
terminar() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap terminar EXIT

if [ -x "$ven" ] && [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "banco: no hay DISPLAY ni Xvfb (paquete xvfb)" >&2; exit 1; }
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/pantalla" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$tmp/pantalla" ] && break
    sleep 0.025
  done
  [ -s "$tmp/pantalla" ] || { echo "banco: Xvfb no arrancó" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$tmp/pantalla")"
fi

# MORVELA_RELOJ for each program, chosen with the headless backend so that its rare waits
# (morvela4's restart, morvela41's pause, morvela5's restart) stay out of the window run,
# for this clock and the next second alike. morvela4 restarts so often (every 4 million
# passes or so, each time waiting five seconds) that its window run is kept to half a second.
reloj() {
  case "$1" in
    morvela4) echo 8003 ;;
    morvela41) echo 801 ;;
    morvela5) echo 90 ;;
    *) echo 1999 ;;
  esac
}
fin_ms() {
  case "$1" in
    morvela4) echo "${BANCO_FIN_MORVELA4:-800}" ;;
    *) echo 2300 ;;
  esac
}

valor() {  # clave linea
  sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"
}
mib() {
  awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'
}
marca() {  # condición awk
  if awk "BEGIN { exit !($1) }"; then echo "sí"; else echo "NO"; fi
}

echo "Pasos por segundo (una pasada del bucle por paso), sin ventana y en la ventana ($DISPLAY)."
echo "Objetivos: ventana >= 0,9 x sin ventana; tecla -> fin <= 50 ms;"
echo "memoria máxima < 64 MiB en la ventana y < 16 MiB sin ventana."
echo
printf "%-10s %13s %13s %6s %4s %9s %4s %9s %4s %9s %4s\n" programa "sin ventana" ventana \
  razón ok "tecla ms" ok "MiB vent" ok "MiB sin" ok
notas=()
declare -A sin_ventana
for p in morvela0 morvela1 morvela2 morvela3 morvela4 morvela41 morvela5; do
  r="$(reloj "$p")"
  s="$("$sim" "$p" --reloj "$r" --segundos 2)"
  hs="$(valor pasos_s "$s")"
  hmem="$(valor memoria_kib "$s")"
  sin_ventana[$p]="$hs"
  if [ ! -x "$ven" ]; then
    printf "%-10s %13.0f %13s %6s %4s %9s %4s %9s %4s %9s %4s\n" "$p" "$hs" - - - - - - - \
      "$(mib "$hmem")" "$(marca "$hmem < 16384")"
    continue
  fi
  f="$(fin_ms "$p")"
  v="$("$ven" "$p" --reloj "$r" --fin "$f" 2>"$tmp/errores" | grep '^banco:' || true)"
  if [ -z "$v" ]; then
    echo "banco: $p no terminó bien en la ventana:" >&2
    head -n 5 "$tmp/errores" >&2
    exit 1
  fi
  pasos="$(valor pasos "$v")"
  lat="$(valor latencia_ms "$v")"
  wmem="$(valor memoria_kib "$v")"
  # The program's own waits (beeps, delays) took wall time but made no passes: replay the
  # same passes headless, with both seconds the program may have seeded from, to learn them.
  # Of the two, the replay the window made has waits that fit in the run and, when the key
  # took long, ends in a wait.
  e1="$("$sim" "$p" --repetir "$pasos" --reloj "$r")"
  e2="$("$sim" "$p" --repetir "$pasos" --reloj "$((r + 1))")"
  total=$((f - 300 + ${lat%.*}))
  en_espera=$([ "${lat%.*}" -gt 100 ] && echo 1 || echo 0)
  elegida=""
  for e in "$e1" "$e2"; do
    [ "$(valor espera_ms "$e")" -lt "$total" ] || continue
    [ "$(valor espera_al_final "$e")" = "$en_espera" ] || continue
    if [ -z "$elegida" ] || [ "$(valor espera_ms "$e")" -lt "$(valor espera_ms "$elegida")" ]; then
      elegida="$e"
    fi
  done
  [ -n "$elegida" ] || elegida="$e1"
  if [ "$(valor espera_ms "$e1")" != "$(valor espera_ms "$e2")" ]; then
    notas+=("$p: la espera depende del segundo de la semilla; se resta la que cuadra con la latencia")
  fi
  espera="$(valor espera_ms "$elegida")"
  if [ "$(valor cortado "$v")" = 1 ]; then
    notas+=("$p: una pausa se quedó con la tecla final; se terminó con SIGINT y la latencia no vale")
  elif [ "$(valor espera_al_final "$elegida")" = 1 ]; then
    notas+=("$p: la tecla final llegó durante una espera del programa; la latencia la incluye")
  fi
  vs="$(awk -v n="$pasos" -v f="$f" -v l="$lat" -v e="$espera" \
    'BEGIN { t = (f - 300 + l - e) / 1000; printf "%.0f", (t > 0 ? n / t : 0) }')"
  razon="$(awk -v a="$vs" -v b="$hs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  printf "%-10s %13.0f %13.0f %6s %4s %9s %4s %9s %4s %9s %4s\n" "$p" "$hs" "$vs" "$razon" \
    "$(marca "$razon >= 0.9")" "$lat" "$(marca "$lat <= 50")" "$(mib "$wmem")" \
    "$(marca "$wmem < 65536")" "$(mib "$hmem")" "$(marca "$hmem < 16384")"
done
[ -x "$ven" ] || notas+=("sin programas con ventana en esta construcción (MORVELA_VENTANA=OFF)")
for n in "${notas[@]}"; do echo "  * $n"; done

# The picture tool runs the same code headless; its own speed, beside the programs' figures.
if [ -x "$foto" ]; then
  echo
  if "$foto" --help 2>&1 | grep -q -- --medir; then
    for p in morvela3 morvela5; do
      n="$(awk -v v="${sin_ventana[$p]}" 'BEGIN { printf "%.0f", 2 * v }')"
      m="$("$foto" "$p" --reloj="$(reloj "$p")" --pasos="$n" --sin-imagen --medir 2>&1 >/dev/null |
        grep '^medida' || true)"
      if [ -n "$m" ]; then
        printf "morvelafoto %-10s %13.0f pasos/s (el programa sin ventana: %.0f)\n" "$p" \
          "$(valor pasos_por_segundo "$m")" "${sin_ventana[$p]}"
      else
        echo "morvelafoto $p: no dio su medida; se omite"
      fi
    done
  else
    echo "morvelafoto no ofrece medida de pasos por segundo (--medir); se omite"
  fi
fi
