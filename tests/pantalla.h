// What the headless tests look at: the screen the program code drew, copied out.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "grafico.h"

namespace prueba {

struct Punto {
  int x, y;
};

using Foto = std::vector<std::uint8_t>;  // the colour index of every pixel, row by row

inline Foto foto() {
  Foto f(static_cast<std::size_t>(mv::ANCHO) * mv::ALTO);
  std::memcpy(f.data(), mv::pixeles, f.size());
  return f;
}

// The lit pixels, row by row.
inline std::vector<Punto> encendidos(const Foto& f) {
  std::vector<Punto> v;
  for (int y = 0; y < mv::ALTO; ++y)
    for (int x = 0; x < mv::ANCHO; ++x)
      if (f[static_cast<std::size_t>(y) * mv::ANCHO + x] != 0) v.push_back({x, y});
  return v;
}

}  // namespace prueba
