// The walker's pieces shared by the aggregating programs. State is 16-bit, as the programs
// keep it; conversions back to int16_t wrap around.
#pragma once

#include <cstdint>

#include "grafico.h"
#include "marco.h"

namespace mv {

// What became of a step: the walker moved, or it stuck where it was.
enum Desenlace { MOVIDO, PEGADO };

// vecino and avanza are inline because the step is most of every pass: as calls into
// another file they kept the walker in memory, reloaded several times a pass.

// One of the eight neighbours of (x, y), never (x, y) itself.
inline void vecino(int x, int y, std::int16_t& x1, std::int16_t& y1) {
  int ax, ay;
  // Drawn again only when both are 1 (no move), tested as one: testing x first, as two
  // tests, made the loop's hottest branch a one-in-three guess that no predictor can learn.
  do {
    azar2(3, ax, ay);
  } while ((ax & ay) == 1);
  x1 = static_cast<std::int16_t>(x + 1 - ax);
  y1 = static_cast<std::int16_t>(y + 1 - ay);
}

// One step: moves to the neighbour (erasing the old pixel) when it is free, otherwise sticks.
// The new position is not drawn.
inline Desenlace avanza(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1) {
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
Punto calcular_punto(int an, int basex, int basey, int r, double k);

// The launch points of one divisor, each kept with the circle it was worked out for. A
// program launches thousands of walkers from one circle, so most launches find their point
// here. The key packs the centre and the radius, 16 bits each as the programs keep them. A
// table starts as zeros: the circle of radius 0 round (0, 0), whose points are all (0, 0),
// already true.
struct Puntos {
  struct Guardado {
    std::uint64_t clave;
    Punto p;
  };
  Guardado punto[360];
};
inline Puntos puntos_grados, puntos_corto;

inline std::uint64_t clave_del_circulo(std::int16_t basex, std::int16_t basey, std::int16_t r) {
  return static_cast<std::uint16_t>(basex) |
         std::uint64_t{static_cast<std::uint16_t>(basey)} << 16 |
         std::uint64_t{static_cast<std::uint16_t>(r)} << 32;
}

// Works the point out and keeps it: the first launch at each angle of a circle.
[[gnu::noinline, gnu::cold]] const Punto& guardar_punto(Puntos& t, int an, std::int16_t basex,
                                                        std::int16_t basey, std::int16_t r,
                                                        double k);

// calcular_punto, looked up where it was worked out before. Inline, so that the look-up is a
// load and a compare with no call, and every program's divisor, a constant, picks its table
// at compile time; another divisor is worked out each time. The point stays where it is
// kept, valid until the next call, so each coordinate is read straight into its register.
inline const Punto& punto_del_circulo(int an, std::int16_t basex, std::int16_t basey,
                                      std::int16_t r, double k) {
  Puntos* t = k == GRADOS ? &puntos_grados : k == GRADOS_CORTO ? &puntos_corto : nullptr;
  if (!t) {
    static Punto otro;
    return otro = calcular_punto(an, basex, basey, r, k);
  }
  const Puntos::Guardado& g = t->punto[an];
  if (g.clave == clave_del_circulo(basex, basey, r)) [[likely]]
    return g.p;
  return guardar_punto(*t, an, basex, basey, r, k);
}

// A walker on the circle of radius r round (basex, basey): one draw for the angle. Inline,
// so the walker's position never has its address taken.
inline void lanzacirc(std::int16_t& x, std::int16_t& y, std::int16_t& an, std::int16_t basex,
                      std::int16_t basey, std::int16_t r, double k) {
  an = static_cast<std::int16_t>(azar(360));
  const Punto& p = punto_del_circulo(an, basex, basey, r, k);
  x = p.x;
  y = p.y;
}

// Outside the square of half-side r round (basex, basey); the border is inside, and with a
// negative r, which leaves no square, everything is outside. Each axis is one unsigned compare,
// as a distance below zero wraps round above 2r: it runs on every pass.
inline bool fueracaja(std::int16_t x, std::int16_t y, std::int16_t basex, std::int16_t basey,
                      std::int16_t r) {
  const unsigned lado = static_cast<unsigned>(2 * r);
  return r < 0 || static_cast<unsigned>(x - basex + r) > lado ||
         static_cast<unsigned>(y - basey + r) > lado;
}

}  // namespace mv
