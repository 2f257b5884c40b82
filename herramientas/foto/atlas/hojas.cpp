#include "hojas.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "color.h"
#include "grafico.h"
#include "imagen.h"
#include "informe.h"
#include "lectura.h"
#include "simulado.h"

namespace mv::foto {

namespace {

constexpr int LADO = ANCHO / MINI_ANCHO;
static_assert(LADO * MINI_ANCHO == ANCHO && LADO * MINI_ALTO == ALTO && LADO == 4);

// Where in a sheet's bytes the thumbnail of that clock begins.
std::size_t esquina(long reloj) {
  const long k = reloj % POR_HOJA;
  const std::size_t x0 = static_cast<std::size_t>(k % HOJA_COLUMNAS) * MINI_ANCHO;
  const std::size_t y0 = static_cast<std::size_t>(k / HOJA_COLUMNAS) * MINI_ALTO;
  return (y0 * HOJA_ANCHO + x0) * 3;
}

constexpr std::size_t FILA_HOJA = static_cast<std::size_t>(HOJA_ANCHO) * 3;
constexpr std::size_t FILA_MINI = static_cast<std::size_t>(MINI_ANCHO) * 3;

void pegar(std::vector<std::uint8_t>& hoja, long reloj, const std::uint8_t* mini) {
  const std::size_t i = esquina(reloj);
  for (std::size_t y = 0; y < MINI_ALTO; ++y)
    std::memcpy(&hoja[i + y * FILA_HOJA], mini + y * FILA_MINI, FILA_MINI);
}

void copiar(std::vector<std::uint8_t>& hoja, const std::vector<std::uint8_t>& de, long reloj) {
  const std::size_t i = esquina(reloj);
  for (std::size_t y = 0; y < MINI_ALTO; ++y)
    std::memcpy(&hoja[i + y * FILA_HOJA], &de[i + y * FILA_HOJA], FILA_MINI);
}

// A sheet this tool wrote, from its bytes; false when they are not one.
bool descifrar_hoja(const std::string& bytes, std::vector<std::uint8_t>& rgb) {
  Png png;
  if (!descifrar_png(bytes, png) || png.forma.tipo != FormaPng::RGB ||
      png.forma.ancho != HOJA_ANCHO || png.forma.alto != HOJA_ALTO)
    return false;
  rgb = std::move(png.pixeles);
  return true;
}

// Reads a sheet this tool wrote; false, with why, when it cannot.
bool leer_hoja(const std::string& ruta, std::vector<std::uint8_t>& rgb, std::string& causa) {
  const Leido l = leer_archivo(ruta, MAYOR_HOJA);
  causa = l.error ? l.causa : "no es una hoja de un atlas de Morvela";
  return !l.error && descifrar_hoja(l.texto, rgb);
}

}  // namespace

bool componer_hoja(const std::map<long, Pieza>& piezas, std::vector<std::uint8_t>& hoja) {
  hoja.assign(BYTES_HOJA, 0);
  std::vector<std::uint8_t> leida, mini(BYTES_MINI);
  std::set<const std::string*> pngs;
  for (const auto& [reloj, p] : piezas)
    if (p.png) pngs.insert(p.png);
  for (const std::string* png : pngs) {
    std::string causa;
    if (!leer_hoja(*png, leida, causa)) {
      aviso("no se pudo leer la hoja " + *png + ": " + causa);
      return false;
    }
    for (const auto& [reloj, p] : piezas)
      if (p.png == png) copiar(hoja, leida, reloj);
  }
  for (const auto& [reloj, p] : piezas) {
    if (!p.comprimida) continue;
    uLongf n = BYTES_MINI;
    if (uncompress(mini.data(), &n, reinterpret_cast<const Bytef*>(p.comprimida->data()),
                   p.comprimida->size()) != Z_OK ||
        n != BYTES_MINI) {
      aviso("la miniatura del reloj " + std::to_string(reloj) + " está dañada");
      return false;
    }
    pegar(hoja, reloj, mini.data());
  }
  return true;
}

// Writes a sheet in place, whole; its size in bytes and their CRC-32, or -1 with errno set.
long guardar_hoja(const std::string& ruta, const std::vector<std::uint8_t>& rgb, long& suma) {
  FormaPng forma;
  forma.ancho = HOJA_ANCHO;
  forma.alto = HOJA_ALTO;
  // Set rather than left to libpng's defaults, which may change. Filtering every row by the
  // row above makes sheets as small as letting libpng choose, and a third quicker.
  forma.compresion = 6;
  forma.filtro_arriba = true;
  std::uint32_t crc = 0;
  const long bytes = escribir_png(
      ruta, forma, [&rgb](int y) { return &rgb[static_cast<std::size_t>(y) * HOJA_ANCHO * 3]; },
      true, &crc);
  suma = static_cast<long>(crc);
  return bytes;
}

std::uint32_t suma_de(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                          reinterpret_cast<const Bytef*>(bytes.data()),
                                          static_cast<uInt>(bytes.size())));
}

std::vector<std::uint8_t> miniatura() {
  std::uint8_t dac[16][3];
  simulado::colores(dac);
  unsigned rgb[16][3];
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) rgb[c][k] = ocho_bits(dac[c][k]);
  std::vector<std::uint8_t> m(BYTES_MINI);
  reducir_media(pixeles, ANCHO, ALTO, MINI_ANCHO, MINI_ALTO, rgb,
                [&m](int x, int y, unsigned r, unsigned g, unsigned b) {
                  std::uint8_t* d = &m[(static_cast<std::size_t>(y) * MINI_ANCHO + x) * 3];
                  d[0] = static_cast<std::uint8_t>(r);
                  d[1] = static_cast<std::uint8_t>(g);
                  d[2] = static_cast<std::uint8_t>(b);
                });
  return m;
}

}  // namespace mv::foto
