// Files that appear whole or not at all. Where the file system allows, the file is written
// without a name (O_TMPFILE) and linked into place only once complete, so that not even
// SIGKILL leaves anything behind. Elsewhere it is written under a random name in the target's
// folder, kept where a signal handler can reach it. Either way, putting it in place replaces
// nothing but a regular file or a link, even if the target changes meanwhile.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace mv {

// What stands at a path that a file is about to replace.
enum class Ocupante {
  nada,      // nothing (or nothing that can be seen)
  archivo,   // a regular file
  enlace,    // a symbolic link to a regular file, or to nothing: the link itself is replaced
  carpeta,   // a folder, or a link to one
  especial,  // a device, FIFO or socket, or a link to one
};
Ocupante ocupante(const std::string& ruta);
// The same, and in words: "una FIFO", "un enlace a un dispositivo"...
Ocupante ocupante(const std::string& ruta, std::string& como);
inline bool reemplazable(Ocupante o) {
  return o == Ocupante::nada || o == Ocupante::archivo || o == Ocupante::enlace;
}

class Provisional {
 public:
  Provisional() = default;
  Provisional(const Provisional&) = delete;
  Provisional& operator=(const Provisional&) = delete;
  ~Provisional() { abandonar(); }

  // Creates the temporary file beside ruta. False with errno set.
  bool abrir(const std::string& ruta);
  std::FILE* flujo() const { return flujo_; }
  // Flushes the file to disk and puts it in place of ruta. False with errno set: EEXIST when
  // what stands there, or came there meanwhile, may not be replaced (rechazo() says what).
  // The temporary file is gone either way.
  bool terminar();
  // Drops the temporary file.
  void abandonar();

 private:
  bool poner(int fd, dev_t dev, ino_t ino);
  bool nombrar(int fd);
  bool rechazar(const std::string& como);
  void devolver(const std::string& fuera, dev_t dev, ino_t ino);

  std::string ruta_;
  std::string temporal_;  // the name our file has in the target's folder, if any
  std::FILE* flujo_ = nullptr;
  int casilla_ = -1;
  bool sin_nombre_ = false;
};

// Why the last terminar() on this thread that failed with EEXIST left the target alone, as the
// end of a sentence ("ahora es una FIFO, que no se reemplaza"); empty if none did since the
// last abrir().
const std::string& rechazo();

// Removes every temporary file not yet in place. Async-signal-safe, for signal handlers.
void borrar_provisionales();
// Forgets them without removing them: for a child after fork, whose parent owns them.
void olvidar_provisionales();

}  // namespace mv
