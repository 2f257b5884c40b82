// The 15-bit generator and the draws built on it.
#include <algorithm>
#include <set>

#include "apoyo.h"
#include "programas.h"

namespace prueba {
extern int sin_semilla[2];
}

using namespace prueba;

TEST(Generador, SinSemillaEmpiezaEnUno) {
  EXPECT_EQ(sin_semilla[0], 346);
  EXPECT_EQ(sin_semilla[1], 130);
  mv::srand(1);
  EXPECT_EQ(mv::rand(), 346);
  EXPECT_EQ(mv::rand(), 130);
}

TEST(Generador, TodosLosValoresSeAlcanzan) {
  for (int v = 0; v < 32768; ++v) {
    antes_de_valor(v);
    ASSERT_EQ(mv::rand(), v);
  }
}

// A run of morvela2, its screen after some thousands of passes: the picture is the sequence.
// Its walkers stay in the field and its seed stays lit, so the screen is never blank.
static Foto tras_morvela2(long segundos) {
  mv::simulado::Guion g;
  g.segundos = segundos;
  g.teclas = {0, 20000};
  mv::simulado::correr(mv::morvela2, g);
  return foto();
}

TEST(Generador, MismoSegundoMismaSecuencia) {
  struct Caso {
    long a, b;
    bool iguales;
  };
  const Caso casos[] = {
      {1234, 1234, true},
      {1234, 1234 + 65536, true},
      {1234, 1234 + 5 * 65536L, true},
      {944265600, 944265600 + 65536, true},
      {1234, 1235, false},
      {1234, 1234 + 32768, false},
  };
  for (const Caso& c : casos) {
    const Foto a = tras_morvela2(c.a);
    const Foto b = tras_morvela2(c.b);
    EXPECT_FALSE(encendidos(a).empty());
    EXPECT_EQ(a == b, c.iguales) << c.a << " frente a " << c.b;
  }
}

// morvela0 seeds from time() before its card and draws its first point at once, so the lone
// lit pixel after the card tells which seed it took.
TEST(Generador, SemillaDeLosDieciseisBitsBajosDeTime) {
  for (long s : {7L, 65535L, 65536L + 7, 3 * 65536L + 7, 944265600L}) {
    mv::simulado::Guion g;
    g.segundos = s;
    g.teclas = {0, 0};
    mv::simulado::correr(mv::morvela0, g);
    mv::srand(static_cast<std::uint16_t>(s % 65536));
    const int x = mv::azar(mv::getmaxx() / 2);
    const int y = mv::azar(mv::getmaxy() / 2);
    EXPECT_EQ(mv::simulado::pixel(x, y), 15) << s;
    EXPECT_EQ(encendidos(foto()).size(), 1u) << s;
  }
}

// azar(n) for every one of the 32768 generator values, through the real azar.
static std::vector<int> azar_por_valor(int n) {
  std::vector<int> r(32768);
  for (int v = 0; v < 32768; ++v) {
    antes_de_valor(v);
    r[v] = mv::azar(n);
  }
  return r;
}

TEST(Azar, RangoYPartesCasiIguales) {
  for (int n : {1, 2, 3, 7, 59, 19, 213, 360, 2000, 5000, 16000, 32767, 32768}) {
    const std::vector<int> r = azar_por_valor(n);
    std::vector<int> cuenta(n, 0);
    for (int k : r) {
      ASSERT_GE(k, 0) << n;
      ASSERT_LT(k, n) << n;
      ++cuenta[k];
    }
    const auto [menor, mayor] = std::minmax_element(cuenta.begin(), cuenta.end());
    EXPECT_GE(*menor, 32768 / n) << n;
    EXPECT_LE(*mayor - *menor, 1) << n;
    // Non-decreasing in the generator value: the draw scales, it does not scramble.
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end())) << n;
  }
  const std::vector<int> tres = azar_por_valor(3);
  EXPECT_EQ(std::count(tres.begin(), tres.end(), 0), 10923);
  EXPECT_EQ(std::count(tres.begin(), tres.end(), 1), 10923);
  EXPECT_EQ(std::count(tres.begin(), tres.end(), 2), 10922);
}

TEST(Azar, MasDe32768DistintosValoresDistintosResultados) {
  for (int n : {32769, 33000, 33300, 34000, 35000}) {
    const std::vector<int> r = azar_por_valor(n);
    EXPECT_EQ(std::set<int>(r.begin(), r.end()).size(), 32768u) << n;
    EXPECT_EQ(*std::max_element(r.begin(), r.end()), (32767 * n) / 32768) << n;
    EXPECT_LT(*std::max_element(r.begin(), r.end()), n) << n;
  }
}

// Two draws at once are the two draws one after the other, whatever the 32-bit state: the
// second is worked out from the first's state, so a wrong constant shows at once.
TEST(Azar, DosDeUnaVezComoDosSeguidas) {
  const std::uint32_t estados[] = {0u,          1u,          0x7FFFu,     0xFFFFu,    0x10000u,
                                   0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu, 123456789u, 0xFFFF0000u};
  for (std::uint32_t e : estados)
    for (int n : {1, 3, 360, 32768, 35000, 65536}) {
      mv::estado_rand = e;
      const int a = mv::azar(n);
      const int b = mv::azar(n);
      const std::uint32_t tras_dos = mv::estado_rand;
      mv::estado_rand = e;
      int x, y;
      mv::azar2(n, x, y);
      EXPECT_EQ(x, a) << e << " " << n;
      EXPECT_EQ(y, b) << e << " " << n;
      EXPECT_EQ(mv::estado_rand, tras_dos) << e << " " << n;
    }
}

// Which generator values pass each trigger the programs use.
TEST(Azar, ValoresQuePasanCadaDisparo) {
  struct Caso {
    int n, k;
    std::vector<int> valores;  // empty: only the count is checked
    int cuantos;
  };
  const Caso casos[] = {
      {35000, 35, {33}, 1},     {34000, 17, {17}, 1}, {33000, 27, {27}, 1}, {33300, 11, {11}, 1},
      {16000, 27, {56, 57}, 2}, {2000, 35, {}, 16},   {5000, 35, {}, 6},    {360, 0, {}, 92},
  };
  for (const Caso& c : casos) {
    const std::vector<int> r = azar_por_valor(c.n);
    std::vector<int> pasan;
    for (int v = 0; v < 32768; ++v)
      if (r[v] == c.k) pasan.push_back(v);
    EXPECT_EQ(static_cast<int>(pasan.size()), c.cuantos) << "azar(" << c.n << ") == " << c.k;
    if (!c.valores.empty()) {
      EXPECT_EQ(pasan, c.valores) << "azar(" << c.n << ") == " << c.k;
    }
  }
}

TEST(Lanzarect, LimitesYOrden) {
  struct Caso {
    int k, maxx, maxy;
  };
  for (const Caso& c : {Caso{2, 318, 238}, Caso{3, 212, 158}, Caso{4, 158, 118}}) {
    int menx = 1 << 30, meny = 1 << 30, mayx = -1, mayy = -1;
    for (int v = 0; v < 32768; ++v) {
      antes_de_valor(v);
      mv::rand();
      const int segundo = mv::rand();
      antes_de_valor(v);
      std::int16_t x, y;
      mv::lanzarect(x, y, c.k);
      // x comes from the first draw, y from the second.
      ASSERT_EQ(x, v * (639 / c.k) / 32768) << c.k << " " << v;
      ASSERT_EQ(y, segundo * (479 / c.k) / 32768) << c.k << " " << v;
      menx = std::min<int>(menx, x);
      mayx = std::max<int>(mayx, x);
      meny = std::min<int>(meny, y);
      mayy = std::max<int>(mayy, y);
    }
    EXPECT_EQ(menx, 0);
    EXPECT_EQ(mayx, c.maxx);
    EXPECT_EQ(meny, 0);
    EXPECT_EQ(mayy, c.maxy);
  }
}
