#!/usr/bin/env bash
# Sirve web/dist/ en http://127.0.0.1:PUERTO/ hasta que se le interrumpe; no escribe nada por
# petición. Cada respuesta lleva las cabeceras que aíslan la página (COOP y COEP). El puerto
# es 8000 salvo que MORVELA_PUERTO diga otro.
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
import errno, functools, http.server, io, mimetypes, os, queue, re, resource, selectors
import signal, socket, sys, threading, time

modo, puerto, carpeta = sys.argv[1], int(sys.argv[2]), sys.argv[3]
HILOS = 64  # requests answered at once
COLA = 512  # the listen queue
CABEZA = 5  # seconds a request's head may take to arrive, whole, however slowly it is sent
LARGO_CABEZA = 65536  # bytes a head may have
PLAZO = 10  # seconds an answer may take, however slowly the client reads it
FIN_DE_CABEZA = re.compile(rb"\r?\n\r?\n")


class Escritor(io.RawIOBase):
    """The answer straight to the socket, every byte of each write."""

    def __init__(self, s):
        self.s = s

    def writable(self):
        return True

    def write(self, datos):
        self.s.sendall(datos)
        return len(datos)


class Pedidos(http.server.SimpleHTTPRequestHandler):
    """One request, whose head has come whole; then the connection is closed (HTTP/1.0)."""

    def setup(self):
        self.connection, cabeza = self.request
        self.connection.settimeout(PLAZO)
        self.rfile = io.BytesIO(cabeza)
        self.wfile = Escritor(self.connection)

    def handle(self):
        self.handle_one_request()

    def finish(self):
        pass

    def log_message(self, *args):
        pass

    # Every answer, errors too: cross-origin isolated, the page may share memory with the
    # Worker its programs run on.
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def send_head(self):
        try:
            # Files and folders only: a FIFO would hold a thread for good, a device never end.
            ruta = self.translate_path(self.path)
            if os.path.exists(ruta) and not (os.path.isdir(ruta) or os.path.isfile(ruta)):
                self.send_error(404)
                return None
            return super().send_head()
        except ValueError:  # a NUL in the path
            self.send_error(400)
            return None


class Servidor(http.server.HTTPServer):
    request_queue_size = COLA
    allow_reuse_port = False  # a second server on the same port is a busy port

    def __init__(self, *args):
        super().__init__(*args)
        self.listos = queue.SimpleQueue()  # (socket, address, its request's head)
        self.abiertas = {}  # socket being answered: when it must be done
        self.cerrojo = threading.Lock()
        # Waiting for a head costs a descriptor, not a thread: as many as the system allows.
        blando, duro = resource.getrlimit(resource.RLIMIT_NOFILE)
        if duro == resource.RLIM_INFINITY or duro > 65536:
            duro = 65536
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (max(blando, duro), duro))
            blando = max(blando, duro)
        except (ValueError, OSError):
            pass
        self.esperan_max = max(64, blando - HILOS - 64)

    # One thread takes every connection and gathers each request's head, from all of them at
    # once; only a whole head goes to one of a fixed set of threads, which answers it. So a
    # client that sends slowly, or not at all, holds no thread: it is cut when its head has
    # not come whole within CABEZA seconds, and the others are answered meanwhile.
    def portero(self):
        sel = selectors.DefaultSelector()
        sel.register(self.socket, selectors.EVENT_READ)
        self.socket.setblocking(False)
        esperan = {}  # socket: [address, what came so far, when its head must be whole]
        aceptando = True

        def dejar(c):
            nonlocal aceptando
            sel.unregister(c)
            del esperan[c]
            if not aceptando:  # room again for the next in the listen queue
                sel.register(self.socket, selectors.EVENT_READ)
                aceptando = True

        def cerrar(c):
            dejar(c)
            c.close()

        def mirar(c):
            d, datos, _ = esperan[c]
            fin = FIN_DE_CABEZA.search(datos)
            if fin is None:
                if len(datos) > LARGO_CABEZA:
                    cerrar(c)
                return
            dejar(c)
            c.setblocking(True)
            self.listos.put((c, d, datos[: fin.end()]))

        while True:
            for clave, _ in sel.select(0.25):
                s = clave.fileobj
                if s is self.socket:
                    while aceptando:
                        try:
                            c, d = self.socket.accept()
                        except OSError:  # none left, or out of descriptors for now
                            break
                        c.setblocking(False)
                        esperan[c] = [d, b"", time.monotonic() + CABEZA]
                        sel.register(c, selectors.EVENT_READ)
                        if len(esperan) >= self.esperan_max:
                            sel.unregister(self.socket)
                            aceptando = False
                elif s in esperan:
                    try:
                        datos = s.recv(65536)
                    except BlockingIOError:
                        continue
                    except OSError:
                        datos = b""
                    if not datos:
                        cerrar(s)
                        continue
                    esperan[s][1] += datos
                    mirar(s)
            ahora = time.monotonic()
            for c in [c for c, e in esperan.items() if e[2] <= ahora]:
                cerrar(c)
            with self.cerrojo:
                for s, limite in self.abiertas.items():
                    if limite <= ahora:
                        try:
                            s.shutdown(socket.SHUT_RDWR)  # its thread then ends at once
                        except OSError:
                            pass

    def atender(self):
        while True:
            c, d, cabeza = self.listos.get()
            with self.cerrojo:
                self.abiertas[c] = time.monotonic() + PLAZO
            try:
                self.RequestHandlerClass((c, cabeza), d, self)
            except Exception:
                pass  # a client that went away mid-answer, or was dropped
            finally:
                # Forgotten before it is closed, so the watch never touches a closed socket.
                with self.cerrojo:
                    del self.abiertas[c]
                self.shutdown_request(c)


signal.signal(signal.SIGINT, lambda *a: sys.exit(0))
signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
try:
    servidor = Servidor(("127.0.0.1", puerto), functools.partial(Pedidos, directory=carpeta))
except OSError as e:
    if e.errno == errno.EADDRINUSE:
        print(f"servir.sh: el puerto {puerto} ya está en uso (MORVELA_PUERTO elige otro)",
              file=sys.stderr)
    else:
        causa = {
            errno.EACCES: "permiso denegado",
            errno.EADDRNOTAVAIL: "la dirección no está disponible",
            errno.EMFILE: "demasiados archivos abiertos",
            errno.ENOBUFS: "no queda memoria",
        }.get(e.errno, e.strerror)
        print(f"servir.sh: no se puede servir en el puerto {puerto}: {causa}", file=sys.stderr)
    sys.exit(2)
if modo == "comprobar":
    servidor.server_close()
    sys.exit(0)
mimetypes.init()  # read now rather than by the first requests, all at once
mimetypes.add_type("application/manifest+json", ".webmanifest")  # where /etc/mime.types lacks it
for hacer in [servidor.atender] * HILOS + [servidor.portero]:
    threading.Thread(target=hacer, daemon=True).start()
print(f"Edición web en http://127.0.0.1:{puerto}/ (Ctrl+C para terminar)", flush=True)
while True:
    signal.pause()
PYTHON
