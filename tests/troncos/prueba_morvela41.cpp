// morvela41: the rare pause beeps, waits five seconds, shows the radius reached and waits for a
// key, which it takes for itself: the simulation then goes on with a new trunk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ayuda.h"
#include "grafico.h"
#include "programas.h"

namespace {

using namespace troncos;

// Seed 23 pauses once within its first 900000 passes, at pass 803970, with the radius at 74.
constexpr long SEMILLA = 23;
constexpr long NUNCA = 3000000;  // a key not yet due when the pause comes
constexpr long DESPUES = 20000;
constexpr int RADIO_INICIAL = 30;
constexpr double HOLGURA_LANZAMIENTO = 1.415;

TEST(Morvela41, LaPausaTomaLaTeclaYLaSimulacionSigue) {
  int borrados = 0;
  long ultimo = 0, pausa = -1, segundos = -1;
  Foto pantalla;
  std::vector<std::string> fallos;
  // The second key is pressed during the wait, long before it would end the program; the third
  // comes DESPUES passes after the pause took the second.
  mv::simulado::Guion g = guion(SEMILLA, {NUNCA, DESPUES});
  g.antes_de_borrar = [&] {
    if (++borrados != 4) return;  // initgraph and the two clears of the frame come first
    pausa = ultimo;
    segundos = mv::time(nullptr) - SEMILLA;
    pantalla = foto();
  };
  g.tras_paso = [&](long k) {
    ultimo = k;
    if (pausa < 0 || k > pausa + 2) return;
    const std::vector<Punto> v = encendidos();
    if (k == pausa + 1 && (v.size() != 1 || !es_centro(v[0].x, v[0].y)))
      fallos.push_back("tras la pausa no queda solo la semilla");
    if (k == pausa + 2) {
      // The walker left at column -1 is relaunched and lit at its launch point, radius 30.
      if (v.size() != 2) {
        fallos.push_back("tras la pausa hay " + std::to_string(v.size()) + " puntos");
        return;
      }
      const Punto c = es_centro(v[0].x, v[0].y) ? v[1] : v[0];
      if (std::abs(dist(c.x, c.y) - RADIO_INICIAL) > HOLGURA_LANZAMIENTO ||
          dist_caja(c.x, c.y) > RADIO_INICIAL)
        fallos.push_back("el caminante nuevo está a " + std::to_string(dist(c.x, c.y)));
    }
  };
  const mv::simulado::Resultado r = mv::simulado::correr(mv::morvela41, g);
  for (const std::string& f : fallos) ADD_FAILURE() << f;

  ASSERT_EQ(borrados, 4) << "una sola pausa";
  ASSERT_GT(pausa, 0);
  // The card's key, the pause's and the one that ended the run, DESPUES passes later.
  EXPECT_EQ(r.getch, 3);
  EXPECT_EQ(r.pasos, pausa + DESPUES);
  EXPECT_TRUE(r.cerrado);

  ASSERT_EQ(r.sonidos.size(), 2u);
  EXPECT_EQ(r.sonidos[0].ms, 0);
  EXPECT_EQ(r.sonidos[0].hz, 1350);
  EXPECT_EQ(r.sonidos[1].ms, 100);
  EXPECT_EQ(r.sonidos[1].hz, 0);
  EXPECT_EQ(segundos, 5) << "el pitido y la espera van antes del borrado";
  EXPECT_EQ(r.ms, 5100);

  const std::string t = texto_tras_tarjeta(mv::morvela41, r);
  EXPECT_GT(radio_informado(t), RADIO_INICIAL) << "«" << t << "»: el radio había crecido";
  // Still on the screen while the pause waits, up to the clear.
  EXPECT_TRUE(muestra_texto(pantalla, t));
}

}  // namespace
