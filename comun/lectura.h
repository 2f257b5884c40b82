// Files read whole whose names come from outside: a FIFO there must not hang the reader, nor a
// device or an endless file fill its memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace mv {

struct Leido {
  int error = 0;      // errno when it was not read; ENOENT when nothing is there
  std::string texto;  // what it holds
  std::string causa;  // why it was not read, in Spanish: "es una FIFO, no un archivo normal"
};

// What to do with a file longer than the most asked for.
enum class Exceso {
  rechazar,  // not read, with EFBIG
  cortar,    // its beginning only
};

// Reads a regular file (or a link to one), at most maximo bytes, never waiting on anything:
// anything else is refused without being read, with EISDIR for a folder and EINVAL for a
// FIFO, a device or a socket.
Leido leer_archivo(const std::string& ruta, std::size_t maximo, Exceso exceso = Exceso::rechazar);

// What a kind of file is called: "una FIFO", "un dispositivo"...
const char* clase_de(mode_t modo);

}  // namespace mv
