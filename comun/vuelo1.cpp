#include "vuelo1.h"

#include <algorithm>

#include "caminante.h"
#include "grafico.h"
#include "marco.h"
#include "plataforma.h"
#include "saltos.h"

namespace mv {

namespace {

// A pass's move: the candidate next to (x, y), drawn from s as the walk draws it, a null move
// drawn again; gives the state the kept pair was drawn from, which the pass's next draws follow.
inline std::uint32_t candidato(std::uint32_t s, std::int16_t x, std::int16_t y, std::int16_t& x1,
                               std::int16_t& y1) {
  using salto::tras;
  int ax = azar_de(tras(s, 1), 3), ay = azar_de(tras(s, 2), 3);
  // Tested as one, as vecino does: a test of each is a one-in-three guess.
  while ((ax & ay) == 1) [[unlikely]] {
      s = tras(s, 2);
      ax = azar_de(tras(s, 1), 3);
      ay = azar_de(tras(s, 2), 3);
    }
  x1 = static_cast<std::int16_t>(x + 1 - ax);
  y1 = static_cast<std::int16_t>(y + 1 - ay);
  return s;
}

// The program's lanzarect over draws k and k + 1 after s: the state of the second.
inline std::uint32_t lanzarect(std::uint32_t s, int k, int ancho, int alto, std::int16_t& x,
                               std::int16_t& y) {
  using salto::tras;
  x = static_cast<std::int16_t>(azar_de(tras(s, k), ancho));
  y = static_cast<std::int16_t>(azar_de(tras(s, k + 1), alto));
  return tras(s, k + 1);
}

// The rare jump that ends a pass, one in cada: the walker lands anywhere in its quarter or field.
inline std::uint32_t salto_raro(std::uint32_t s, int cada, long paso, int ancho, int alto,
                                std::int16_t& x, std::int16_t& y) {
  if (azar_de(s, cada) != 35) [[likely]]
    return s;
  if (vuelo::cortes) vuelo::cortes->push_back(paso);  // for the tests to aim at
  return lanzarect(s, 1, ancho, alto, x, y);
}

}  // namespace

vuelo1::Sueltos vuelo1::sueltos(std::int16_t x, std::int16_t y) {
  const long n = 1 + std::max(plataforma::pasos_libres, 0L);
  const int ancho = getmaxx() / 3, alto = getmaxy() / 3;
  std::uint32_t s = estado_rand;
  const long primera = plataforma::pasos_fijados - plataforma::pasos_libres - 1;
  std::int16_t x1 = 0, y1 = 0;
  using salto::tras;
  for (long h = 0; h < n; ++h) {
    const std::uint32_t base = candidato(s, x, y, x1, y1);
    if (getpixel(x1, y1) != 0) {
      lanzarect(base, 3, ancho, alto, x, y);
      s = tras(base, 5);
    } else {
      putpixel(x, y, 0);
      x = x1;
      y = y1;
      s = tras(base, 3);
    }
    putpixel(x, y, 15);
    s = salto_raro(s, 5000, primera + h, ancho, alto, x, y);
  }
  estado_rand = s;
  plataforma::pasos_libres -= n - 1;
  return {x, y, x1, y1};
}

vuelo1::Sueltos vuelo1::racimo(std::int16_t x, std::int16_t y) {
  const long n = 1 + std::max(plataforma::pasos_libres, 0L);
  const int ancho = getmaxx() / 4, alto = getmaxy() / 4;
  const long primera = plataforma::pasos_fijados - plataforma::pasos_libres - 1;
  std::uint32_t s = estado_rand;
  std::int16_t x1 = 0, y1 = 0;
  using salto::tras;
  for (long h = 0; h < n; ++h) {
    const std::uint32_t base = candidato(s, x, y, x1, y1);
    // A launch lands inside the field, so only a move can leave it: either way the pass draws
    // a launch, and that launch's draws come next.
    if (getpixel(x1, y1) != 0) {
      lanzarect(base, 3, ancho, alto, x, y);
      s = tras(base, 5);
      putpixel(x, y, 15);
    } else {
      putpixel(x, y, 0);
      x = x1;
      y = y1;
      putpixel(x, y, 15);
      if (x < 0 || ancho < x || y < 0 || alto < y) {
        putpixel(x, y, 0);
        lanzarect(base, 3, ancho, alto, x, y);
        s = tras(base, 5);
      } else {
        s = tras(base, 3);
      }
    }
    s = salto_raro(s, 35000, primera + h, ancho, alto, x, y);
  }
  estado_rand = s;
  plataforma::pasos_libres -= n - 1;
  return {x, y, x1, y1};
}

}  // namespace mv
