// The page's side of the frames, on the module's instance in the page.
#pragma once

#include <cstdint>

#include "grafico.h"

namespace mv::web {

// The frame the page shows: the indexed picture, the palette shown (rgba words) and the DAC in
// force (6-bit levels r g b), as the Worker published them. The page writes them here.
struct CuadroPagina {
  std::uint8_t indices[ALTO * ANCHO];
  std::uint32_t lut[16];
  std::uint8_t dac[48];
};
extern CuadroPagina cuadro;

// The frame as 640 x 480 rgba pixels, converting only what changed since the last call.
const std::uint8_t* convertir();
// The frame last converted, shrunk to an x al as the window shrinks its picture (each pixel
// the mean of the 6-bit levels it covers): an x al pixels r g b a, valid until the next call.
const std::uint8_t* reducido(int an, int al);

}  // namespace mv::web
