#include "caminante.h"

#include <bitset>
#include <cmath>

namespace mv {

namespace {

// The launch points of one of the programs' divisors. The angle is a whole degree, so the
// extended-precision cosines and sines are made once, without the x87 functions on every
// launch. A program launches many walkers from the same centre and radius, so each point is
// also kept once worked out: the same arithmetic, which costs most where long double is
// emulated (the web edition). Points are worked out as their angles come up, because the
// adaptive programs change the radius every few hundred launches.
struct Circulo {
  long double c[360], s[360];
  int basex = 0, basey = 0, r = 0;  // the circle whose points are kept
  std::bitset<360> hecho;
  Punto p[360];

  explicit Circulo(double k) {
    for (int an = 0; an < 360; ++an) {
      const long double angulo = static_cast<double>(an) / k;  // rounded to double first
      c[an] = std::cos(angulo);
      s[an] = std::sin(angulo);
    }
  }
};

Circulo* circulo(double k) {
  if (k == GRADOS) {
    static Circulo c(GRADOS);
    return &c;
  }
  if (k == GRADOS_CORTO) {
    static Circulo c(GRADOS_CORTO);
    return &c;
  }
  return nullptr;
}

Punto calcular(int basex, int basey, int r, long double c, long double s) {
  const long double radio = r;
  return {static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basex) - radio * c)),
          static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basey) - radio * s))};
}

}  // namespace

Punto punto_del_circulo(int an, int basex, int basey, int r, double k) {
  Circulo* c = circulo(k);
  if (!c) {
    const long double angulo = static_cast<double>(an) / k;
    return calcular(basex, basey, r, std::cos(angulo), std::sin(angulo));
  }
  if (c->basex != basex || c->basey != basey || c->r != r) {
    c->basex = basex;
    c->basey = basey;
    c->r = r;
    c->hecho.reset();
  }
  if (!c->hecho[an]) {
    c->p[an] = calcular(basex, basey, r, c->c[an], c->s[an]);
    c->hecho[an] = true;
  }
  return c->p[an];
}

}  // namespace mv
