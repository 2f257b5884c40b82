#include "caminante.h"

#include <cmath>

namespace mv {

namespace {

// The cosines and sines of one of the programs' divisors. The angle is a whole degree, so the
// extended-precision values are made once, without the x87 functions on every point.
struct Tabla {
  long double c[360], s[360];

  explicit Tabla(double k) {
    for (int an = 0; an < 360; ++an) {
      const long double angulo = static_cast<double>(an) / k;  // rounded to double first
      c[an] = std::cos(angulo);
      s[an] = std::sin(angulo);
    }
  }
};

Punto calcular(int basex, int basey, int r, long double c, long double s) {
  const long double radio = r;
  return {static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basex) - radio * c)),
          static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basey) - radio * s))};
}

}  // namespace

Punto calcular_punto(int an, int basex, int basey, int r, double k) {
  if (k == GRADOS) {
    static const Tabla t(GRADOS);
    return calcular(basex, basey, r, t.c[an], t.s[an]);
  }
  if (k == GRADOS_CORTO) {
    static const Tabla t(GRADOS_CORTO);
    return calcular(basex, basey, r, t.c[an], t.s[an]);
  }
  const long double angulo = static_cast<double>(an) / k;
  return calcular(basex, basey, r, std::cos(angulo), std::sin(angulo));
}

const Punto& guardar_punto(Puntos& t, int an, std::int16_t basex, std::int16_t basey,
                           std::int16_t r, double k) {
  t.punto[an] = {clave_del_circulo(basex, basey, r), calcular_punto(an, basex, basey, r, k)};
  return t.punto[an].p;
}

}  // namespace mv
