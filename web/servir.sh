#!/usr/bin/env bash
# Sirve web/dist/ en http://127.0.0.1:PUERTO/ hasta que se le interrumpe; no escribe nada por
# petición. El puerto es 8000 salvo que MORVELA_PUERTO diga otro.
#   web/servir.sh               sirve
#   web/servir.sh --comprobar   solo comprueba MORVELA_PUERTO
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
puerto="${MORVELA_PUERTO:-8000}"
if ! [[ "$puerto" =~ ^[0-9]{1,5}$ ]] || [ $((10#$puerto)) -lt 1 ] || [ $((10#$puerto)) -gt 65535 ]; then
  echo "servir.sh: MORVELA_PUERTO no es un puerto válido: «$puerto» (un número de 1 a 65535)" >&2
  exit 2
fi
[ "${1:-}" = --comprobar ] && exit 0
[ -f "$web/dist/index.html" ] || {
  echo "servir.sh: no hay edición web construida en $web/dist (web/construir.sh la construye)" >&2
  exit 1
}

# A plain static server, in this same process so it ends with whoever started it.
exec python3 - "$((10#$puerto))" "$web/dist" <<'PYTHON'
import errno, functools, http.server, signal, sys

puerto, carpeta = int(sys.argv[1]), sys.argv[2]


class Pedidos(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_head(self):
        try:
            return super().send_head()
        except ValueError:  # a NUL in the path
            self.send_error(400)
            return None


class Servidor(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, pedido, direccion):
        pass  # a client that went away mid-answer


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
print(f"Edición web en http://127.0.0.1:{puerto}/ (Ctrl+C para terminar)", flush=True)
servidor.serve_forever()
PYTHON
