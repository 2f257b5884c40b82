#!/usr/bin/env bash
# Passes per second of each program headless and in the real window, their ratio, how long
# a key takes to end the program, and peak memory, against the targets; with valgrind, the
# instructions each headless pass takes, which unlike the time do not vary from run to run.
#   herramientas/banco/banco.sh CARPETA_DE_CONSTRUCCION
# Starts its own X server (Xvfb) when there is no DISPLAY.
#   herramientas/banco/banco.sh CARPETA_DE_CONSTRUCCION --comparar REVISIÓN
# Headless only, against a git revision built aside: the same passes from the same clock,
# runs of the two builds taken in turn (BANCO_RONDAS of each, 5 if not set), medians.
set -euo pipefail

uso() {
  echo "uso: $0 CARPETA_DE_CONSTRUCCION [--comparar REVISIÓN]" >&2
  exit 2
}
[ $# -eq 1 ] || [ $# -eq 3 ] || uso
[ "$1" != -h ] && [ "$1" != --help ] || uso
referencia=""
if [ $# -eq 3 ]; then
  [ "$2" = --comparar ] || uso
  referencia="$3"
fi
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dir="$(cd "$1" && pwd)"
sim="$dir/herramientas/banco/banco_simulado"
ven="$dir/herramientas/banco/banco_ventana"
foto="$dir/herramientas/foto/morvelafoto"
[ -x "$sim" ] || { echo "banco: falta $sim (¿construido?)" >&2; exit 1; }
programas=(morvela0 morvela1 morvela2 morvela3 morvela4 morvela41 morvela5)

tmp="$(mktemp -d)"
xvfb=""
terminar() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap terminar EXIT

if [ -z "$referencia" ] && [ -x "$ven" ] && [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "banco: no hay DISPLAY ni Xvfb (paquete xvfb)" >&2; exit 1; }
  . "$raiz/herramientas/pantalla_virtual.sh"
  pantalla_virtual "$tmp/pantalla" xvfb || { echo "banco: Xvfb no arrancó" >&2; exit 1; }
fi

# The clock for each program, chosen with the headless backend so that its rare waits
# (morvela4's restart, morvela41's pause, morvela5's restart) stay out of the window run.
# morvela4 restarts so often (every 4 million passes or so, each time waiting five seconds)
# that no clock keeps a whole window run clear of them: this clock's first restart comes after
# 20 million, and the run is cut short before it (fin_fuera_de_esperas).
# morvela41 pauses every 50 million or so; this clock's first pause comes after 250 million,
# which its shorter run stays below up to some 200 million passes a second.
reloj() {
  case "$1" in
    morvela4) echo 8003 ;;
    morvela41) echo 174 ;;
    morvela5) echo 90 ;;
    *) echo 1999 ;;
  esac
}
fin_ms() {
  case "$1" in
    morvela41) echo 1500 ;;
    *) echo 2300 ;;
  esac
}
# The key that ends the window run must find the program walking, not in one of its waits,
# or its latency is the wait's: where the headless build, at its speed, would reach the first
# wait before that key, the key comes at half that time instead (the window is no faster), and
# no sooner than 20 ms into the walk.
fin_fuera_de_esperas() {  # programa reloj fin pasos_por_segundo_sin_ventana
  local previstas k
  previstas="$(awk -v v="$4" -v f="$3" 'BEGIN { printf "%.0f", 1.2 * v * (f - 300) / 1000 }')"
  k="$(valor antes_de_esperar "$("$sim" "$1" --reloj "$2" --antes-de-esperar "$previstas")")"
  awk -v k="$k" -v n="$previstas" -v v="$4" -v f="$3" 'BEGIN {
    if (k >= n) { print f; exit }
    g = 300 + 500 * k / v
    printf "%.0f", (g < 320 ? 320 : g)
  }'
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

# Instructions per headless pass, from valgrind's count over a run of PASADAS_VALGRIND
# passes (or the number given) less that of a run with none (start, card and exit). Prints
# "-" without valgrind. Valgrind works long double out in double precision, so a trunk program
# may launch some walkers a pixel away and make another run: the figure is marked "*" where the
# run under valgrind did not end as the same run does natively (screen, generator, passes,
# palette, waits, sounds, text: banco_simulado's huella). It
# also hides AVX-512 from the program, which then takes its AVX2 or plain paths.
PASADAS_VALGRIND=1000000
irefs() {  # banco_simulado programa reloj pasadas; prints "instrucciones huella"
  local salida
  salida="$(mktemp -p "$tmp")"
  valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
    "$1" "$2" --reloj "$3" --pasadas "$4" 2>&1 >"$salida" | sed -n 's/.*I *refs: *//p' | tr -d ,
  valor huella "$(cat "$salida")"
  rm -f "$salida"
}
instrucciones() {  # banco_simulado programa reloj [pasadas]
  if ! command -v valgrind >/dev/null; then
    echo -
    return
  fi
  local n0 n1 h nativa n="${4:-$PASADAS_VALGRIND}"
  n0="$(irefs "$1" "$2" "$3" 0 | head -n 1)"
  { read -r n1 && read -r h; } < <(irefs "$1" "$2" "$3" "$n")
  nativa="$(valor huella "$("$1" "$2" --reloj "$3" --pasadas "$n")")"
  awk -v a="$n0" -v b="$n1" -v n="$n" -v otra="$([ "$h" = "$nativa" ] || echo '*')" \
    'BEGIN { printf "%.1f%s", (b - a) / n, otra }'
}
OTRA_CORRIDA="  * bajo valgrind, otra corrida que la de esta máquina: valgrind calcula el long double
    con precisión de double y algunos caminantes salen un píxel más allá; la cifra es la de esa
    otra corrida. Sin marca, la misma corrida (pantalla, generador, pasadas, paleta, esperas,
    sonidos y texto iguales)."
# The same for every program at once, one line "programa instrucciones" each.
instrucciones_de_todos() {  # banco_simulado
  local p
  for p in "${programas[@]}"; do
    (echo "$p $(instrucciones "$1" "$p" "$(reloj "$p")")" >"$tmp/instr-$p") &
  done
  wait
  for p in "${programas[@]}"; do cat "$tmp/instr-$p"; done
}
# Long runs from one clock, the figures the speed work aims at: morvela3 at 10^7 passes is
# still in its early phase, where most walkers stick at once and are launched again; at 10^8
# they mostly walk. Under valgrind 10^8 passes take about half a minute, all run at once.
RELOJ_LARGO=1234
CASOS_LARGOS=("morvela1 100000000 70" "morvela3 10000000 115" "morvela3 100000000 80"
  "morvela5 100000000 110")
# One line "programa pasadas instrucciones objetivo" for each case.
instrucciones_largas() {  # banco_simulado
  local c p n o i=0
  for c in "${CASOS_LARGOS[@]}"; do
    read -r p n o <<<"$c"
    (echo "$p $n $(instrucciones "$1" "$p" "$RELOJ_LARGO" "$n") $o" >"$tmp/largo-$i") &
    i=$((i + 1))
  done
  wait
  for i in $(seq 0 $((${#CASOS_LARGOS[@]} - 1))); do cat "$tmp/largo-$i"; done
}
mediana() {
  tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
mayor() {
  tr ' ' '\n' | grep . | sort -n | tail -n 1
}

# Passes per second of the reference build and of this one, so many runs of each taken in
# turns; which goes first alternates, so a drift in the machine's speed favours neither. On
# a shared machine the same build varies by a third from one run to the next, and others'
# work only ever slows a run down, so the quickest of each is the figure; the medians come
# after it. Prints "ref esta mediana_ref mediana_esta".
por_turnos() {  # otro_banco_simulado programa reloj pasadas rondas
  local r x y va="" vb=""
  for r in $(seq "$5"); do
    if [ $((r % 2)) -eq 1 ]; then
      x="$(valor pasos_s "$("$1" "$2" --reloj "$3" --pasadas "$4")")"
      y="$(valor pasos_s "$("$sim" "$2" --reloj "$3" --pasadas "$4")")"
    else
      y="$(valor pasos_s "$("$sim" "$2" --reloj "$3" --pasadas "$4")")"
      x="$(valor pasos_s "$("$1" "$2" --reloj "$3" --pasadas "$4")")"
    fi
    va+=" $x"
    vb+=" $y"
  done
  echo "$(mayor <<<"$va") $(mayor <<<"$vb") $(mediana <<<"$va") $(mediana <<<"$vb")"
}

razon_de() {  # a b
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }'
}

# Builds the reference revision aside, with this tree's banco_simulado so that both builds are
# timed by the same code, and compares the two headless.
comparar() {
  local ref="$tmp/referencia" tipo
  mkdir -p "$ref"
  git -C "$raiz" archive "$referencia" | tar -x -C "$ref" ||
    { echo "banco: no se pudo sacar la revisión $referencia" >&2; exit 1; }
  cp "$raiz/herramientas/banco/banco_simulado.cpp" "$ref/herramientas/banco/"
  tipo="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)"
  echo "banco: construyendo $referencia aparte (${tipo:-Release})..." >&2
  cmake -S "$ref" -B "$ref/build" -DCMAKE_BUILD_TYPE="${tipo:-Release}" -DMORVELA_VENTANA=OFF \
    >/dev/null
  cmake --build "$ref/build" --target banco_simulado -j "$(nproc 2>/dev/null || echo 2)" \
    >/dev/null
  local otro="$ref/build/herramientas/banco/banco_simulado"
  local rondas="${BANCO_RONDAS:-5}"

  echo "Sin ventana, esta construcción frente a $referencia: mismo reloj y mismas pasadas,"
  echo "corridas de una y otra por turnos ($rondas de cada una): la más rápida de cada lado, y"
  echo "la razón de las medianas al lado."
  echo
  printf "%-10s %12s %14s %14s %7s %8s %11s %11s\n" programa pasadas "pasos/s ref" \
    "pasos/s esta" razón mediana "instr ref" "instr esta"
  local p n a b ma mb o i
  declare -A ia ib
  while read -r p v; do ia[$p]="$v"; done < <(instrucciones_de_todos "$otro")
  while read -r p v; do ib[$p]="$v"; done < <(instrucciones_de_todos "$sim")
  for p in "${programas[@]}"; do
    # About a second a run for this build.
    n="$(valor pasos_s "$("$sim" "$p" --reloj "$(reloj "$p")" --segundos 0.5)")"
    read -r a b ma mb < <(por_turnos "$otro" "$p" "$(reloj "$p")" "$n" "$rondas")
    printf "%-10s %12s %14.0f %14.0f %7s %8s %11s %11s\n" "$p" "$n" "$a" "$b" "$(razon_de "$a" "$b")" \
      "$(razon_de "$ma" "$mb")" "${ia[$p]}" "${ib[$p]}"
  done

  echo
  echo "Corridas largas con el reloj $RELOJ_LARGO, del mismo modo; instrucciones por pasada"
  echo "con su objetivo."
  printf "%-10s %12s %14s %14s %7s %8s %11s %11s %9s\n" programa pasadas "pasos/s ref" \
    "pasos/s esta" razón mediana "instr ref" "instr esta" objetivo
  local la lb
  mapfile -t la < <(instrucciones_largas "$otro")
  mapfile -t lb < <(instrucciones_largas "$sim")
  for i in "${!CASOS_LARGOS[@]}"; do
    read -r p n o <<<"${CASOS_LARGOS[$i]}"
    read -r a b ma mb < <(por_turnos "$otro" "$p" "$RELOJ_LARGO" "$n" "$rondas")
    printf "%-10s %12s %14.0f %14.0f %7s %8s %11s %11s %9s\n" "$p" "$n" "$a" "$b" \
      "$(razon_de "$a" "$b")" "$(razon_de "$ma" "$mb")" \
      "$(cut -d' ' -f3 <<<"${la[$i]}")" "$(cut -d' ' -f3 <<<"${lb[$i]}")" "<= $o"
  done
  if command -v valgrind >/dev/null; then echo "$OTRA_CORRIDA"; else echo "  sin valgrind: no se cuentan instrucciones"; fi
}

if [ -n "$referencia" ]; then
  comparar
  exit 0
fi

echo "Pasos por segundo (una pasada del bucle por paso), sin ventana y en la ventana (${DISPLAY:-sin pantalla})."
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
  f="$(fin_fuera_de_esperas "$p" "$r" "$(fin_ms "$p")" "$hs")"
  v="$("$ven" "$p" --reloj "$r" --fin "$f" 2>"$tmp/errores" | grep '^banco:' || true)"
  if [ -z "$v" ]; then
    echo "banco: $p no terminó bien en la ventana:" >&2
    head -n 5 "$tmp/errores" >&2
    exit 1
  fi
  pasos="$(valor pasos "$v")"
  lat="$(valor latencia_ms "$v")"
  wmem="$(valor memoria_kib "$v")"
  # The program's own waits (beeps, delays) took wall time but made no passes: the same
  # passes replayed headless from the same clock say how long they were.
  repeticion="$("$sim" "$p" --repetir "$pasos" --reloj "$r")"
  espera="$(valor espera_ms "$repeticion")"
  if [ "$(valor cortado "$v")" = 1 ]; then
    notas+=("$p: una pausa se quedó con la tecla final; se terminó con SIGINT y la latencia no vale")
  elif [ "$(valor espera_al_final "$repeticion")" = 1 ]; then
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

# What the window costs a person's machine at the pace they get by default: the whole
# process's CPU over ten seconds of the walk, at twice the picture's size.
if [ -x "$ven" ]; then
  echo
  echo "CPU de la ventana de 1280 × 960 al ritmo por omisión (150 000 pasos/s), 10 s medidos en /proc."
  echo "Objetivo: <= 5 % de un núcleo."
  printf "%-10s %12s %4s\n" programa "% de núcleo" ok
  for p in "${programas[@]}"; do
    v="$("$ven" "$p" --cpu 10 --tamano 1280x960 --reloj "$(reloj "$p")" 2>"$tmp/errores" |
      grep '^banco:' || true)"
    c="$(valor cpu_pct "$v")"
    if [ -z "$c" ]; then
      echo "banco: $p no dio su medida de CPU en la ventana:" >&2
      head -n 5 "$tmp/errores" >&2
      exit 1
    fi
    printf "%-10s %12s %4s\n" "$p" "$c" "$(marca "$c <= 5")"
  done
fi

# Instructions per pass, beside the headless passes per second: the time varies from run to
# run, the count does not, so a change that costs shows here at once.
echo
if command -v valgrind >/dev/null; then
  echo "Sin ventana: pasos por segundo e instrucciones por pasada (valgrind, $PASADAS_VALGRIND pasadas)."
  printf "%-10s %13s %13s\n" programa "pasos/s" "instr/pasada"
  while read -r p v; do
    printf "%-10s %13.0f %13s\n" "$p" "${sin_ventana[$p]}" "$v"
  done < <(instrucciones_de_todos "$sim")
  echo
  echo "Corridas largas con el reloj $RELOJ_LARGO: instrucciones por pasada (valgrind)."
  printf "%-10s %12s %13s %9s %4s\n" programa pasadas "instr/pasada" objetivo ok
  while read -r p n v o; do
    printf "%-10s %12s %13s %9s %4s\n" "$p" "$n" "$v" "<= $o" "$(marca "${v%\*} <= $o")"
  done < <(instrucciones_largas "$sim")
  echo "$OTRA_CORRIDA"
else
  echo "Sin valgrind: no se cuentan las instrucciones por pasada (paquete valgrind)."
fi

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

# An atlas: a slice of one program's 65 536 runs at 3·10^7 passes on every core, the time of
# the whole atlas worked out from it, and the share of the atlas's own work (thumbnails,
# journals, sheets, table, page) in the time of all the processes. BANCO_ATLAS_RELOJES sets
# the slice (65536: the whole atlas, measured rather than worked out).
if [ -x "$foto" ] && "$foto" --help 2>&1 | grep -q -- --atlas; then
  relojes="${BANCO_ATLAS_RELOJES:-1024}"
  nucleos="$(nproc)"
  echo
  m="$("$foto" morvela3 --atlas "$tmp/atlas" --reloj "0:$((relojes - 1))" --pasos 30000000 \
    -j "$nucleos" --medir 2>&1 >/dev/null | grep '^medida' || true)"
  if [ -n "$m" ]; then
    awk -v n="$relojes" -v j="$nucleos" -v s="$(valor segundos "$m")" \
      -v c="$(valor segundos_corridas "$m")" -v mi="$(valor segundos_miniaturas "$m")" \
      -v a="$(valor segundos_atlas "$m")" 'BEGIN {
        printf "Atlas de morvela3 a 30 000 000 pasadas, %d relojes en %d núcleos: %.1f s\n", n, j, s
        printf "  las 65 536 corridas: unos %.0f min (%.1f h)\n", s * 65536 / n / 60, s * 65536 / n / 3600
        printf "  trabajo propio del atlas: %.1f s de miniaturas y %.1f s de hojas, diario y página,\n", mi, a
        printf "  el %.2f %% del tiempo de todos los procesos (%.0f s)\n", 100 * (mi + a) / (c + mi + a), c + mi + a
      }'
  else
    echo "morvelafoto --atlas no dio su medida; se omite"
  fi
fi
