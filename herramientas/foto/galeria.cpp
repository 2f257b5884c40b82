#include "galeria.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "corrida.h"
#include "informe.h"
#include "interrupciones.h"

namespace mv::foto {

namespace {

std::string recibir(int fd) {
  std::string s;
  char b[512];
  ssize_t k;
  while ((k = read(fd, b, sizeof b)) > 0 || (k < 0 && errno == EINTR))
    if (k > 0) s.append(b, static_cast<std::size_t>(k));
  return s;
}

}  // namespace

int galeria(const Opciones& o) {
  const long n = o.hasta - o.desde + 1;
  std::vector<std::string> lineas(n);
  std::vector<char> hecha(n, 0);
  struct Hijo {
    long i;
    int fd;
  };
  std::map<pid_t, Hijo> vivos;
  long siguiente = 0, impresas = 0, terminadas = 0, fallos = 0;
  const bool con_avance = isatty(STDERR_FILENO);
  const auto t0 = Reloj::now();
  std::fflush(stdout);
  std::fflush(stderr);

  while (impresas < n) {
    int error = 0;
    while (static_cast<int>(vivos.size()) < o.trabajos && siguiente < n) {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) {
        error = errno;
        break;
      }
      const long i = siguiente;
      const pid_t pid = lanzar_trabajador([&] {
        close(p[0]);
        for (auto& [otro, h] : vivos) close(h.fd);
        const Corrida c = correr(o, o.desde + i, false);
        // Shorter than PIPE_BUF, so the worker never waits on the parent to read it.
        return c.ok && escribir_todo(p[1], c.linea) ? 0 : 1;
      });
      if (pid < 0) error = errno;
      close(p[1]);
      if (pid < 0) {
        close(p[0]);
        break;
      }
      vivos[pid] = {i, p[0]};
      ++siguiente;
    }
    if (vivos.empty()) {
      aviso(std::string("no se pudo crear un proceso: ") + std::strerror(error));
      return 1;
    }
    int estado = 0;
    const pid_t pid = esperar_trabajador(estado);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) {
      const int e = errno;
      terminar_trabajadores();
      aviso(std::string("no se pudo esperar a las corridas: ") + std::strerror(e));
      return 1;
    }
    auto it = vivos.find(pid);
    if (it == vivos.end()) continue;
    const Hijo h = it->second;
    vivos.erase(it);
    lineas[h.i] = recibir(h.fd);
    close(h.fd);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) ++fallos;
    hecha[h.i] = 1;
    ++terminadas;
    std::string listas;
    while (impresas < n && hecha[impresas]) {
      listas += lineas[impresas];
      std::string().swap(lineas[impresas]);
      ++impresas;
    }
    if (!listas.empty() && !resumen(listas)) {
      const int e = errno;
      terminar_trabajadores();
      aviso(std::string("no se pudo escribir el resumen: ") + std::strerror(e));
      return 1;
    }
    if (con_avance)
      Avance::galeria(o.programa->nombre, terminadas, n,
                      std::chrono::duration<double>(Reloj::now() - t0).count());
  }
  Avance::borrar();
  if (o.medir)
    medida(o, n, n * o.pasos, std::chrono::duration<double>(Reloj::now() - t0).count(), 0);
  if (fallos) {
    aviso("fallaron " + std::to_string(fallos) + " de " + std::to_string(n) + " corridas");
    return 1;
  }
  return 0;
}

}  // namespace mv::foto
