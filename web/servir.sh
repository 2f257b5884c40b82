#!/usr/bin/env bash
# Sirve web/dist/ en http://127.0.0.1:PUERTO/ hasta que se le interrumpe; no escribe nada por
# petición. El puerto es 8000 salvo que MORVELA_PUERTO diga otro.
#   web/servir.sh               sirve
#   web/servir.sh --comprobar   solo comprueba que se puede servir en MORVELA_PUERTO
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
puerto="${MORVELA_PUERTO:-8000}"
if ! [[ "$puerto" =~ ^[0-9]{1,5}$ ]] || [ $((10#$puerto)) -lt 1 ] || [ $((10#$puerto)) -gt 65535 ]; then
  echo "servir.sh: MORVELA_PUERTO no es un puerto válido: «$puerto» (un número de 1 a 65535)" >&2
  exit 2
fi
modo=servir
if [ "${1:-}" = --comprobar ]; then
  modo=comprobar
elif [ ! -f "$web/dist/index.html" ]; then
  echo "servir.sh: no hay edición web construida en $web/dist (web/construir.sh la construye)" >&2
  exit 1
fi

# A plain static server, in this same process so it ends with whoever started it: Debian's
# python3 where there is one, since a wrapper found first on the PATH (pyenv's) may run the
# interpreter as its child, which a signal to this process would then leave running.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" - "$modo" "$((10#$puerto))" "$web/dist" <<'PYTHON'
import errno, functools, http.server, mimetypes, signal, socket, sys, threading, time

modo, puerto, carpeta = sys.argv[1], int(sys.argv[2]), sys.argv[3]
HILOS = 64  # connections served at once
COLA = 512  # the listen queue
PLAZO = 10  # seconds a connection may last, whole, however slowly it sends or reads


class Pedidos(http.server.SimpleHTTPRequestHandler):
    timeout = PLAZO  # each read or write; the whole connection is watched by the server

    def log_message(self, *args):
        pass

    def send_head(self):
        try:
            return super().send_head()
        except ValueError:  # a NUL in the path
            self.send_error(400)
            return None


class Servidor(http.server.HTTPServer):
    request_queue_size = COLA
    allow_reuse_port = False  # a second server on the same port is a busy port

    def __init__(self, *args):
        super().__init__(*args)
        self.abiertas = {}  # socket: when it must be done
        self.cerrojo = threading.Lock()

    # A fixed set of threads, each taking the next connection: with all of them busy, the rest
    # wait in the listen queue, and no thread is started per request.
    def atender(self):
        while True:
            try:
                pedido, direccion = self.get_request()
            except OSError:
                time.sleep(0.01)
                continue
            with self.cerrojo:
                self.abiertas[pedido] = time.monotonic() + PLAZO
            try:
                self.finish_request(pedido, direccion)
            except Exception:
                pass  # a client that went away mid-answer, or was dropped
            finally:
                # Forgotten before it is closed, so the watch never touches a closed socket.
                with self.cerrojo:
                    del self.abiertas[pedido]
                self.shutdown_request(pedido)

    def vigilar(self):
        while True:
            time.sleep(0.25)
            ahora = time.monotonic()
            with self.cerrojo:
                for s, limite in self.abiertas.items():
                    if limite <= ahora:
                        try:
                            s.shutdown(socket.SHUT_RDWR)  # its thread then ends at once
                        except OSError:
                            pass


signal.signal(signal.SIGINT, lambda *a: sys.exit(0))
signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
try:
    servidor = Servidor(("127.0.0.1", puerto), functools.partial(Pedidos, directory=carpeta))
except OSError as e:
    if e.errno == errno.EADDRINUSE:
        print(f"servir.sh: el puerto {puerto} ya está en uso (MORVELA_PUERTO elige otro)",
              file=sys.stderr)
    else:
        print(f"servir.sh: no se puede servir en el puerto {puerto}: {e.strerror}", file=sys.stderr)
    sys.exit(2)
if modo == "comprobar":
    servidor.server_close()
    sys.exit(0)
mimetypes.init()  # read now rather than by the first requests, all at once
for hacer in [servidor.atender] * HILOS + [servidor.vigilar]:
    threading.Thread(target=hacer, daemon=True).start()
print(f"Edición web en http://127.0.0.1:{puerto}/ (Ctrl+C para terminar)", flush=True)
while True:
    signal.pause()
PYTHON
