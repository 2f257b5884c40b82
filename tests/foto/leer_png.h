// Reading back the PNG files the tool writes: the file and libpng's set-up and error exit are
// shared; what each test takes from the picture is its own.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

namespace prueba {

// Runs leer(png, info) on the PNG at ruta once its header is read; false when the file cannot
// be opened or libpng gives up, in leer too (png_error). leer must own nothing with a
// destructor, as libpng leaves it by longjmp.
template <class Leer>
bool leer_png_con(const std::string& ruta, Leer&& leer) {
  std::FILE* f = std::fopen(ruta.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    leer(png, info);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

}  // namespace prueba
