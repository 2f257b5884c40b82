// Indexed PNG of the screen, with the palette as shown.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "grafico.h"
#include "simulado.h"

namespace mv::simulado {

namespace {

bool escribir(std::FILE* f, int escala) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> fila(static_cast<std::size_t>(ANCHO) * escala);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, ANCHO * escala, ALTO * escala, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::uint8_t rgb[16][3];
  colores(rgb);
  png_color paleta[16];
  for (int c = 0; c < 16; ++c) {
    // 6-bit DAC levels to 8 bits, so 63 becomes 255.
    paleta[c].red = static_cast<png_byte>(rgb[c][0] << 2 | rgb[c][0] >> 4);
    paleta[c].green = static_cast<png_byte>(rgb[c][1] << 2 | rgb[c][1] >> 4);
    paleta[c].blue = static_cast<png_byte>(rgb[c][2] << 2 | rgb[c][2] >> 4);
  }
  png_set_PLTE(png, info, paleta, 16);
  png_write_info(png, info);
  for (int y = 0; y < ALTO; ++y) {
    for (int x = 0; x < ANCHO; ++x)
      for (int k = 0; k < escala; ++k)
        fila[static_cast<std::size_t>(x) * escala + k] = static_cast<png_byte>(pixel(x, y));
    for (int k = 0; k < escala; ++k) png_write_row(png, fila.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool guardar_png(const std::string& ruta, int escala) {
  if (escala < 1) return false;
  const std::string temporal = ruta + ".tmp" + std::to_string(getpid());
  std::FILE* f = std::fopen(temporal.c_str(), "wb");
  if (!f) return false;
  bool ok = escribir(f, escala);
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temporal.c_str(), ruta.c_str()) == 0;
  if (!ok) std::remove(temporal.c_str());
  return ok;
}

}  // namespace mv::simulado
