#!/usr/bin/env bash
# Pruebas de web/servir.sh sobre web/dist ya construido: puertos no válidos u ocupados dan una
# sola línea y estado 2; sirve los archivos sin escribir nada por petición, tampoco ante una
# ruta con un NUL; termina con su señal.
set -uo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tmp="$(mktemp -d)"
servidor=""
ocupante=""
trap '[ -n "$servidor" ] && kill "$servidor" 2>/dev/null; [ -n "$ocupante" ] && kill "$ocupante" 2>/dev/null; rm -rf "$tmp"' EXIT
bien=0
mal=0
resultado() {  # nombre, condición cumplida (0) o no
  if [ "$2" -eq 0 ]; then
    bien=$((bien + 1))
    echo "ok     $1"
  else
    mal=$((mal + 1))
    echo "FALLO  $1"
    sed 's/^/       /' "$tmp/err" "$tmp/out" 2>/dev/null | head -n 8
  fi
}

# Exit 2, one line on the error output naming what is wrong, nothing on the standard output.
una_linea_y_2() {  # estado, texto esperado
  [ "$1" -eq 2 ] && [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "$2" "$tmp/err" && [ ! -s "$tmp/out" ]
}

for p in abc 0 65536 -1 8x 99999999999999999999 " 80"; do
  MORVELA_PUERTO="$p" timeout 10 "$web/servir.sh" >"$tmp/out" 2>"$tmp/err"
  una_linea_y_2 $? "no es un puerto válido"
  resultado "MORVELA_PUERTO=«$p» no es un puerto" $?
done

# A free port, as the system hands one out.
libre() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

puerto="$(libre)"
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); print(flush=True); time.sleep(60)' \
  "$puerto" >"$tmp/ocupado" &
ocupante=$!
for _ in $(seq 100); do [ -s "$tmp/ocupado" ] && break; sleep 0.05; done
MORVELA_PUERTO="$puerto" timeout 10 "$web/servir.sh" >"$tmp/out" 2>"$tmp/err"
una_linea_y_2 $? "ya está en uso"
resultado "un puerto ocupado" $?
kill "$ocupante"
ocupante=""

puerto="$(libre)"
MORVELA_PUERTO="$puerto" "$web/servir.sh" >"$tmp/out" 2>"$tmp/err" &
servidor=$!
for _ in $(seq 100); do grep -q http "$tmp/out" && break; sleep 0.05; done
grep -qx "Edición web en http://127.0.0.1:$puerto/ (Ctrl+C para terminar)" "$tmp/out"
resultado "dice su dirección" $?

# Status of each request, as the browser would make it.
python3 - "$puerto" >"$tmp/estados" 2>&1 <<'PYTHON'
import http.client, sys
for ruta in ["/", "/morvela.wasm", "/%00", "/a%00b.js", "/../../../etc/passwd", "/no-existe.js"]:
    c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=5)
    c.request("GET", ruta)
    r = c.getresponse()
    print(ruta, r.status, r.getheader("Content-Type"), len(r.read()))
PYTHON
for esperado in "/ 200 text/html" "/morvela.wasm 200 application/wasm" "/%00 400" "/a%00b.js 400" \
  "/../../../etc/passwd 404" "/no-existe.js 404"; do
  grep -q "^$esperado" "$tmp/estados"
  resultado "GET ${esperado% *}" $?
done
[ ! -s "$tmp/err" ] && [ "$(wc -l <"$tmp/out")" -eq 1 ]
resultado "ninguna línea por petición ni error" $?

kill -TERM "$servidor"
for _ in $(seq 100); do kill -0 "$servidor" 2>/dev/null || break; sleep 0.05; done
! kill -0 "$servidor" 2>/dev/null && [ ! -s "$tmp/err" ]
resultado "termina con su señal, en silencio" $?
servidor=""

echo "$bien passed, $mal failed"
[ "$mal" -eq 0 ]
