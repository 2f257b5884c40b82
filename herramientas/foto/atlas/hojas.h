// The sheets of an atlas: 8 x 8 thumbnails in one PNG, laid out by clock, and the thumbnail
// of the screen as a run leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "atlas.h"
#include "resumen.h"

namespace mv::foto {

constexpr int HOJA_ANCHO = MINI_ANCHO * HOJA_COLUMNAS, HOJA_ALTO = MINI_ALTO * HOJA_FILAS;
constexpr std::size_t BYTES_MINI = static_cast<std::size_t>(MINI_ANCHO) * MINI_ALTO * 3;
constexpr std::size_t BYTES_HOJA = static_cast<std::size_t>(HOJA_ANCHO) * HOJA_ALTO * 3;
constexpr std::size_t MAYOR_HOJA = 4 * BYTES_HOJA;  // a PNG of it, at its very worst

// The headless screen as it stands as a thumbnail, RGB, each point the mean of a 4 x 4 block
// of the pixels in the colours shown, rounded to nearest.
std::vector<std::uint8_t> miniatura();

// A run that goes into a sheet, and where its thumbnail is found.
struct Pieza {
  Resumen resumen;
  const std::string* png = nullptr;         // a sheet that shows it, or
  const std::string* comprimida = nullptr;  // its thumbnail, deflated
};

// The sheet's pixels, RGB, from its pieces (the clocks not among them black); false, with
// why told, when a sheet or a thumbnail cannot be read.
bool componer_hoja(const std::map<long, Pieza>& piezas, std::vector<std::uint8_t>& hoja);

// Writes a sheet in place, whole; its size in bytes and their CRC-32, or -1 with errno set.
long guardar_hoja(const std::string& ruta, const std::vector<std::uint8_t>& rgb, long& suma);

// The CRC-32 of a sheet's bytes, as its record keeps it.
std::uint32_t suma_de(const std::string& bytes);

}  // namespace mv::foto
