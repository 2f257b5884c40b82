// The walker's pieces shared by the aggregating programs. State is 16-bit, as the programs
// keep it; conversions back to int16_t wrap around.
#pragma once

#include <cstdint>

namespace mv {

enum Avance { MOVIDO, PEGADO };

// One of the eight neighbours of (x, y), never (x, y) itself.
void vecino(int x, int y, std::int16_t& x1, std::int16_t& y1);

// One step: moves to the neighbour (erasing the old pixel) when it is free, otherwise sticks.
// The new position is not drawn.
Avance avanza(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1);

// Degree divisors the programs use in place of 180/pi.
constexpr double GRADOS = 57.29578;
constexpr double GRADOS_CORTO = 57.295;

// A walker on the circle of radius r round (basex, basey): one draw for the angle.
// Computed in long double; where long double is only as wide as double (not x86), a few
// points whose exact coordinate lies a hair below a whole number land one pixel higher.
void lanzacirc(std::int16_t& x, std::int16_t& y, std::int16_t& an, int basex, int basey, int r,
               double k);

// Outside the square of half-side r round (basex, basey); the border is inside.
inline bool fueracaja(int x, int y, int basex, int basey, int r) {
  return basex - r > x || basex + r < x || basey - r > y || basey + r < y;
}

}  // namespace mv
