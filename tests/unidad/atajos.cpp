// The kit's passes taken at once against the programs' own loops: the same runs, pass for pass.
// Each case runs a program twice on the headless backend, once with every pass in its loop and
// once letting the kit take them, and requires the same screen, generator state, polls, text
// and sounds, at the end and wherever the countdown stopped on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "caminante.h"
#include "grafico.h"
#include "marco.h"
#include "programas.h"
#include "simulado.h"
#include "vuelo.h"
#include "vuelo1.h"

namespace {

// What a run leaves, to be compared whole.
struct Huella {
  std::vector<std::uint8_t> pantalla;
  std::uint32_t estado = 0;
  long pasos = 0, ms = 0;
  int getch = 0;
  std::string texto;
  std::vector<std::pair<long, int>> sonidos;
  // At every stop of the countdown: the poll, the generator and the screen's checksum.
  std::vector<std::uint64_t> paradas;
};

std::uint64_t suma_pantalla() {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t p : mv::pixeles) h = (h ^ p) * 1099511628211ull;
  return h;
}

// `citas`: the polls at which the run stops the countdown, in order (none: one countdown for
// the whole run, the end's).
Huella correr(const mv::Programa& p, long reloj, long pasos, bool atajos,
              const std::vector<long>& citas, std::vector<long>* cortes = nullptr) {
  mv::atajos = atajos;
  mv::vuelo::cortes = cortes;
  Huella h;
  mv::simulado::Guion g;
  g.segundos = reloj;
  g.teclas = {0, pasos};
  g.responder_esperas = true;
  std::size_t siguiente = 0;
  if (!citas.empty()) {
    g.cita = citas[0];
    g.en_cita = [&](long n) {
      h.paradas.push_back(static_cast<std::uint64_t>(n));
      h.paradas.push_back(mv::estado_rand);
      h.paradas.push_back(suma_pantalla());
      return ++siguiente < citas.size() ? citas[siguiente] : 0;
    };
  }
  const mv::simulado::Resultado r = mv::simulado::correr(p.principal, g);
  mv::atajos = true;
  mv::vuelo::cortes = nullptr;
  h.pantalla.assign(std::begin(mv::pixeles), std::end(mv::pixeles));
  h.estado = mv::estado_rand;
  h.pasos = r.pasos;
  h.ms = r.ms;
  h.getch = r.getch;
  h.texto = r.texto;
  for (const auto& s : r.sonidos) h.sonidos.emplace_back(s.ms, s.hz);
  return h;
}

void igual(const Huella& a, const Huella& b, const std::string& caso) {
  EXPECT_EQ(a.pasos, b.pasos) << caso;
  EXPECT_EQ(a.estado, b.estado) << caso;
  EXPECT_EQ(a.ms, b.ms) << caso;
  EXPECT_EQ(a.getch, b.getch) << caso;
  EXPECT_EQ(a.texto, b.texto) << caso;
  EXPECT_EQ(a.sonidos, b.sonidos) << caso;
  EXPECT_EQ(a.paradas, b.paradas) << caso;
  if (a.pantalla != b.pantalla) {
    std::size_t i = 0;
    while (a.pantalla[i] == b.pantalla[i]) ++i;
    ADD_FAILURE() << caso << ": la pantalla difiere primero en (" << i % mv::ANCHO << ", "
                  << i / mv::ANCHO << "): " << int{a.pantalla[i]} << " y " << int{b.pantalla[i]};
  }
}

const char* nombre_via(mv::vuelo::Via v) {
  switch (v) {
    case mv::vuelo::LLANA:
      return "llana";
    case mv::vuelo::AVX2:
      return "avx2";
    case mv::vuelo::AVX512:
      return "avx512";
  }
  return "?";
}

// The programs whose passes the kit takes, and how long a run must be for it to matter: a
// run of a few million passes reaches the long free runs far from the cluster.
struct Caso {
  const char* programa;
  long pasos_max;
};
constexpr Caso casos[] = {{"morvela3", 4000000}};

class Atajos : public testing::TestWithParam<mv::vuelo::Via> {
 protected:
  void SetUp() override {
    if (!mv::vuelo::disponible(GetParam()))
      GTEST_SKIP() << "esta CPU no tiene " << nombre_via(GetParam());
    mv::vuelo::elegir(GetParam());
  }
  void TearDown() override { mv::vuelo::elegir(mv::vuelo::mejor()); }
};

// Random clocks and lengths, one countdown for the whole run.
TEST_P(Atajos, CorridasAlAzar) {
  std::mt19937 azar(20260101u + GetParam());
  for (const Caso& c : casos) {
    const mv::Programa& p = *mv::buscar_programa(c.programa);
    // Half of them early in a run, where most walkers stick where they are launched or walk
    // along the cluster, and half as long as the case goes.
    for (int i = 0; i < 12; ++i) {
      const long reloj = std::uniform_int_distribution<long>(0, 65535)(azar);
      const long pasos =
          std::uniform_int_distribution<long>(1, i % 2 ? c.pasos_max / 4 : c.pasos_max)(azar);
      const std::string caso = std::string(c.programa) + " reloj " + std::to_string(reloj) + ", " +
                               std::to_string(pasos) + " pasos";
      igual(correr(p, reloj, pasos, false, {}), correr(p, reloj, pasos, true, {}), caso);
    }
  }
}

// The countdown stopped at random polls, some too close together for the kit to take them and
// some far apart: each stop must find the same state.
TEST_P(Atajos, CuentaCortadaAlAzar) {
  std::mt19937 azar(777u + GetParam());
  for (const Caso& c : casos) {
    const mv::Programa& p = *mv::buscar_programa(c.programa);
    for (int i = 0; i < 3; ++i) {
      const long reloj = std::uniform_int_distribution<long>(0, 65535)(azar);
      std::vector<long> citas;
      long n = 0;
      while (n < c.pasos_max / 2) {
        n += std::uniform_int_distribution<long>(0, 2)(azar) == 0
                 ? std::uniform_int_distribution<long>(1, 100)(azar)
                 : std::uniform_int_distribution<long>(1, 300000)(azar);
        citas.push_back(n);
      }
      const long pasos = n + 1000;
      const std::string caso = std::string(c.programa) + " reloj " + std::to_string(reloj) + ", " +
                               std::to_string(citas.size()) + " paradas";
      const Huella a = correr(p, reloj, pasos, false, citas);
      const Huella b = correr(p, reloj, pasos, true, citas);
      EXPECT_EQ(a.paradas.size(), 3 * citas.size()) << caso;
      igual(a, b, caso);
    }
  }
}

// Runs that end right before, at and right after each pass where a free run stopped short of
// a rare draw, and runs whose countdown stops there.
TEST_P(Atajos, CortesEnLosRaros) {
  for (const Caso& c : casos) {
    const mv::Programa& p = *mv::buscar_programa(c.programa);
    for (long reloj : {1234L, 89L}) {
      std::vector<long> cortes;
      correr(p, reloj, c.pasos_max, true, {}, &cortes);
      ASSERT_FALSE(cortes.empty()) << c.programa << " reloj " << reloj;
      std::vector<long> elegidos;
      for (std::size_t i = 0; i < cortes.size(); i += std::max<std::size_t>(1, cortes.size() / 4))
        elegidos.push_back(cortes[i]);
      for (long corte : elegidos) {
        // The corte-th pass (from 0) is the rare one: passes corte, corte + 1 and corte + 2
        // end before, at and after it.
        for (long pasos = corte; pasos <= corte + 2; ++pasos) {
          const std::string caso = std::string(c.programa) + " reloj " + std::to_string(reloj) +
                                   ", " + std::to_string(pasos) + " pasos";
          igual(correr(p, reloj, pasos, false, {}), correr(p, reloj, pasos, true, {}), caso);
        }
        const std::vector<long> citas = {corte - 1, corte, corte + 1, corte + 40000};
        const std::string caso = std::string(c.programa) + " reloj " + std::to_string(reloj) +
                                 ", paradas junto a " + std::to_string(corte);
        igual(correr(p, reloj, corte + 50000, false, citas),
              correr(p, reloj, corte + 50000, true, citas), caso);
      }
    }
  }
}

// Free passes as the program makes them, with the kit's own draws: the walker's neighbour, then
// the further draw; the run stops before a pass whose further draw is rare.
mv::vuelo::Tramo pasos_en_vuelo(std::uint32_t s, long k, int n, int valor) {
  mv::estado_rand = s;
  mv::vuelo::Tramo t{s, 0, 0, 0};
  for (; t.pasos < k; ++t.pasos) {
    std::int16_t x1, y1;
    mv::vecino(0, 0, x1, y1);
    if (mv::azar(n) == valor) break;
    t.s = mv::estado_rand;
    t.dx += x1;
    t.dy += y1;
  }
  return t;
}

// The free runs alone, made this way, against those passes, from random states and lengths:
// the rare draws that end a run made common (one pass in three, one in fifty) so that runs end
// at every place a block of draws can end them, and lengths short and long, so that the budget
// ends them at every place too.
TEST_P(Atajos, VuelosComoLosPasos) {
  std::mt19937 azar(4242u + GetParam());
  struct Raro {
    int n, valor;
  };
  for (const Raro r : {Raro{35000, 17}, Raro{50, 3}, Raro{3, 1}, Raro{3, 0}}) {
    for (int i = 0; i < 4000; ++i) {
      const std::uint32_t s = static_cast<std::uint32_t>(azar());
      const long k = i % 2 ? std::uniform_int_distribution<long>(1, 80)(azar)
                           : std::uniform_int_distribution<long>(1, 5000)(azar);
      const mv::vuelo::Tramo a = pasos_en_vuelo(s, k, r.n, r.valor);
      const mv::vuelo::Tramo b = mv::vuelo::tramo(GetParam(), s, k, r.n, r.valor);
      const std::string caso = "estado " + std::to_string(s) + ", " + std::to_string(k) +
                               " pasos, raro azar(" + std::to_string(r.n) +
                               ") == " + std::to_string(r.valor);
      ASSERT_EQ(a.pasos, b.pasos) << caso;
      ASSERT_EQ(a.s, b.s) << caso;
      ASSERT_EQ(a.dx, b.dx) << caso;
      ASSERT_EQ(a.dy, b.dy) << caso;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Vias, Atajos,
                         testing::Values(mv::vuelo::LLANA, mv::vuelo::AVX2, mv::vuelo::AVX512),
                         [](const testing::TestParamInfo<mv::vuelo::Via>& i) {
                           return std::string(nombre_via(i.param));
                         });

// The scatter programs' passes taken at once against their own loops. Their rare jump is made
// inside the kit's loop, so the runs end right before, at and after jumps; the countdown is
// also stopped at random polls, some closer together than the kit takes passes at once.
TEST(AtajosSueltos, IgualQueElBucle) {
  std::mt19937 azar(5000u);
  for (const char* programa : {"morvela1", "morvela2"}) {
    const mv::Programa& p = *mv::buscar_programa(programa);
    const auto nombre = [&](long reloj, const std::string& resto) {
      return std::string(programa) + " reloj " + std::to_string(reloj) + ", " + resto;
    };
    for (int i = 0; i < 6; ++i) {
      const long reloj = std::uniform_int_distribution<long>(0, 65535)(azar);
      const long pasos = std::uniform_int_distribution<long>(1, 6000000)(azar);
      igual(correr(p, reloj, pasos, false, {}), correr(p, reloj, pasos, true, {}),
            nombre(reloj, std::to_string(pasos) + " pasos"));
    }
    for (long reloj : {1234L, 7L}) {
      std::vector<long> saltos;
      correr(p, reloj, 6000000, true, {}, &saltos);
      ASSERT_GE(saltos.size(), 20u) << nombre(reloj, "saltos");
      for (std::size_t i = 0; i < saltos.size(); i += saltos.size() / 5)
        for (long pasos = saltos[i]; pasos <= saltos[i] + 2; ++pasos)
          igual(correr(p, reloj, pasos, false, {}), correr(p, reloj, pasos, true, {}),
                nombre(reloj, std::to_string(pasos) + " pasos, junto a un salto"));
      // Stops round the kit's threshold, and far apart.
      std::vector<long> citas;
      long n = 0;
      for (int j = 0; n < 2000000; ++j) {
        const long umbral = mv::vuelo1::UMBRAL;
        n += j % 3 == 2 ? std::uniform_int_distribution<long>(1, 400000)(azar)
                        : std::uniform_int_distribution<long>(umbral - 2, umbral + 1)(azar);
        citas.push_back(n);
      }
      const std::string caso = nombre(reloj, std::to_string(citas.size()) + " paradas");
      const Huella a = correr(p, reloj, n + 1000, false, citas);
      const Huella b = correr(p, reloj, n + 1000, true, citas);
      EXPECT_EQ(a.paradas.size(), 3 * citas.size()) << caso;
      igual(a, b, caso);
    }
  }
}

}  // namespace
