#include "lectura.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "carpetas.h"

namespace mv {

namespace {

Leido fallo(int error, std::string causa) {
  Leido l;
  l.error = error;
  l.causa = std::move(causa);
  return l;
}

Leido no_normal(mode_t modo) {
  return fallo(S_ISDIR(modo) ? EISDIR : EINVAL,
               "es " + std::string(clase_de(modo)) + ", no un archivo normal");
}

}  // namespace

const char* clase_de(mode_t m) {
  if (S_ISREG(m)) return "un archivo normal";
  if (S_ISDIR(m)) return "una carpeta";
  if (S_ISFIFO(m)) return "una FIFO";
  if (S_ISSOCK(m)) return "un socket";
  if (S_ISCHR(m) || S_ISBLK(m)) return "un dispositivo";
  return "un archivo especial";
}

Leido leer_archivo(const std::string& ruta, std::size_t maximo, Exceso exceso) {
  // Looked at before it is opened, as opening some devices does something, and again after,
  // as it may have been changed between. Opening a FIFO would wait for a writer unless told
  // not to; a regular file ignores the flag.
  struct stat st;
  if (stat(ruta.c_str(), &st) != 0) return fallo(errno, causa(errno));
  if (!S_ISREG(st.st_mode)) return no_normal(st.st_mode);
  const int fd = open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fallo(errno, causa(errno));
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = errno;
    close(fd);
    return S_ISREG(st.st_mode) ? fallo(e, causa(e)) : no_normal(st.st_mode);
  }
  if (exceso == Exceso::rechazar && static_cast<std::uintmax_t>(st.st_size) > maximo) {
    close(fd);
    return fallo(EFBIG, "pasa de " + std::to_string(maximo) + " bytes");
  }
  Leido l;
  // One byte past the most tells a file that is too long from one that just fits.
  const std::size_t hasta = exceso == Exceso::rechazar ? maximo + 1 : maximo;
  if (st.st_size > 0) l.texto.reserve(std::min(hasta, static_cast<std::size_t>(st.st_size)));
  char b[1 << 16];
  while (l.texto.size() < hasta) {
    const ssize_t n = read(fd, b, std::min(sizeof b, hasta - l.texto.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      close(fd);
      return fallo(e, causa(e));
    }
    if (n == 0) break;
    l.texto.append(b, static_cast<std::size_t>(n));
  }
  close(fd);
  if (l.texto.size() > maximo) return fallo(EFBIG, "pasa de " + std::to_string(maximo) + " bytes");
  return l;
}

}  // namespace mv
