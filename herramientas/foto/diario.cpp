/*
 * Reads and builds the framed records of a journal. marco puts the tag, length and CRC before a
 * record with poner, and leer_hasta takes them apart with tomar, stopping at the first frame that
 * does not check out. valido then marks where the good part ends, and largo how much was read.
 */
#include "diario.h"

#include <zlib.h>

#include <cstring>

#include "lectura.h"

namespace mv::foto::diario {

namespace {

constexpr char ETIQUETA[4] = {'M', 'V', 'R', '1'};
constexpr std::size_t MARCO = 12;                     // tag, length, CRC
constexpr std::uint64_t MAYOR_REGISTRO = 256u << 20;  // past this a length can only be damage
constexpr std::size_t MAYOR_CABECERA = 1024;

std::uint32_t crc(const char* p, std::size_t n) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n)));
}

Contenido leer_hasta(const std::string& ruta, std::size_t hasta, Exceso exceso) {
  Contenido l;
  Leido leido = leer_archivo(ruta, hasta, exceso);
  if (leido.error) {
    l.error = leido.error;
    l.causa = std::move(leido.causa);
    return l;
  }
  const std::string& todo = leido.texto;
  l.largo = static_cast<long>(todo.size());
  const auto salto = todo.find('\n');
  if (salto == std::string::npos || salto > MAYOR_CABECERA) return l;
  l.cabecera = true;
  l.primera = todo.substr(0, salto);
  std::size_t en = salto + 1;
  l.valido = static_cast<long>(en);
  while (todo.size() - en >= MARCO && std::memcmp(todo.data() + en, ETIQUETA, 4) == 0) {
    std::size_t k = en + 4;
    // The order of the tests matters: the length is held against the bytes left before crc reads
    // that many.
    const std::uint64_t largo = tomar(todo, k, 4);
    const auto suma = static_cast<std::uint32_t>(tomar(todo, k, 4));
    if (largo > MAYOR_REGISTRO || todo.size() - k < largo || crc(todo.data() + k, largo) != suma)
      break;
    l.registros.push_back(todo.substr(k, largo));
    en = k + largo;
    l.valido = static_cast<long>(en);
  }
  return l;
}

}  // namespace

Contenido leer(const std::string& ruta, std::size_t maximo) {
  return leer_hasta(ruta, maximo, Exceso::rechazar);
}

Contenido leer_cabecera(const std::string& ruta) {
  // One byte past the longest header, so that a line of 1024 bytes still comes with its line feed.
  Contenido l = leer_hasta(ruta, MAYOR_CABECERA + 1, Exceso::cortar);
  // The part read can hold short whole records; they are dropped, as they would be an arbitrary
  // few.
  l.registros.clear();
  return l;
}

// A record must not pass MAYOR_REGISTRO, or reading would take its length for damage and stop
// there.
std::string marco(const std::string& registro) {
  std::string s(ETIQUETA, 4);
  poner(s, registro.size(), 4);
  poner(s, crc(registro.data(), registro.size()), 4);
  return s + registro;
}

void poner(std::string& s, std::uint64_t v, int bytes) {
  // Lowest byte first: 258 in 4 bytes is 2, 1, 0, 0.
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xff);
}

std::uint64_t tomar(const std::string& s, std::size_t& en, int bytes) {
  std::uint64_t v = 0;
  // Moves en past the bytes taken and stops at the end of s, leaving the missing high bytes zero.
  for (int i = 0; i < bytes && en < s.size(); ++i, ++en)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[en])) << (8 * i);
  return v;
}

}  // namespace mv::foto::diario
