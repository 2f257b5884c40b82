# Bad options are refused before any window opens, in one Spanish line that names the option
# and what it takes; help and version win over anything; anything else is only named.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

# What is given | what the error names | what it says the option takes.
malas=(
  "--ritmo 0|--ritmo|de 1000 a 1000000000"
  "--ritmo -5|--ritmo|de 1000 a 1000000000"
  "--ritmo rapido|--ritmo|de 1000 a 1000000000"
  "--ritmo=999|--ritmo|de 1000 a 1000000000"
  "--ritmo 1000000001|--ritmo|de 1000 a 1000000000"
  "--ritmo|falta el valor de --ritmo|--ritmo"
  "--reloj x|--reloj|de 0 a 4294967295"
  "--reloj 4294967296|--reloj|de 0 a 4294967295"
  "--reloj=-1|--reloj|de 0 a 4294967295"
  "MORVELA_RELOJ=9223372036854775807|MORVELA_RELOJ|de 0 a 4294967295"
  "MORVELA_RELOJ= 5|MORVELA_RELOJ|de 0 a 4294967295"
  "--rtimo 5000|opción desconocida: --rtimo|¿quiso decir --ritmo?"
)
for m in "${malas[@]}"; do
  IFS='|' read -r argumentos nombra rango <<<"$m"
  entorno=()
  [[ "$argumentos" == MORVELA_RELOJ=* ]] && { entorno=("$argumentos"); argumentos=""; }
  read -ra lista <<<"$argumentos"
  rc=0
  env "${entorno[@]}" timeout 5 "$prog" "${lista[@]}" >"$tmp/salida" 2>"$tmp/errores" || rc=$?
  [ "$rc" -eq 2 ] || falla "«$argumentos ${entorno[*]}» terminó con $rc, no con 2"
  [ "$(wc -l <"$tmp/errores")" -eq 1 ] || falla "«$argumentos»: se esperaba una línea de error"
  [[ "$(cat "$tmp/errores")" == *" (pruebe --help)" ]] ||
    falla "«$argumentos»: el error no remite a --help como un argumento desconocido"
  grep -qF -- "$nombra" "$tmp/errores" || falla "«$argumentos»: el error no nombra $nombra"
  grep -qF -- "$rango" "$tmp/errores" || falla "«$argumentos»: el error no dice «$rango»"
  [ ! -s "$tmp/salida" ] || falla "«$argumentos»: escribió en la salida estándar"
done

# Help and version win over any other argument, a bad one included.
for argumentos in "--help" "--ritmo 5 --help" "--ritmo -h" "--reloj x --help extra"; do
  read -ra lista <<<"$argumentos"
  MORVELA_RELOJ=x "$prog" "${lista[@]}" >"$tmp/salida" 2>"$tmp/errores" ||
    falla "«$argumentos» terminó con error"
  [ ! -s "$tmp/errores" ] || falla "«$argumentos» se quejó: $(cat "$tmp/errores")"
  for palabra in --ritmo --reloj parpadeo 150000 --pantalla-completa "Impr Pant" Pausa Ctrl+F5 F11 \
    "pasadas del bucle" "--pasos N"; do
    grep -qi -- "$palabra" "$tmp/salida" || falla "«$argumentos»: la ayuda no menciona $palabra"
  done
done
for argumentos in "--version" "--ritmo 0 -V" "x --version --help"; do
  read -ra lista <<<"$argumentos"
  "$prog" "${lista[@]}" | grep -qx "$nombre (Morvela) [0-9.]*" ||
    falla "«$argumentos» no da la versión"
done

# Anything else is only named, and the program runs as before.
arrancar "" extra -x
esperar_la_tarjeta
[ "$(wc -l <"$tmp/errores")" -eq 1 ] && grep -q "aviso.*«extra», «-x»" "$tmp/errores" ||
  falla "se esperaba un aviso que nombre «extra» y «-x»: $(cat "$tmp/errores")"
