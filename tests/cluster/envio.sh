#!/usr/bin/env bash
# morvelafoto-slurm against stand-ins for sbatch and squeue, which note what they were asked:
# what it sends for a new atlas, what it sends again when some parts are done or the merge
# alone is missing, and what it refuses. The real engines are in cluster.sh.
#   envio.sh RAIZ_DEL_PROYECTO
set -uo pipefail
proyecto="$(cd "$1" && pwd)"
slurm="$proyecto/herramientas/foto/morvelafoto-slurm"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mal=0

bin="$tmp/bin"
mkdir -p "$bin"
# Each sbatch answers the next job number, "ID;CLUSTER" as --parsable does on a federation.
cat >"$bin/sbatch" <<EOF
#!/bin/bash
n=\$((\$(cat "$tmp/numero" 2>/dev/null || echo 40) + 1))
echo "\$n" >"$tmp/numero"
echo "sbatch \$*" >>"$tmp/llamadas"
echo "\$n;morvela"
EOF
cat >"$bin/squeue" <<EOF
#!/bin/bash
echo "squeue \$*" >>"$tmp/llamadas"
cat "$tmp/cola" 2>/dev/null || true
EOF
printf '#!/bin/bash\nexit 0\n' >"$bin/morvelafoto"
chmod +x "$bin"/*
export PATH="$bin:$PATH" MORVELAFOTO="$bin/morvelafoto"

comprobar() {  # qué, 0 si se cumple
  if [ "$2" -eq 0 ]; then
    echo "ok     $1"
  else
    mal=$((mal + 1))
    echo "FALLO  $1"
    sed 's/^/       /' "$tmp/out" "$tmp/err" "$tmp/llamadas" 2>/dev/null | head -n 20
  fi
}

enviar() {  # argumentos...; the status
  rm -f "$tmp/llamadas"
  touch "$tmp/llamadas"
  "$slurm" "$@" >"$tmp/out" 2>"$tmp/err"
}

atlas="$tmp/datos/atlas"
base=(morvela41 --pasos 5000 --atlas "$atlas" --reloj 0:999 --partes 4 --cpus 3 -- --partition=corta)

enviar "${base[@]}"
estado=$?
arreglo="$(grep -c -- '--array=0,1,2,3 ' "$tmp/llamadas")"
[ "$estado" -eq 0 ] && [ "$arreglo" -eq 1 ] &&
  grep -q -- "--cpus-per-task=3 .*--partition=corta .*--tarea $bin/morvelafoto morvela41 5000 0 999 4 $atlas.partes$" "$tmp/llamadas" &&
  grep -q -- "--dependency=afterok:41 --kill-on-invalid-dep=yes --partition=corta .*--union $bin/morvelafoto morvela41 5000 4 $atlas.partes $atlas$" "$tmp/llamadas" &&
  grep -q "arreglo de trabajos 41: 4 de 4 partes de los relojes 0 a 999, 3 núcleos cada una$" "$tmp/out" &&
  grep -q "unión: trabajo 42, cuando terminen bien todas las partes" "$tmp/out" &&
  grep -q "el atlas estará en $atlas/index.html" "$tmp/out"
comprobar "un atlas nuevo: el arreglo entero y la unión que lo espera" $?

# The task's own range, as the copy sbatch keeps runs it: part 2 of 0..999 in four.
printf '#!/bin/bash\necho "$*" >"%s/eco.args"\n' "$tmp" >"$tmp/eco"
chmod +x "$tmp/eco"
rm -f "$atlas.partes/hechas/2"
(cd "$tmp" && SLURM_ARRAY_TASK_ID=2 SLURM_CPUS_PER_TASK=1 "$slurm" --tarea "$tmp/eco" morvela41 \
  5000 0 999 4 "$atlas.partes" >"$tmp/out" 2>"$tmp/err")
[ "$(cat "$tmp/eco.args" 2>/dev/null)" = "morvela41 --pasos 5000 --reloj 500:749 --atlas $atlas.partes/parte-2 -j 1" ] &&
  [ -e "$atlas.partes/hechas/2" ]
comprobar "la tarea 2 hace los relojes 500 a 749 con los núcleos que le dan, y queda hecha" $?

# Parts 0 and 2 done: only 1 and 3 again.
touch "$atlas.partes/hechas/0"
enviar "${base[@]}"
estado=$?
[ "$estado" -eq 0 ] && grep -q -- '--array=1,3 ' "$tmp/llamadas" &&
  grep -q "2 de 4 partes .*; 2 ya hechas se conservan" "$tmp/out"
comprobar "repetida: solo las partes que faltan" $?

# All parts done, the merge not: the merge alone, with nothing to wait for.
touch "$atlas.partes/hechas/1" "$atlas.partes/hechas/3"
enviar "${base[@]}"
estado=$?
[ "$estado" -eq 0 ] && [ "$(grep -c '^sbatch ' "$tmp/llamadas")" -eq 1 ] &&
  grep -q -- "--union " "$tmp/llamadas" && ! grep -q -- "--dependency" "$tmp/llamadas"
comprobar "todas las partes hechas: solo la unión, sin esperar a nada" $?

mkdir -p "$atlas" && touch "$atlas/index.html" "$atlas.partes/unido"
enviar "${base[@]}"
estado=$?
[ "$estado" -eq 0 ] && ! grep -q '^sbatch ' "$tmp/llamadas" && grep -q "el atlas ya está hecho" "$tmp/out"
comprobar "todo hecho: no envía nada" $?

# Jobs of the atlas still in the queue: nothing sent.
rm -f "$atlas.partes/hechas/3" "$atlas.partes/unido"
echo "57_3 RUNNING" >"$tmp/cola"
enviar "${base[@]}"
estado=$?
[ "$estado" -eq 1 ] && ! grep -q '^sbatch ' "$tmp/llamadas" && grep -q "57_3 RUNNING" "$tmp/err" &&
  grep -q "scancel --name=morvelafoto-atlas-" "$tmp/err"
comprobar "con trabajos del atlas en la cola: no envía nada y dice cuáles" $?
rm -f "$tmp/cola"

# Refused before anything is sent.
casos=(
  "2|falta --pasos|morvela3 --atlas $tmp/x"
  "2|falta --atlas|morvela3 --pasos 10"
  "2|programa desconocido: «morvela6»|morvela6 --pasos 10 --atlas $tmp/x"
  "2|falta el PROGRAMA|--pasos 10 --atlas $tmp/x"
  "2|el intervalo de --reloj va al revés|morvela3 --pasos 10 --atlas $tmp/x --reloj 9:3"
  "2|a lo sumo 65536|morvela3 --pasos 10 --atlas $tmp/x --reloj 0:65536"
  "2|más partes (11) que relojes (10)|morvela3 --pasos 10 --atlas $tmp/x --reloj 0:9 --partes 11"
  "2|no es un número entero: «diez»|morvela3 --pasos diez --atlas $tmp/x"
  "2|--cpus no es un número entero positivo|morvela3 --pasos 10 --atlas $tmp/x --cpus 0"
  "2|opción desconocida: --pasitos|morvela3 --pasos 10 --atlas $tmp/x --pasitos 3"
  "2|falta el valor de --atlas|morvela3 --pasos 10 --atlas"
  "1|es de otro atlas (programa=morvela41 pasos=5000 reloj=0:999 partes=4), no de programa=morvela41 pasos=6000|morvela41 --pasos 6000 --atlas $atlas --reloj 0:999 --partes 4"
)
for c in "${casos[@]}"; do
  IFS='|' read -r esperado mensaje argumentos <<<"$c"
  read -ra a <<<"$argumentos"
  enviar "${a[@]}"
  estado=$?
  [ "$estado" -eq "$esperado" ] && ! grep -q '^sbatch ' "$tmp/llamadas" &&
    grep -qF -- "$mensaje" "$tmp/err" && grep -q "^morvelafoto-slurm: " "$tmp/err"
  comprobar "rechaza: $argumentos" $?
done

[ "$mal" -eq 0 ] || { echo "$mal fallos" >&2; exit 1; }
