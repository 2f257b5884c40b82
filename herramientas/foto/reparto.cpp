/*
 * Runs numbered tasks in worker processes and gathers their output in the parent, over one pipe
 * per worker. A single loop fills free places with new workers, sleeps in poll, and stores what
 * arrives. When a pipe ends, the worker is waited for and its bytes and outcome go to the caller's
 * callback. Each listed worker owns an open read end.
 */
#include "reparto.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "carpetas.h"
#include "informe.h"
#include "interrupciones.h"

namespace mv::foto {

bool repartir(long n, int trabajos, const std::function<bool(long, std::string&)>& trabajo,
              const std::function<bool(Entrega&&)>& al_llegar) {
  struct Hijo {
    pid_t pid;
    long tarea;
    int fd;
    std::string datos;
  };
  std::vector<Hijo> vivos;
  std::vector<pollfd> esperas;
  long siguiente = 0;
  const auto fallar = [&](const std::string& mensaje) {
    terminar_trabajadores();
    for (Hijo& h : vivos) close(h.fd);
    if (!mensaje.empty()) aviso(mensaje);
    return false;
  };

  while (siguiente < n || !vivos.empty()) {
    int error = 0;
    while (static_cast<int>(vivos.size()) < trabajos && siguiente < n) {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) {
        error = errno;
        break;
      }
      const long i = siguiente;
      const pid_t pid = lanzar_trabajador([&] {
        close(p[0]);
        // O_CLOEXEC acts only on exec, so the read ends inherited from earlier workers are closed
        // by hand.
        for (Hijo& h : vivos) close(h.fd);
        std::string datos;
        const bool ok = trabajo(i, datos);
        return escribir_todo(p[1], datos) && ok ? 0 : 1;
      });
      if (pid < 0) error = errno;
      // While the parent held this write end, read could never report the end of the pipe.
      close(p[1]);
      if (pid < 0) {
        close(p[0]);
        break;
      }
      vivos.push_back({pid, i, p[0], {}});
      ++siguiente;
    }
    // A failed start is fatal only with no worker alive; otherwise it is tried again after the
    // next round of poll.
    if (vivos.empty()) return fallar(std::string("no se pudo crear un proceso: ") + causa(error));

    esperas.clear();
    for (const Hijo& h : vivos) esperas.push_back({h.fd, POLLIN, 0});
    if (poll(esperas.data(), esperas.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return fallar(std::string("no se pudo esperar a las corridas: ") + causa(errno));
    }
    // Walked from the back, so that removing one leaves the places of those still to see.
    for (std::size_t k = esperas.size(); k-- > 0;) {
      if (!esperas[k].revents) continue;
      Hijo& h = vivos[k];
      char b[65536];
      const ssize_t leidos = read(h.fd, b, sizeof b);
      if (leidos < 0 && errno == EINTR) continue;
      if (leidos > 0) {
        h.datos.append(b, static_cast<std::size_t>(leidos));
        continue;
      }
      // The worker alone holds the other end, so the end of the pipe is the end of the worker.
      close(h.fd);
      int estado = 0;
      pid_t r;
      while ((r = esperar_trabajador(h.pid, estado)) < 0 && errno == EINTR) {
      }
      if (r < 0) {
        const int e = errno;
        // Its descriptor is already closed, and fallar closes that of every worker still listed.
        vivos.erase(vivos.begin() + static_cast<long>(k));
        return fallar(std::string("no se pudo esperar a las corridas: ") + causa(e));
      }
      // Built before the erase, which leaves h dangling. A worker killed by a signal counts as not
      // ok.
      Entrega e{h.tarea, WIFEXITED(estado) && WEXITSTATUS(estado) == 0, std::move(h.datos)};
      vivos.erase(vivos.begin() + static_cast<long>(k));
      if (!al_llegar(std::move(e))) return fallar("");
    }
  }
  return true;
}

}  // namespace mv::foto
