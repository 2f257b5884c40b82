// Box-counting dimension and trunk reach on shapes of known dimension, drawn here.
#include "medidas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Lienzo {
  int ancho, alto;
  std::vector<std::uint8_t> p;
  Lienzo(int w, int h) : ancho(w), alto(h), p(static_cast<std::size_t>(w) * h, 0) {}
  void poner(int x, int y, std::uint8_t c = 15) { p[static_cast<std::size_t>(y) * ancho + x] = c; }
  double dimension() const { return mv::foto::dimension_cajas(p.data(), ancho, alto); }
};

// In the carpet a cell is empty when, at some scale, both its base-3 digits are 1.
bool en_alfombra(int x, int y) {
  for (; x > 0 || y > 0; x /= 3, y /= 3)
    if (x % 3 == 1 && y % 3 == 1) return false;
  return true;
}

TEST(Dimension, CuadradoLleno) {
  // Off the grid the boxes along the edges bias the estimate down a little.
  Lienzo l(640, 480);
  for (int y = 20; y < 460; ++y)
    for (int x = 100; x < 540; ++x) l.poner(x, y);
  EXPECT_NEAR(l.dimension(), 2.0, 0.1);
}

TEST(Dimension, CuadradoAlineadoEsExacto) {
  Lienzo l(256, 256);
  for (auto& v : l.p) v = 7;
  EXPECT_NEAR(l.dimension(), 2.0, 1e-9);
}

TEST(Dimension, Rectas) {
  struct Caso {
    const char* nombre;
    int dx, dy;
  };
  for (const Caso c : {Caso{"horizontal", 1, 0}, Caso{"vertical", 0, 1}, Caso{"diagonal", 1, 1},
                       Caso{"pendiente 1/3", 3, 1}}) {
    Lienzo l(640, 480);
    for (int t = 0; t < 480; ++t) {
      const int x = t * c.dx / std::max(c.dx, c.dy), y = t * c.dy / std::max(c.dx, c.dy);
      l.poner(x, y);
    }
    EXPECT_NEAR(l.dimension(), 1.0, 0.05) << c.nombre;
  }
}

TEST(Dimension, AlfombraDeSierpinski) {
  Lienzo l(729, 729);
  for (int y = 0; y < 729; ++y)
    for (int x = 0; x < 729; ++x)
      if (en_alfombra(x, y)) l.poner(x, y);
  EXPECT_NEAR(l.dimension(), std::log(8.0) / std::log(3.0), 0.05);
}

TEST(Dimension, PuntoSueltoYNada) {
  Lienzo l(640, 480);
  EXPECT_TRUE(std::isnan(l.dimension()));
  l.poner(639, 479);
  EXPECT_NEAR(l.dimension(), 0.0, 1e-12);
}

TEST(Alcance, SoloLoUnidoAlCentro) {
  Lienzo l(640, 480);
  const int cx = 319, cy = 239;
  // A diagonal arm (8-connected only) reaching 30 to the right and 40 down: distance 50.
  for (int t = 0; t <= 40; ++t) l.poner(cx + t * 30 / 40, cy + t);
  // Text in a corner and a stray point farther out do not belong to the trunk.
  for (int x = 0; x < 40; ++x) l.poner(x, 0);
  l.poner(cx - 100, cy);
  EXPECT_EQ(mv::foto::alcance(l.p.data(), 640, 480, cx, cy), 50);
  l.poner(cx - 1, cy);  // still not touching the stray point
  EXPECT_EQ(mv::foto::alcance(l.p.data(), 640, 480, cx, cy), 50);
}

TEST(Alcance, RedondeaHaciaAbajoYCentroApagado) {
  Lienzo l(640, 480);
  EXPECT_EQ(mv::foto::alcance(l.p.data(), 640, 480, 319, 239), -1);
  l.poner(319, 239);
  EXPECT_EQ(mv::foto::alcance(l.p.data(), 640, 480, 319, 239), 0);
  l.poner(320, 240);  // sqrt(2)
  EXPECT_EQ(mv::foto::alcance(l.p.data(), 640, 480, 319, 239), 1);
  l.poner(321, 241);  // sqrt(8)
  EXPECT_EQ(mv::foto::alcance(l.p.data(), 640, 480, 319, 239), 2);
}

}  // namespace
