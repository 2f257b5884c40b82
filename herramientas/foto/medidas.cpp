/*
 * Reduces a row-major picture of bytes to two figures: a slope fitted to box counts, and the reach
 * of one connected patch. Both functions work on buffers of their own and leave the picture as it
 * was.
 */
#include "medidas.h"

#include <cmath>
#include <limits>
#include <vector>

namespace mv::foto {

double dimension_cajas(const std::uint8_t* pixeles, int ancho, int alto) {
  // Each level halves the grid: a box is lit when any of its four sub-boxes is.
  int w = ancho, h = alto;
  std::vector<std::uint8_t> nivel(pixeles, pixeles + static_cast<std::size_t>(ancho) * alto);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  for (int s = 2; s <= 64; s *= 2) {
    // Rounding up keeps an odd last column or row: a width of 5 gives 3 boxes, and x = 4 falls in
    // box 2.
    const int w2 = (w + 1) / 2, h2 = (h + 1) / 2;
    std::vector<std::uint8_t> sig(static_cast<std::size_t>(w2) * h2, 0);
    long cuenta = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (nivel[static_cast<std::size_t>(y) * w + x]) sig[(y / 2) * w2 + x / 2] = 1;
    for (std::uint8_t v : sig) cuenta += v;
    // The logarithm of 0 would spoil the sums. A lit box stays lit at coarser levels, so this can
    // happen only at s = 2.
    if (cuenta == 0) return std::numeric_limits<double>::quiet_NaN();
    const double lx = std::log(1.0 / s), ly = std::log(static_cast<double>(cuenta));
    sx += lx;
    sy += ly;
    sxx += lx * lx;
    sxy += lx * ly;
    ++n;
    nivel.swap(sig);
    w = w2;
    h = h2;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

int alcance(const std::uint8_t* pixeles, int ancho, int alto, int cx, int cy) {
  auto lit = [&](int x, int y) { return pixeles[static_cast<std::size_t>(y) * ancho + x] != 0; };
  if (cx < 0 || cy < 0 || cx >= ancho || cy >= alto || !lit(cx, cy)) return -1;
  std::vector<std::uint8_t> visto(static_cast<std::size_t>(ancho) * alto, 0);
  std::vector<int> pila{cy * ancho + cx};
  // Marked when pushed, not when popped, so no pixel enters the stack twice.
  visto[pila[0]] = 1;
  long mayor = 0;  // squared distance
  while (!pila.empty()) {
    const int i = pila.back();
    pila.pop_back();
    const int x = i % ancho, y = i / ancho;
    const long dx = x - cx, dy = y - cy;
    if (dx * dx + dy * dy > mayor) mayor = dx * dx + dy * dy;
    for (int ny = y - 1; ny <= y + 1; ++ny)
      for (int nx = x - 1; nx <= x + 1; ++nx) {
        if (nx < 0 || ny < 0 || nx >= ancho || ny >= alto) continue;
        const int j = ny * ancho + nx;
        if (!visto[j] && lit(nx, ny)) {
          visto[j] = 1;
          pila.push_back(j);
        }
      }
  }
  // The floating-point root may land one off, so the loops settle it in integers: 8 gives 2, since
  // 4 <= 8 < 9.
  long r = static_cast<long>(std::sqrt(static_cast<double>(mayor)));
  while (r * r > mayor) --r;
  while ((r + 1) * (r + 1) <= mayor) ++r;
  return static_cast<int>(r);
}

}  // namespace mv::foto
