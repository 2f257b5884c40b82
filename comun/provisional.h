// Files that appear whole or not at all: written under a random name in the target's folder
// and renamed over the target only once complete. The temporary names are kept where a signal
// handler can reach them, so an interrupted run leaves nothing behind.
#pragma once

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
  // Flushes the file to disk and puts it in place of ruta. False with errno set; the temporary
  // file is gone either way. With reemplazar false nothing at ruta is ever replaced: EEXIST.
  bool terminar(bool reemplazar = true);
  // Drops the temporary file.
  void abandonar();

 private:
  std::string ruta_, temporal_;
  std::FILE* flujo_ = nullptr;
  int casilla_ = -1;
};

// Removes every temporary file not yet in place. Async-signal-safe, for signal handlers.
void borrar_provisionales();
// Forgets them without removing them: for a child after fork, whose parent owns them.
void olvidar_provisionales();

}  // namespace mv
