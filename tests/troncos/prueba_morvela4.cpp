// morvela4: every change of the launch radius is printed, and a rare restart beeps, waits five
// seconds and starts a new trunk from a lone seed with the radius back at 20.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ayuda.h"
#include "grafico.h"
#include "programas.h"

namespace {

using namespace troncos;

// Seed 27 restarts three times within its first million passes (at passes 155762, 185659 and
// 534723) and prints radii before, between and after: growths, and one shrink, 35 to 32.
constexpr long SEMILLA = 27;
constexpr long PASOS = 1000000;
constexpr int REINICIOS = 3;

constexpr int RADIO_INICIAL = 20;
constexpr double HOLGURA_UN_PASO = 2.83;  // a launch point, then one step

struct Reinicio {
  long paso;      // the pass that restarted
  long segundos;  // virtual seconds at the clear
  Foto pantalla;  // what the clear wiped
};

// Records each restart and looks at the two polls after it: first the seed alone, then the
// seed and a walker fresh from a circle of radius 20.
struct Observador {
  int borrados = 0;
  long ultimo = 0;
  long tras = 0;  // the pass that restarted last, 0 before the first pass
  std::vector<Reinicio> reinicios;
  std::vector<std::string> fallos;

  void paso(long k) {
    ultimo = k;
    if (k == tras + 1) solo_semilla(k);
    if (k == tras + 2) semilla_y_caminante(k);
  }
  void borrar() {
    // initgraph and the two clears of the frame come first.
    if (++borrados <= 3) return;
    reinicios.push_back({ultimo, mv::time(nullptr) - SEMILLA, foto()});
    tras = ultimo;
  }
  void solo_semilla(long k) {
    const std::vector<Punto> v = encendidos();
    if (v.size() != 1 || !es_centro(v[0].x, v[0].y))
      fallos.push_back("paso " + std::to_string(k) + ": " + std::to_string(v.size()) +
                       " puntos encendidos, no solo la semilla");
  }
  void semilla_y_caminante(long k) {
    const std::vector<Punto> v = encendidos();
    if (v.size() != 2) {
      fallos.push_back("paso " + std::to_string(k) + ": " + std::to_string(v.size()) +
                       " puntos encendidos, no la semilla y el caminante");
      return;
    }
    const Punto c = es_centro(v[0].x, v[0].y) ? v[1] : v[0];
    if (std::abs(dist(c.x, c.y) - RADIO_INICIAL) > HOLGURA_UN_PASO)
      fallos.push_back("paso " + std::to_string(k) + ": el caminante está a " +
                       std::to_string(dist(c.x, c.y)) + " del centro");
  }
};

mv::simulado::Resultado correr(Observador& o, long pasos) {
  mv::simulado::Guion g = guion(SEMILLA, {pasos});
  g.tras_paso = [&](long k) { o.paso(k); };
  g.antes_de_borrar = [&] { o.borrar(); };
  return mv::simulado::correr(mv::morvela4, g);
}

TEST(Morvela4, ElReinicioPitaEsperaYEmpiezaUnTroncoNuevo) {
  Observador o;
  const mv::simulado::Resultado r = correr(o, PASOS);
  for (const std::string& f : o.fallos) ADD_FAILURE() << f;
  ASSERT_EQ(o.reinicios.size(), static_cast<std::size_t>(REINICIOS));

  // 1350 Hz for 100 ms, then 5000 ms of silence before the clear, each time.
  std::vector<std::pair<long, int>> sonidos, esperados;
  for (const mv::simulado::Sonido& s : r.sonidos) sonidos.push_back({s.ms, s.hz});
  for (int i = 0; i < REINICIOS; ++i) {
    esperados.push_back({i * 5100L, 1350});
    esperados.push_back({i * 5100L + 100, 0});
    EXPECT_EQ(o.reinicios[i].segundos, (i + 1) * 5100L / 1000) << "reinicio " << i;
  }
  EXPECT_EQ(sonidos, esperados);
  EXPECT_EQ(r.ms, REINICIOS * 5100L);
  EXPECT_EQ(r.pasos, PASOS);
  EXPECT_TRUE(r.cerrado);
}

// The numbers one trunk printed, from the restart before (or the first pass) to the next.
std::vector<int> numeros(const std::string& s) {
  std::vector<int> v;
  std::istringstream in(s);
  for (int n; in >> n;) v.push_back(n);
  return v;
}

TEST(Morvela4, CadaRadioImpresoSigueAlAnterior) {
  Observador o;
  const mv::simulado::Resultado r = correr(o, PASOS);
  ASSERT_EQ(o.reinicios.size(), static_cast<std::size_t>(REINICIOS));
  const std::string todo = texto_tras_tarjeta(mv::morvela4, r);
  // One space before each number, nothing else: no line break, no other text.
  EXPECT_TRUE(numeros_tras_espacio(todo)) << "«" << todo << "»";

  // Where each trunk's text ends: a run that stops right after the restart has printed it all.
  std::vector<std::string> troncos;
  std::size_t desde = 0;
  for (const Reinicio& q : o.reinicios) {
    Observador otro;
    const std::size_t hasta = texto_tras_tarjeta(mv::morvela4, correr(otro, q.paso)).size();
    ASSERT_LE(desde, hasta);
    troncos.push_back(todo.substr(desde, hasta - desde));
    // The trunk's numbers are still on the screen when the restart wipes it, from the top-left
    // corner, where the clear before the first trunk and each restart's clear put the text.
    if (hasta > desde) {
      EXPECT_TRUE(muestra_texto_en(q.pantalla, troncos.back(), 0, 0)) << troncos.back();
    }
    desde = hasta;
  }
  troncos.push_back(todo.substr(desde));

  int crecidas = 0, encogidas = 0;
  for (const std::string& t : troncos) {
    SCOPED_TRACE("tronco «" + t + "»");
    int anterior = RADIO_INICIAL;
    for (int n : numeros(t)) {
      const int d = n - anterior;
      if (d == -3) {
        EXPECT_GT(anterior, 30) << "solo se encoge un radio mayor que 30";
        ++encogidas;
      } else {
        EXPECT_GE(d, 5);
        EXPECT_LE(d, 11);
        ++crecidas;
      }
      anterior = n;
    }
  }
  // The fixture is worth something only if it printed both kinds, in more than one trunk.
  EXPECT_GT(crecidas, 5);
  EXPECT_GT(encogidas, 0);
  EXPECT_GT(std::count_if(troncos.begin(), troncos.end(), [](auto& t) { return !t.empty(); }), 2);
}

}  // namespace
