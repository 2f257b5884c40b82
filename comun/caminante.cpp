#include "caminante.h"

#include <cmath>

#include "grafico.h"
#include "marco.h"

namespace mv {

void vecino(int x, int y, std::int16_t& x1, std::int16_t& y1) {
  do {
    x1 = static_cast<std::int16_t>(x + 1 - azar(3));
    y1 = static_cast<std::int16_t>(y + 1 - azar(3));
  } while (x1 == static_cast<std::int16_t>(x) && y1 == static_cast<std::int16_t>(y));
}

Avance avanza(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1) {
  vecino(x, y, x1, y1);
  if (getpixel(x1, y1) != 0) return PEGADO;
  putpixel(x, y, 0);
  x = x1;
  y = y1;
  return MOVIDO;
}

void lanzacirc(std::int16_t& x, std::int16_t& y, std::int16_t& an, int basex, int basey, int r,
               double k) {
  an = static_cast<std::int16_t>(azar(360));
  const long double angulo = static_cast<double>(an) / k;  // rounded to double first
  const long double c = std::cos(angulo);
  const long double s = std::sin(angulo);
  const long double radio = r;
  x = static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basex) - radio * c));
  y = static_cast<std::int16_t>(static_cast<int>(static_cast<long double>(basey) - radio * s));
}

}  // namespace mv
