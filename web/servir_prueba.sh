#!/usr/bin/env bash
# Pruebas de web/servir.sh sobre web/dist ya construido: puertos no válidos u ocupados dan una
# sola línea y estado 2, un puerto ocupado antes de construir nada; sirve los archivos sin
# escribir nada por petición, tampoco ante una ruta con un NUL; aguanta 200 peticiones a la vez
# y corta a un cliente lento; entre 200 clientes lentos responde en seguida a los demás;
# termina con su señal.
set -uo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
raiz="$(dirname "$web")"
. "$raiz/tests/esperar.sh"
tmp="$(mktemp -d)"
servidor=""
ocupante=""
# A FIFO and a device among the files served, which must not hang or flood an answer.
raros=("$web/dist/.prueba-tubo" "$web/dist/.prueba-cero")
trap '[ -n "$servidor" ] && kill "$servidor" 2>/dev/null; [ -n "$ocupante" ] && kill "$ocupante" 2>/dev/null; rm -rf "$tmp" "${raros[@]}"' EXIT
rm -f "${raros[@]}"
mkfifo "${raros[0]}"
ln -s /dev/zero "${raros[1]}"
bien=0
mal=0
# The condition's status is taken into a variable first where the name has a $(...) in it,
# which would otherwise set $? again before it is read.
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
hasta 30 test -s "$tmp/ocupado"
# Found at once, also before the build that would otherwise come first: the build would say
# so in a line of its own, and take longer than the package check a loaded machine makes
# within the limit.
for orden in "web/servir.sh" "web/servir.sh --comprobar" "web/construir.sh --servir" "./morvela web"; do
  inicio=$EPOCHREALTIME
  # shellcheck disable=SC2086
  (cd "$raiz" && MORVELA_PUERTO="$puerto" timeout 60 $orden >"$tmp/out" 2>"$tmp/err")
  estado=$?
  segundos=$(awk -v a="$inicio" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  una_linea_y_2 "$estado" "ya está en uso" && awk -v s="$segundos" 'BEGIN { exit !(s < 10) }'
  resultado "un puerto ocupado: $orden, en $segundos s" $?
done
kill "$ocupante"
ocupante=""

puerto="$(libre)"
MORVELA_PUERTO="$puerto" "$web/servir.sh" >"$tmp/out" 2>"$tmp/err" &
servidor=$!
hasta 30 grep -q http "$tmp/out"
grep -qx "Edición web en http://127.0.0.1:$puerto/ (Ctrl+C para terminar)" "$tmp/out"
resultado "dice su dirección" $?

# Status of each request, as the browser would make it.
python3 - "$puerto" >"$tmp/estados" 2>&1 <<'PYTHON'
import http.client, sys
for ruta in ["/", "/morvela.wasm", "/%00", "/a%00b.js", "/../../../etc/passwd", "/no-existe.js",
             "/.prueba-tubo", "/.prueba-cero"]:
    c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=5)
    c.request("GET", ruta)
    r = c.getresponse()
    print(ruta, r.status, r.getheader("Content-Type"), len(r.read()))
PYTHON
for esperado in "/ 200 text/html" "/morvela.wasm 200 application/wasm" "/%00 400" "/a%00b.js 400" \
  "/../../../etc/passwd 404" "/no-existe.js 404" "/.prueba-tubo 404" "/.prueba-cero 404"; do
  grep -q "^$esperado" "$tmp/estados"
  resultado "GET ${esperado% *}" $?
done

# Clients that send a byte a second, which no timeout of a single read catches, and meanwhile
# 200 requests at once, from processes of their own so that no client waits on another.
python3 - "$puerto" "$servidor" "$web/dist/index.html" >"$tmp/carga" 2>&1 <<'PYTHON'
import asyncio, os, socket, sys, threading, time

puerto, pid, pagina = int(sys.argv[1]), sys.argv[2], sys.argv[3]
LENTOS, A_LA_VEZ, PROCESOS = 8, 200, 4
inicio = time.monotonic() + 1  # the slow clients are in by then
largo = os.path.getsize(pagina)


async def pedir():
    try:
        r, w = await asyncio.open_connection("127.0.0.1", puerto)
        w.write(b"GET / HTTP/1.0\r\n\r\n")
        respuesta = await asyncio.wait_for(r.read(), 10)
        w.close()
        cabeza, _, cuerpo = respuesta.partition(b"\r\n\r\n")
        bien = cabeza.startswith(b"HTTP/1.0 200 ") and len(cuerpo) == largo
    except (OSError, asyncio.TimeoutError):
        bien = False
    return f"{time.monotonic() - inicio:.4f} {int(bien)}\n"


async def tanda(n):
    await asyncio.sleep(inicio - time.monotonic())
    return await asyncio.gather(*[pedir() for _ in range(n)])


tubos = []
for _ in range(PROCESOS):
    lee, escribe = os.pipe()
    if os.fork() == 0:
        os.close(lee)
        os.write(escribe, "".join(asyncio.run(tanda(A_LA_VEZ // PROCESOS))).encode())
        os._exit(0)
    os.close(escribe)
    tubos.append(lee)

cortados = []


def lento():
    s = socket.create_connection(("127.0.0.1", puerto))
    t0 = time.monotonic()
    s.sendall(b"GET / HTTP/1.1\r\n")
    s.settimeout(1)
    try:
        while time.monotonic() - t0 < 30:
            try:
                if not s.recv(1):
                    break
            except socket.timeout:
                s.sendall(b"X")
    except OSError:
        pass
    cortados.append(time.monotonic() - t0)


lentos = [threading.Thread(target=lento) for _ in range(LENTOS)]
for h in lentos:
    h.start()

# The server's threads while it is at its busiest.
hilos = 0
time.sleep(max(0, inicio - time.monotonic()))
while time.monotonic() < inicio + 1:
    with open(f"/proc/{pid}/status") as f:
        hilos = max(hilos, *[int(l.split()[1]) for l in f if l.startswith("Threads:")])
    time.sleep(0.02)

resultados = []
for lee in tubos:
    with os.fdopen(lee) as f:
        resultados += [l.split() for l in f]
    os.wait()
tiempos = sorted(float(t) for t, _ in resultados)
print(f"bien={sum(int(b) for _, b in resultados)} p95={tiempos[int(0.95 * len(tiempos)) - 1]:.3f} "
      f"max={tiempos[-1]:.3f} hilos={hilos}")
for h in lentos:
    h.join()
print("cortados=" + ",".join(f"{t:.2f}" for t in sorted(cortados)))
PYTHON
grep -Eq '^bien=200 p95=[0-9.]+ max=0\.[0-9]+ hilos=' "$tmp/carga"
cumple=$?
resultado "200 peticiones a la vez, todas en menos de 1 s ($(head -n1 "$tmp/carga"))" $cumple
# 64 that serve, the watch and the main one; a thread per connection would make 210 here.
[ "$(sed -n 's/.*hilos=//p' "$tmp/carga")" -le 66 ]
resultado "los hilos del servidor no pasan de 66" $?
# (An exit in a rule would run END, whose own exit would then decide.)
awk -F'[=,]' '/^cortados=/ { n = NF - 1; for (i = 2; i <= NF; i++) if ($i < 4.5 || $i > 6.5) mal = 1 }
  END { exit mal || n != 8 }' "$tmp/carga"
cumple=$?
resultado "los clientes lentos se cortan a los 5 s ($(sed -n 's/^cortados=//p' "$tmp/carga") s)" $cumple

# A flood of slow clients, each sending its request's head a byte every 2 s and connecting
# again when cut, and meanwhile an ordinary request every tenth of a second: each of those is
# answered whole within a second. Bounded: 12 s, some 700 connections, all on loopback.
python3 - "$puerto" "$web/dist/index.html" >"$tmp/riada" 2>&1 <<'PYTHON'
import asyncio, os, sys, time

puerto, pagina = int(sys.argv[1]), sys.argv[2]
LENTOS, CADA, DURA, NORMAL = 200, 2.0, 12.0, 0.1
largo = os.path.getsize(pagina)
cabeza = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: lento\r\n\r\n"
cortes, esperas, bien = [], [], []


async def lento(fin):
    while time.monotonic() < fin:
        t0 = time.monotonic()
        try:
            r, w = await asyncio.open_connection("127.0.0.1", puerto)
        except OSError:
            await asyncio.sleep(CADA)
            continue
        try:
            for i in range(len(cabeza)):
                w.write(cabeza[i : i + 1])
                await w.drain()
                try:
                    if not await asyncio.wait_for(r.read(1), min(CADA, max(0.01, fin - time.monotonic()))):
                        cortes.append(time.monotonic() - t0)
                        break
                except asyncio.TimeoutError:
                    pass
                if time.monotonic() >= fin:
                    break
        except OSError:
            cortes.append(time.monotonic() - t0)
        w.close()


async def normal():
    t0 = time.monotonic()
    try:
        r, w = await asyncio.open_connection("127.0.0.1", puerto)
        w.write(b"GET / HTTP/1.0\r\n\r\n")
        respuesta = await asyncio.wait_for(r.read(), 5)
        w.close()
        cuerpo = respuesta.partition(b"\r\n\r\n")[2]
        bien.append(respuesta.startswith(b"HTTP/1.0 200 ") and len(cuerpo) == largo)
    except (OSError, asyncio.TimeoutError):
        bien.append(False)
    esperas.append(time.monotonic() - t0)


async def riada():
    fin = time.monotonic() + DURA
    lentos = [asyncio.create_task(lento(fin)) for _ in range(LENTOS)]
    await asyncio.sleep(1)  # the slow ones are in by then
    normales = []
    while time.monotonic() < fin - 1:
        normales.append(asyncio.create_task(normal()))
        await asyncio.sleep(NORMAL)
    await asyncio.gather(*normales, *lentos)


asyncio.run(riada())
esperas.sort()
print(f"normales={len(esperas)} bien={sum(bien)} max={esperas[-1]:.3f} "
      f"mediana={esperas[len(esperas) // 2]:.3f} cortes={len(cortes)}")
PYTHON
read -r normales bien_r max_r _ cortes_r < <(sed -n 's/[a-z]*=//gp' "$tmp/riada")
[ "${normales:-0}" -ge 80 ] && [ "$bien_r" = "$normales" ] && awk -v m="$max_r" 'BEGIN { exit !(m < 1) }' &&
  [ "${cortes_r:-0}" -ge 200 ]
cumple=$?
resultado "entre 200 clientes lentos, cada petición normal en menos de 1 s ($(cat "$tmp/riada"))" $cumple

[ ! -s "$tmp/err" ] && [ "$(wc -l <"$tmp/out")" -eq 1 ]
resultado "ninguna línea por petición ni error" $?

kill -TERM "$servidor"
terminado() { ! kill -0 "$servidor" 2>/dev/null; }
hasta 5 terminado && [ ! -s "$tmp/err" ]
resultado "termina con su señal, en silencio" $?
servidor=""

echo "$bien passed, $mal failed"
[ "$mal" -eq 0 ]
