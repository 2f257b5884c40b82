// The page's side of the frames: the page copies the newest frame the Worker published into
// `cuadro`, and draws what these make of it.
#include "pagina.h"

#include <cstring>
#include <vector>

#include "color.h"

namespace mv::web {

CuadroPagina cuadro;

namespace {

// What rgba was made from, so that a frame converts only the pixels that changed since:
// a walker moves a few thousand of the 307 200 between frames.
std::uint8_t convertidos[ALTO * ANCHO];
std::uint32_t lut_convertida[16];
bool hay_convertidos = false;
std::uint32_t rgba[ALTO * ANCHO];
std::vector<std::uint32_t> reduccion;

}  // namespace

// The frame as 640 x 480 rgba pixels.
const std::uint8_t* convertir() {
  const bool todo =
      !hay_convertidos || std::memcmp(cuadro.lut, lut_convertida, sizeof cuadro.lut) != 0;
  constexpr int TROZO = 8;
  for (int i = 0; i < ALTO * ANCHO; i += TROZO) {
    std::uint64_t ahora, antes;
    std::memcpy(&ahora, cuadro.indices + i, TROZO);
    std::memcpy(&antes, convertidos + i, TROZO);
    if (ahora == antes && !todo) continue;
    std::memcpy(convertidos + i, &ahora, TROZO);
    for (int j = i; j < i + TROZO; ++j) rgba[j] = cuadro.lut[cuadro.indices[j]];
  }
  std::memcpy(lut_convertida, cuadro.lut, sizeof cuadro.lut);
  hay_convertidos = true;
  return reinterpret_cast<const std::uint8_t*>(rgba);
}

// The frame last converted, shrunk to an x al as the window shrinks its picture (each pixel
// the mean of the 6-bit levels it covers): an x al pixels r g b a, valid until the next call.
const std::uint8_t* reducido(int an, int al) {
  unsigned niveles[16][3];
  for (int k = 0; k < 16; ++k)
    for (int j = 0; j < 3; ++j) niveles[k][j] = (lut_convertida[k] >> 8 * j & 0xFF) >> 2;
  reduccion.resize(static_cast<std::size_t>(an) * al);
  reducir_media(convertidos, ANCHO, ALTO, an, al, niveles,
                [an](int x, int y, unsigned r, unsigned g, unsigned b) {
                  reduccion[static_cast<std::size_t>(y) * an + x] =
                      0xFF000000u | std::uint32_t{ocho_bits(b)} << 16 |
                      std::uint32_t{ocho_bits(g)} << 8 | ocho_bits(r);
                });
  return reinterpret_cast<const std::uint8_t*>(reduccion.data());
}

}  // namespace mv::web
