// Append-only files of records that survive any interruption: a header line, then each record
// framed by a tag, its length and its CRC-32. A crash can leave only the last record torn, and
// a torn record fails its check: reading stops there, and whatever follows is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mv::foto::diario {

struct Contenido {
  int error = 0;          // errno when the file could not be read; ENOENT when it is not there
  std::string causa;      // why, in Spanish
  bool cabecera = false;  // a whole first line was found
  std::string primera;    // that line, without its line feed
  std::vector<std::string> registros;
  long valido = 0;  // bytes up to the end of the last whole record
  long largo = 0;   // bytes in the file
};

// A journal that is not a regular file, or is longer than maximo, is not read.
Contenido leer(const std::string& ruta, std::size_t maximo);
// Only the first line, for checks that must not read a whole journal.
Contenido leer_cabecera(const std::string& ruta);

// A record as it goes into the file.
std::string marco(const std::string& registro);

// Little-endian fields inside records, so that a journal reads the same on any machine.
void poner(std::string& s, std::uint64_t v, int bytes);
std::uint64_t tomar(const std::string& s, std::size_t& en, int bytes);

}  // namespace mv::foto::diario
