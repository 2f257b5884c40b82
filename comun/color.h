// The screen's colours as the rest of the world takes them: 6-bit DAC levels to 8 bits, and a
// picture shrunk by averaging the pixels each of its pixels covers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mv {

// 6-bit DAC levels to 8 bits, so 63 becomes 255 and every step stays as even as it can.
constexpr std::uint8_t ocho_bits(unsigned v) {
  return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

// Shrinks an indexed picture of ancho x alto to an x al (no larger): each pixel is the mean,
// rounded, of the levels of the pixels it covers (columns ox * ancho / an up to the next
// one's, at least one; rows alike), so a lone walker dims rather than vanishes. niveles holds
// each colour's r g b in whatever levels the mean is wanted in; poner(ox, oy, r, g, b) takes it.
// A block all of one colour is that colour's levels, found without sums.
template <class Poner>
void reducir_media(const std::uint8_t* px, int ancho, int alto, int an, int al,
                   const unsigned (&niveles)[16][3], Poner&& poner) {
  for (int oy = 0; oy < al; ++oy) {
    const int y0 = oy * alto / al, y1 = std::max(y0 + 1, (oy + 1) * alto / al);
    for (int ox = 0; ox < an; ++ox) {
      const int x0 = ox * ancho / an, x1 = std::max(x0 + 1, (ox + 1) * ancho / an);
      const std::uint8_t primero = px[y0 * ancho + x0];
      bool uno = true;
      for (int y = y0; y < y1 && uno; ++y)
        for (int x = x0; x < x1; ++x)
          if (px[y * ancho + x] != primero) {
            uno = false;
            break;
          }
      const unsigned* c = niveles[primero & 15];
      if (uno) {
        poner(ox, oy, c[0], c[1], c[2]);
        continue;
      }
      unsigned suma[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const unsigned* v = niveles[px[y * ancho + x] & 15];
          suma[0] += v[0], suma[1] += v[1], suma[2] += v[2];
        }
      const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      poner(ox, oy, (suma[0] + n / 2) / n, (suma[1] + n / 2) / n, (suma[2] + n / 2) / n);
    }
  }
}

}  // namespace mv
