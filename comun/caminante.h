// The walker's pieces shared by the aggregating programs. State is 16-bit, as the programs
// keep it; conversions back to int16_t wrap around.
#pragma once

#include <cstdint>

#include "grafico.h"
#include "marco.h"

namespace mv {

enum Avance { MOVIDO, PEGADO };

// vecino and avanza are inline because the step is most of every pass: as calls into
// another file they kept the walker in memory, reloaded several times a pass.

// One of the eight neighbours of (x, y), never (x, y) itself.
inline void vecino(int x, int y, std::int16_t& x1, std::int16_t& y1) {
  int dx, dy;
  // Drawn again only when both are 0, tested as one: testing x first, as two tests, made
  // the loop's hottest branch a one-in-three guess that no predictor can learn.
  do {
    dx = 1 - azar(3);
    dy = 1 - azar(3);
  } while ((dx | dy) == 0);
  x1 = static_cast<std::int16_t>(x + dx);
  y1 = static_cast<std::int16_t>(y + dy);
}

// One step: moves to the neighbour (erasing the old pixel) when it is free, otherwise sticks.
// The new position is not drawn.
inline Avance avanza(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1) {
  vecino(x, y, x1, y1);
  if (getpixel(x1, y1) != 0) return PEGADO;
  putpixel(x, y, 0);
  x = x1;
  y = y1;
  return MOVIDO;
}

// Degree divisors the programs use in place of 180/pi.
constexpr double GRADOS = 57.29578;
constexpr double GRADOS_CORTO = 57.295;

struct Punto {
  std::int16_t x, y;
};

// The point at whole degree an (0 to 359) of the circle of radius r round (basex, basey):
// basex - r cos(an / k) and basey - r sin(an / k), each truncated toward zero. Computed in
// long double; where long double is only as wide as double (not x86), a few points whose
// exact coordinate lies a hair below a whole number land one pixel higher.
Punto punto_del_circulo(int an, int basex, int basey, int r, double k);

// A walker on the circle of radius r round (basex, basey): one draw for the angle. Inline,
// and handed the point by value, so the walker's position never has its address taken.
inline void lanzacirc(std::int16_t& x, std::int16_t& y, std::int16_t& an, int basex, int basey,
                      int r, double k) {
  an = static_cast<std::int16_t>(azar(360));
  const Punto p = punto_del_circulo(an, basex, basey, r, k);
  x = p.x;
  y = p.y;
}

// Outside the square of half-side r round (basex, basey); the border is inside.
inline bool fueracaja(int x, int y, int basex, int basey, int r) {
  return basex - r > x || basex + r < x || basey - r > y || basey + r < y;
}

}  // namespace mv
