// The walker's pieces: the neighbour draw, the step, the launch circle and the box.
#include "caminante.h"

#include <set>

#include "apoyo.h"

using namespace prueba;

TEST(Vecino, UnoDeLosOchoVecinosNuncaElPropio) {
  const int posiciones[][2] = {{100, 100}, {0, 0}, {639, 479}, {-5, 3}, {32767, -32768}};
  for (const auto& p : posiciones) {
    std::set<std::array<int, 2>> vistos;
    for (int v = 0; v < 32768; v += 7) {
      antes_de_valor(v);
      std::int16_t x1, y1;
      mv::vecino(p[0], p[1], x1, y1);
      // Differences taken in 16 bits: the walker's coordinates wrap around.
      const int dx = static_cast<std::int16_t>(x1 - p[0]);
      const int dy = static_cast<std::int16_t>(y1 - p[1]);
      ASSERT_TRUE(dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) << dx << "," << dy;
      ASSERT_FALSE(dx == 0 && dy == 0) << p[0] << "," << p[1] << " valor " << v;
      vistos.insert({dx, dy});
      // The column is drawn first: the first value alone fixes it when it says -1 or +1.
      if (v < 10923) {
        ASSERT_EQ(dx, 1) << v;
      }
      if (v >= 21846) {
        ASSERT_EQ(dx, -1) << v;
      }
    }
    EXPECT_EQ(vistos.size(), 8u) << p[0] << "," << p[1];
  }
  bool menos_uno = false;
  for (int v = 21846; v < 32768 && !menos_uno; ++v) {
    antes_de_valor(v);
    std::int16_t x1, y1;
    mv::vecino(0, 0, x1, y1);
    menos_uno = x1 == -1 && y1 == -1;
  }
  EXPECT_TRUE(menos_uno);
}

// The pair is drawn again, column first, only when both draws say "stay": then the next two
// draws decide, and the generator is left right after the pair that was used.
TEST(Vecino, VuelveATirarSoloSiAmbasDiferenciasSonCero) {
  auto azar3 = [](int valor) {  // azar(3) of a generator value
    antes_de_valor(valor);
    return mv::azar(3);
  };
  int repetidos = 0;
  for (int v = 0; v < 32768; v += 3) {
    antes_de_valor(v);
    int r[24];
    for (int& d : r) d = mv::rand();
    int i = 0;
    while (azar3(r[i]) == 1 && azar3(r[i + 1]) == 1) {
      i += 2;
      ASSERT_LT(i + 2, 24) << v;
    }
    const int dx = 1 - azar3(r[i]), dy = 1 - azar3(r[i + 1]);
    repetidos += i > 0;

    antes_de_valor(v);
    std::int16_t x1, y1;
    mv::vecino(100, 200, x1, y1);
    ASSERT_EQ(x1, 100 + dx) << v;
    ASSERT_EQ(y1, 200 + dy) << v;
    ASSERT_EQ(mv::rand(), r[i + 2]) << v << ": tiradas de más o de menos";
  }
  EXPECT_GT(repetidos, 500);  // about one pass in nine draws again
}

// Lights the walker and, around it, either only its next candidate or every neighbour but it.
TEST(Avanza, MoverOPegarseSegunElCandidato) {
  for (bool candidato_ocupado : {true, false}) {
    for (int v = 0; v < 32768; v += 997) {
      mv::setgraphmode(mv::getgraphmode());
      const std::int16_t x0 = 200, y0 = 150;
      antes_de_valor(v);
      std::int16_t cx, cy;
      mv::vecino(x0, y0, cx, cy);
      mv::putpixel(x0, y0, 15);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const bool es_candidato = x0 + dx == cx && y0 + dy == cy;
          if ((dx || dy) && es_candidato == candidato_ocupado) mv::putpixel(x0 + dx, y0 + dy, 7);
        }
      const Foto antes = foto();
      antes_de_valor(v);
      std::int16_t x = x0, y = y0, x1, y1;
      const mv::Desenlace a = mv::avanza(x, y, x1, y1);
      EXPECT_EQ(x1, cx);
      EXPECT_EQ(y1, cy);
      if (candidato_ocupado) {
        EXPECT_EQ(a, mv::PEGADO) << v;
        EXPECT_EQ(x, x0);
        EXPECT_EQ(y, y0);
        EXPECT_EQ(foto(), antes) << v;
      } else {
        EXPECT_EQ(a, mv::MOVIDO) << v;
        EXPECT_EQ(x, cx);
        EXPECT_EQ(y, cy);
        EXPECT_EQ(mv::getpixel(x0, y0), 0);        // erased
        EXPECT_EQ(mv::getpixel(cx, cy), 0);        // not drawn
        EXPECT_EQ(encendidos(foto()).size(), 7u);  // the other neighbours untouched
      }
    }
  }
}

TEST(Avanza, SoloSuPropioPixelEncendidoSiempreSeMueve) {
  mv::setgraphmode(mv::getgraphmode());
  std::int16_t x = 0, y = 0, x1, y1;
  mv::putpixel(0, 0, 15);
  // Its own pixel is never its candidate, and outside the screen reads 0.
  mv::srand(4321);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(mv::avanza(x, y, x1, y1), mv::MOVIDO) << i;
  EXPECT_TRUE(encendidos(foto()).empty());
}

namespace {

struct Lanzamiento {
  double k;
  int basex, basey, r, an, x, y;
};

// Launches through the real generator, from a state whose azar(360) is the angle wanted, and
// checks the point and that only one draw was made.
void lanzar(const Lanzamiento& c) {
  int valor = -1;
  for (int v = 0; v < 32768 && valor < 0; ++v) {
    antes_de_valor(v);
    if (mv::azar(360) == c.an) valor = v;
  }
  ASSERT_GE(valor, 0);
  antes_de_valor(valor);
  mv::rand();
  const int despues = mv::rand();
  antes_de_valor(valor);
  std::int16_t x, y, an;
  mv::lanzacirc(x, y, an, c.basex, c.basey, c.r, c.k);
  const auto donde = ::testing::Message() << "K " << c.k << " centro (" << c.basex << "," << c.basey
                                          << ") R " << c.r << " an " << c.an;
  EXPECT_EQ(an, c.an) << donde;
  EXPECT_EQ(x, c.x) << donde;
  EXPECT_EQ(y, c.y) << donde;
  EXPECT_EQ(mv::rand(), despues) << "una sola tirada; " << donde;
}

// With R = 30 round (319, 239). At 180 and 270 with the longer divisor the exact values lie a
// hair below 349 and 269, which only extended precision keeps.
const Lanzamiento en_el_centro[] = {
    {mv::GRADOS, 319, 239, 30, 0, 289, 239},
    {mv::GRADOS, 319, 239, 30, 45, 297, 217},
    {mv::GRADOS, 319, 239, 30, 90, 318, 209},
    {mv::GRADOS, 319, 239, 30, 180, 348, 238},
    {mv::GRADOS, 319, 239, 30, 270, 319, 268},
    {mv::GRADOS_CORTO, 319, 239, 30, 90, 319, 209},
    {mv::GRADOS_CORTO, 319, 239, 30, 180, 348, 239},
    {mv::GRADOS_CORTO, 319, 239, 30, 270, 318, 268},
};

// Radii past the screen and up to the largest 16-bit one, other centres, a radius of 0 (round
// (0, 0) too, the circle a table starts with) and a divisor the programs never use; worked out on
// x86 by launching each walker afresh.
const Lanzamiento otros[] = {
    {mv::GRADOS, 319, 239, 700, 0, -381, 239},
    {mv::GRADOS, 319, 239, 700, 90, 318, -460},
    {mv::GRADOS, 319, 239, 700, 213, 906, 620},
    {mv::GRADOS_CORTO, 319, 239, 700, 180, 1018, 239},
    {mv::GRADOS_CORTO, 319, 239, 700, 300, -31, 845},
    {mv::GRADOS, 319, 239, 32767, 45, -22850, -22930},
    {mv::GRADOS_CORTO, 319, 239, 32767, 135, 23489, -22930},
    {mv::GRADOS, 319, 239, 31, 180, 349, 238},
    {mv::GRADOS_CORTO, 319, 239, 31, 180, 349, 239},
    {mv::GRADOS, 0, 0, 30, 180, 29, 0},
    {mv::GRADOS, 0, 239, 30, 180, 29, 238},
    {mv::GRADOS, 319, 0, 30, 180, 348, 0},
    {mv::GRADOS_CORTO, 639, 479, 30, 270, 638, 508},
    {mv::GRADOS, 319, 239, 0, 123, 319, 239},
    {mv::GRADOS, 0, 0, 0, 359, 0, 0},
    {mv::GRADOS_CORTO, 0, 0, 0, 1, 0, 0},
    {57.2957795, 319, 239, 30, 180, 349, 239},
    {57.2957795, 319, 239, 700, 77, 161, -443},
};

}  // namespace

TEST(Lanzacirc, PuntosDeLanzamiento) {
  EXPECT_EQ(mv::GRADOS, 57.29578);
  EXPECT_EQ(mv::GRADOS_CORTO, 57.295);
  for (const Lanzamiento& c : en_el_centro) lanzar(c);
  for (const Lanzamiento& c : otros) lanzar(c);
}

// Points are kept per circle: whatever came before, in any order, each launch lands where a
// fresh one would, as the centre, the radius and the divisor change under it.
TEST(Lanzacirc, ElCirculoAnteriorNoCuenta) {
  std::vector<Lanzamiento> todos(std::begin(en_el_centro), std::end(en_el_centro));
  todos.insert(todos.end(), std::begin(otros), std::end(otros));
  std::vector<Lanzamiento> orden(todos.rbegin(), todos.rend());
  for (const Lanzamiento& c : todos) {
    orden.push_back(c);
    orden.push_back(en_el_centro[3]);  // back to R = 30 round the centre after every other
  }
  for (const Lanzamiento& c : orden) lanzar(c);
}

TEST(Fueracaja, ElBordeEstaDentro) {
  struct Caso {
    int x, y, r;
    bool fuera;
  };
  // Round (319, 239); a radius of 0 keeps only the centre, a negative one keeps nothing.
  const Caso casos[] = {
      {289, 239, 30, false},
      {349, 239, 30, false},
      {288, 239, 30, true},
      {350, 239, 30, true},
      {319, 209, 30, false},
      {319, 269, 30, false},
      {319, 208, 30, true},
      {319, 270, 30, true},
      {289, 209, 30, false},
      {349, 269, 30, false},
      {288, 209, 30, true},
      {349, 270, 30, true},
      {319, 239, 30, false},
      {-1, 0, 30, true},
      {32767, 239, 30, true},
      {-32768, 239, 30, true},
      {319, 239, 0, false},
      {320, 239, 0, true},
      {319, 238, 0, true},
      {319, 239, -1, true},
      {300, 220, -1, true},
      {319, 239, -32768, true},
      {-32448, -32528, 32767, false},
      {-32449, 239, 32767, true},
      {32767, 32767, 32767, false},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(mv::fueracaja(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 319,
                            239, static_cast<std::int16_t>(c.r)),
              c.fuera)
        << c.x << "," << c.y << " R " << c.r;
}
