#include "caminante.h"

#include <cmath>

namespace mv {

namespace {

// The angle is a whole degree and the programs use two divisors, so the extended-precision
// cosines and sines come from a table made once: the same values, without the cost of the
// x87 functions on every launch.
struct Trig {
  long double c[360];
  long double s[360];
};

Trig hacer_tabla(double k) {
  Trig t;
  for (int an = 0; an < 360; ++an) {
    const long double angulo = static_cast<double>(an) / k;  // rounded to double first
    t.c[an] = std::cos(angulo);
    t.s[an] = std::sin(angulo);
  }
  return t;
}

const Trig* tabla(double k) {
  if (k == GRADOS) {
    static const Trig t = hacer_tabla(GRADOS);
    return &t;
  }
  if (k == GRADOS_CORTO) {
    static const Trig t = hacer_tabla(GRADOS_CORTO);
    return &t;
  }
  return nullptr;
}

}  // namespace

void lanzacirc(std::int16_t& x, std::int16_t& y, std::int16_t& an, int basex, int basey, int r,
               double k) {
  an = static_cast<std::int16_t>(azar(360));
  long double c, s;
  if (const Trig* t = tabla(k)) {
    c = t->c[an];
    s = t->s[an];
  } else {
    const long double angulo = static_cast<double>(an) / k;
    c = std::cos(angulo);
    s = std::sin(angulo);
  }
  const long double radio = r;
  x = static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basex) - radio * c));
  y = static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basey) - radio * s));
}

}  // namespace mv
