// PNG files: the one writer and reader of every PNG the project makes, and the indexed
// pictures of the screen, shared by the picture tool and the window's PrtSc, so a picture
// saved from a window and the tool's picture of the same recipe are the same file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plataforma.h"

namespace mv {

// A tEXt chunk: keyword and value, both Latin-1.
struct TextoPng {
  std::string clave;
  std::string valor;
};

// What a PNG file is, 8 bits a sample and not interlaced: the only kind written and read here.
struct FormaPng {
  enum Tipo { PALETA, RGB, RGBA };
  Tipo tipo = RGB;
  int ancho = 0, alto = 0;
  std::vector<std::array<std::uint8_t, 3>> paleta;  // PALETA: each colour's 8-bit levels
  std::vector<TextoPng> textos;
  // Writing only: zlib's level (-1: libpng's own), and every row filtered by the one above
  // rather than as libpng chooses.
  int compresion = -1;
  bool filtro_arriba = false;
  int bytes_pixel() const { return tipo == PALETA ? 1 : tipo == RGB ? 3 : 4; }
};

// Writes the PNG whose row y fila(y) gives (ancho * bytes_pixel() bytes), through a
// temporary file beside ruta; with reemplazar false, a file that appears at ruta meanwhile is
// kept and the write fails with EEXIST. Its size in bytes, or -1 with errno set; nothing is
// left behind on failure. With suma, also the CRC-32 of the bytes written.
long escribir_png(const std::string& ruta, const FormaPng& forma,
                  const std::function<const std::uint8_t*(int y)>& fila, bool reemplazar = true,
                  std::uint32_t* suma = nullptr);

// A PNG read back: its form and its pixels, row by row.
struct Png {
  FormaPng forma;
  std::vector<std::uint8_t> pixeles;
};
// The PNG in bytes; false when they are not a whole PNG of the kind FormaPng describes.
bool descifrar_png(const std::string& bytes, Png& png);
// The same from a regular file of at most maximo bytes, never waiting on a FIFO or a device;
// false with errno set (EINVAL: not such a PNG, or not a regular file).
bool leer_png(const std::string& ruta, Png& png, std::size_t maximo = std::size_t{1} << 28);

// What makes the picture again: program, clock and passes (negative: none), and the version.
std::vector<TextoPng> receta_png(const std::string& programa, long long reloj, long long pasos);

// "PROGRAMA-relojS-pasosN.png": the name of the picture after N passes of a run seeded with S.
std::string nombre_receta(const std::string& programa, long long reloj, long long pasos);

// Writes ALTO x ANCHO indexed pixels with their palette (6-bit levels), each pixel scale x scale,
// through a temporary file beside ruta. With reemplazar false, a file that appears at ruta
// meanwhile is kept and the write fails with EEXIST. False with errno set; nothing is left
// behind on failure.
bool guardar_png(const std::string& ruta, const std::uint8_t* indices,
                 const plataforma::Paleta& paleta, int escala, const std::vector<TextoPng>& textos,
                 bool reemplazar = true);

}  // namespace mv
