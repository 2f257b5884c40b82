/*
 * Formats figures and writes what the user sees: progress, warnings and measurements go to
 * standard error, summaries to standard output. The progress functions redraw one terminal line
 * and set mostrado, and borrar uses that flag to clear the line only when it is there. resumen and
 * aviso clear it before writing, so messages do not run into it.
 */
#include "informe.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "carpetas.h"
#include "provisional.h"

namespace mv::foto {

namespace {

bool mostrado = false;  // a progress line stands on the terminal

}  // namespace

std::string cifra(double v, int decimales) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimales, v);
  return b;
}

std::string agrupado(long v) {
  std::string r = v < 0 ? "-" : "";
  // Negating after the conversion to unsigned also works for the lowest long, whose positive value
  // does not fit in a long.
  r += con_miles(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v),
                 "\u00a0");
  return r;
}

std::string duracion(double s) {
  // Rounding comes before the choice of units, so 59.6 gives "1 min 0 s" rather than "60 s". From
  // an hour on seconds are dropped: 3725 gives "1 h 2 min".
  const long t = std::lround(s);
  if (t < 60) return std::to_string(t) + " s";
  if (t < 3600) return std::to_string(t / 60) + " min " + std::to_string(t % 60) + " s";
  return std::to_string(t / 3600) + " h " + std::to_string(t % 3600 / 60) + " min";
}

void Progreso::ver(long hechos) {
  const double s = std::chrono::duration<double>(Reloj::now() - t0_).count();
  if (s <= 0) return;
  const double ritmo = hechos / s;
  const double quedan = ritmo > 0 ? (total_ - hechos) / ritmo : 0;
  std::fprintf(stderr, "\r%s: %ld de %ld pasos (%d %%), %s M pasos/s, quedan %.0f s\033[K",
               que_.c_str(), hechos, total_, static_cast<int>(100.0 * hechos / total_),
               cifra(ritmo / 1e6, 1).c_str(), quedan);
  mostrado = true;
}

void Progreso::galeria(const char* programa, long hechas, long total, double segundos) {
  // hechas must be at least 1, as it divides. With 10 of 40 runs done in 20 s, 60 s remain.
  std::fprintf(stderr, "\r%s: %ld de %ld corridas, quedan %.0f s\033[K", programa, hechas, total,
               segundos / hechas * (total - hechas));
  mostrado = true;
}

void Progreso::cuenta(const char* que, long hechas, long total, const char* cosas, long nuevas,
                      double segundos) {
  if (segundos <= 0) return;
  // The rate counts nuevas alone, so work included in hechas but not done in this time does not
  // inflate it. With 60 of 100 done, 20 of them new in 10 s, it is 2.00 per second and 20 s
  // remain.
  const double ritmo = nuevas / segundos;
  std::fprintf(stderr, "\r%s: %ld de %ld %s (%d %%), %s por segundo, quedan %s\033[K", que, hechas,
               total, cosas, static_cast<int>(100.0 * hechas / total),
               cifra(ritmo, ritmo < 10 ? 2 : 1).c_str(),
               ritmo > 0 ? duracion((total - hechas) / ritmo).c_str() : "?");
  mostrado = true;
}

void Progreso::borrar() {
  if (mostrado) std::fprintf(stderr, "\r\033[K");
  mostrado = false;
}

void aviso(const std::string& mensaje) {
  // A gallery's worker cannot know whether its parent's progress line is showing.
  if (isatty(STDERR_FILENO)) std::fprintf(stderr, "\r\033[K");
  mostrado = false;
  std::fprintf(stderr, "morvelafoto: %s\n", mensaje.c_str());
}

void fallo_al_escribir(const std::string& ruta, int error) {
  // Every target was found replaceable before it was written.
  if (error == EEXIST && !rechazo().empty())
    aviso("no se pudo escribir " + ruta + ": el destino cambió durante la corrida: " + rechazo());
  else
    aviso("no se pudo escribir " + ruta + ": " + causa(error));
}

bool escribir_todo(int fd, const std::string& s) {
  std::size_t hecho = 0;
  while (hecho < s.size()) {
    // write may take only part of the text, so the loop goes on from hecho. A signal before any
    // byte went out means trying again, and a write of 0 bytes becomes EIO so that callers find a
    // cause in errno.
    const ssize_t n = write(fd, s.data() + hecho, s.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    hecho += static_cast<std::size_t>(n);
  }
  return true;
}

bool resumen(const std::string& lineas) {
  Progreso::borrar();
  // Goes straight to the descriptor, without stdio's buffer, so a failure is known here with its
  // errno.
  return escribir_todo(STDOUT_FILENO, lineas);
}

void medida(const Encargo& o, long corridas, long pasos, double segundos, double gif,
            const std::string& mas) {
  // One line of key=value pairs; mas is appended as it comes, so it must bring its own leading
  // space.
  std::fprintf(stderr,
               "medida programa=%s corridas=%ld pasos=%ld segundos=%s pasos_por_segundo=%.0f",
               o.programa->nombre, corridas, pasos, cifra(segundos, 4).c_str(),
               segundos > 0 ? pasos / segundos : 0.0);
  if (!o.gif.empty()) std::fprintf(stderr, " segundos_gif=%s", cifra(gif, 4).c_str());
  std::fprintf(stderr, "%s\n", mas.c_str());
}

}  // namespace mv::foto
