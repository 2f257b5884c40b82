#!/usr/bin/env bash
# ./morvela with a name it does not know: one line, status 2, nothing built, and for a
# program's name the same list of programs morvelafoto gives.
#   orden.sh RAIZ MORVELAFOTO
set -euo pipefail
raiz="$1"
foto="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

falla() {
  echo "FALLO: $*" >&2
  exit 1
}

# orden | what the line must say
casos=(
  "morvela9|programa desconocido: «morvela9»"
  "morvela|programa desconocido: «morvela»"
  "pruebaz|orden o programa desconocido: «pruebaz»"
)
for c in "${casos[@]}"; do
  orden="${c%%|*}"
  dice="${c#*|}"
  rc=0
  # An empty build folder of its own: a name refused must build nothing there.
  MORVELA_CONSTRUCCION="$tmp/c" "$raiz/morvela" "$orden" >"$tmp/salida" 2>"$tmp/errores" || rc=$?
  [ "$rc" -eq 2 ] || falla "«$orden» terminó con $rc, no con 2"
  [ ! -s "$tmp/salida" ] || falla "«$orden» escribió en la salida estándar"
  [ "$(wc -l <"$tmp/errores")" -eq 1 ] || falla "«$orden»: se esperaba una línea: $(cat "$tmp/errores")"
  grep -qF -- "morvela: $dice" "$tmp/errores" || falla "«$orden» no dice «$dice»: $(cat "$tmp/errores")"
  [[ "$(cat "$tmp/errores")" == *" (pruebe ./morvela --help)" ]] || falla "«$orden» no remite a --help"
  [ ! -e "$tmp/c" ] || falla "«$orden» construyó algo"
done

# The programs as morvelafoto lists them, word for word.
rc=0
"$foto" morvela9 2>"$tmp/foto" || rc=$?
[ "$rc" -eq 2 ] || falla "morvelafoto morvela9 terminó con $rc"
lista="$(sed -n 's/.*«morvela9»; \(los programas son [^(]*\) (pruebe.*/\1/p' "$tmp/foto")"
[ -n "$lista" ] || falla "morvelafoto no da la lista de programas: $(cat "$tmp/foto")"
MORVELA_CONSTRUCCION="$tmp/c" "$raiz/morvela" morvela9 2>"$tmp/errores" || true
grep -qF "«morvela9»; $lista (pruebe" "$tmp/errores" ||
  falla "./morvela no da la lista de morvelafoto («$lista»): $(cat "$tmp/errores")"
