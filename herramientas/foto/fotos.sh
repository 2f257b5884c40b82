#!/usr/bin/env bash
# Rehace las imágenes del README (docs/imagenes/PROGRAMA.png) con morvelafoto.
#   herramientas/foto/fotos.sh CARPETA_DE_CONSTRUCCION
# Cada imagen sale de un reloj y un número de pasos fijos, así que rehacerlas da los mismos
# archivos byte a byte.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "uso: $0 CARPETA_DE_CONSTRUCCION" >&2
  exit 2
fi
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
foto="$1/herramientas/foto/morvelafoto"
if [ ! -x "$foto" ]; then
  echo "fotos.sh: no se encuentra $foto (¿está construido?)" >&2
  exit 2
fi
destino="$raiz/docs/imagenes"
mkdir -p "$destino"
temporal="$(mktemp -d)"
trap 'rm -rf "$temporal"' EXIT

# programa reloj pasos: chosen so that each picture shows its program at its best, before
# the clusters fill their field or the trunk leaves the screen.
while read -r programa reloj pasos; do
  "$foto" "$programa" --reloj "$reloj" --pasos "$pasos" --salida "$destino/$programa.png"
done <<'LISTA'
morvela0 1999 40000000
morvela1 1999 2000000
morvela2 1999 1000000
morvela3 1234 30000000
morvela41 2 20000000
morvela5 1999 30000000
LISTA

# morvela4 restarts every few million passes; its picture is the screen just before the third
# restart of this run, the trunk at its fullest.
"$foto" morvela4 --reloj 1999 --pasos 30000000 --sin-imagen --reinicios "$temporal"
mv "$temporal/morvela4-1999-003.png" "$destino/morvela4.png"

# One sheet of an atlas, the thumbnails of the first 64 clocks of morvela3: how far apart runs
# of one program end. Fewer passes than the pictures above keep the file small.
"$foto" morvela3 --atlas "$temporal/atlas" --reloj 0:63 --pasos 5000000
mv "$temporal/atlas/hojas/0.png" "$destino/atlas-morvela3.png"
