// morvela3: the trunk stays inside the kill box, whose half-side starts at 30 and only ever
// grows by 7. The radius is internal, so the tests follow the walker pass by pass and read the
// radius off what the pixels show: where walkers are launched and where they leave the box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ayuda.h"
#include "grafico.h"
#include "programas.h"

namespace {

using namespace troncos;

// Seed 89 widens the box three times (30, 37, 44, 51) within its first 450000 passes.
constexpr long SEMILLA = 89;
constexpr long PASOS = 450000;

constexpr int RADIO_INICIAL = 30;
constexpr int CRECIDA = 7;
// How far a launch point lies from its circle: the truncation of each coordinate moves it less
// than one pixel each way; one step further a walker may stand another diagonal away.
constexpr double HOLGURA_LANZAMIENTO = 1.415;
constexpr double HOLGURA_UN_PASO = 2.83;

bool vecinos(Punto a, Punto b) {
  return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && (a.x != b.x || a.y != b.y);
}

std::size_t indice(Punto p) {
  return static_cast<std::size_t>(p.y) * mv::ANCHO + p.x;
}

std::string texto(Punto p) {
  std::ostringstream s;
  s << "(" << p.x << ", " << p.y << ")";
  return s.str();
}

// Reads each pass from the pixels it changed. A pass either moves the walker one pixel (its old
// pixel goes dark, a neighbour lights up), or leaves it stuck and lights the next one at its
// launch point, or takes it out of the box, unlit, and launches the next one unlit.
class Seguidor {
 public:
  std::vector<int> radios;  // every box size seen, in order
  std::vector<std::string> fallos;
  long lanzamientos = 0;
  long salidas = 0;

  void paso(long k) {
    if (fallos.size() > 10) return;
    if (k == 1) {
      empezar();
      return;
    }
    if (k % 4096 != 0 && paso_corriente()) return;
    comparar_todo(k);
  }

  // Whatever lit up after the last radius seen can only have done so under that radius or one
  // growth more.
  void terminar() {
    comparar_todo(0);
    if (pendiente > radio_visto + CRECIDA) fallo("al final", peor, pendiente);
    const Foto f = foto();
    if (f[indice({centro_x(), centro_y()})] != 15) fallos.push_back("la semilla no está encendida");
  }

 private:
  Foto sombra;
  bool conocido = false;
  Punto w{};
  int pendiente = 0;  // the largest box distance lit since the radius was last seen
  Punto peor{};
  int radio_visto = 0;

  void fallo(const std::string& cuando, Punto p, int d) {
    fallos.push_back(cuando + ": " + texto(p) + " a distancia " + std::to_string(d) +
                     " con el radio " + std::to_string(radio_visto));
  }

  void empezar() {
    sombra = foto();
    const std::vector<Punto> v = encendidos(sombra);
    // The seed and the first walker, lit at its launch point.
    if (v.size() != 2) {
      fallos.push_back("al empezar hay " + std::to_string(v.size()) + " puntos encendidos");
      return;
    }
    const Punto p = es_centro(v[0].x, v[0].y) ? v[1] : v[0];
    encendido(p);
    lanzamiento(p, HOLGURA_LANZAMIENTO);
    w = p;
    conocido = true;
  }

  void encendido(Punto p) {
    const int d = dist_caja(p.x, p.y);
    if (d > pendiente) {
      pendiente = d;
      peor = p;
    }
  }

  void radio(int r, const char* de, Punto p) {
    if ((r - RADIO_INICIAL) % CRECIDA != 0 || r < RADIO_INICIAL) {
      fallos.push_back(std::string(de) + " en " + texto(p) + " da el radio " + std::to_string(r));
      return;
    }
    if (radios.empty() || r > radios.back()) radios.push_back(r);
    if (r < radio_visto) fallos.push_back("el radio bajó a " + std::to_string(r));
    radio_visto = std::max(radio_visto, r);
    if (pendiente > radio_visto) fallo("fuera de la caja", peor, pendiente);
    pendiente = 0;
  }

  void lanzamiento(Punto p, double holgura) {
    ++lanzamientos;
    const double d = dist(p.x, p.y);
    const int r =
        RADIO_INICIAL + CRECIDA * static_cast<int>(std::lround((d - RADIO_INICIAL) / CRECIDA));
    if (std::abs(d - r) > holgura) {
      fallos.push_back("lanzamiento en " + texto(p) + " lejos de todo círculo posible");
      return;
    }
    if (dist_caja(p.x, p.y) > r) fallo("lanzamiento fuera de su caja", p, dist_caja(p.x, p.y));
    radio(r, "un lanzamiento", p);
  }

  // A walker on the border that took a step and vanished left the box: the border is the box.
  void salida(Punto p) {
    ++salidas;
    radio(dist_caja(p.x, p.y), "una salida", p);
  }

  // The common case, seen in the walker's 3 x 3 alone: it moved to a free neighbour.
  bool paso_corriente() {
    if (!conocido || mv::getpixel(w.x, w.y) != 0) return false;
    int cambios = 0;
    Punto n{};
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const Punto p{w.x + dx, w.y + dy};
        if ((dx == 0 && dy == 0) || static_cast<unsigned>(p.x) >= mv::ANCHO ||
            static_cast<unsigned>(p.y) >= mv::ALTO)
          continue;
        if (mv::getpixel(p.x, p.y) != sombra[indice(p)]) {
          ++cambios;
          n = p;
        }
      }
    if (cambios != 1 || sombra[indice(n)] != 0) return false;
    sombra[indice(w)] = 0;
    sombra[indice(n)] = static_cast<std::uint8_t>(mv::getpixel(n.x, n.y));
    w = n;
    encendido(n);
    return true;
  }

  void comparar_todo(long k) {
    std::vector<Punto> apagados, nuevos;
    for (int y = 0; y < mv::ALTO; ++y)
      for (int x = 0; x < mv::ANCHO; ++x) {
        const std::size_t i = indice({x, y});
        const std::uint8_t c = mv::pixeles[i];
        if (c == sombra[i]) continue;
        if (es_centro(x, y)) fallos.push_back("la semilla cambió");
        if (c != 0 && c != 15) fallos.push_back("color " + std::to_string(c));
        (c == 0 ? apagados : nuevos).push_back({x, y});
        sombra[i] = c;
      }
    const std::string cuando = "en el paso " + std::to_string(k);
    if (apagados.size() > 1 || nuevos.size() > 1) {
      fallos.push_back(cuando + ": un paso cambió " +
                       std::to_string(apagados.size() + nuevos.size()) + " puntos");
      return;
    }
    if (conocido && sombra[indice(w)] != 0) {
      // Stuck: the next walker lit at its launch point, unless that pixel was lit already.
      if (!apagados.empty()) fallos.push_back(cuando + ": se apagó un punto sin moverse nadie");
      if (nuevos.empty()) {
        conocido = false;
        return;
      }
      encendido(nuevos[0]);
      lanzamiento(nuevos[0], HOLGURA_LANZAMIENTO);
      w = nuevos[0];
    } else if (conocido) {
      if (apagados.empty() || apagados[0].x != w.x || apagados[0].y != w.y)
        fallos.push_back(cuando + ": el caminante sigue encendido y se apagó otro punto");
      if (!nuevos.empty()) {
        if (!vecinos(nuevos[0], w)) fallos.push_back(cuando + ": el caminante saltó");
        encendido(nuevos[0]);
        w = nuevos[0];
        return;
      }
      salida(w);
      conocido = false;
    } else if (!nuevos.empty()) {
      // An unseen walker showed up: launched right there, or one step from its launch point,
      // whose trunk pixel that step cleared.
      if (!apagados.empty() && !vecinos(apagados[0], nuevos[0]))
        fallos.push_back(cuando + ": aparece un caminante lejos del punto que se apagó");
      encendido(nuevos[0]);
      lanzamiento(nuevos[0], apagados.empty() ? HOLGURA_UN_PASO : HOLGURA_LANZAMIENTO + 1.415);
      w = nuevos[0];
      conocido = true;
    } else if (!apagados.empty()) {
      // Launched onto the trunk, unseen, and stepped straight out of the box.
      lanzamiento(apagados[0], HOLGURA_LANZAMIENTO);
    }
  }
};

TEST(Morvela3, ElTroncoQuedaDentroDeLaCajaQueSoloCreceDeSieteEnSiete) {
  Seguidor s;
  mv::simulado::Guion g = guion(SEMILLA, {PASOS});
  g.tras_paso = [&](long k) { s.paso(k); };
  const mv::simulado::Resultado r = mv::simulado::correr(mv::morvela3, g);
  s.terminar();

  ASSERT_EQ(r.pasos, PASOS);
  EXPECT_TRUE(r.cerrado);
  for (const std::string& f : s.fallos) ADD_FAILURE() << f;
  ASSERT_FALSE(s.radios.empty());
  EXPECT_EQ(s.radios.front(), RADIO_INICIAL);
  for (std::size_t i = 1; i < s.radios.size(); ++i)
    EXPECT_EQ(s.radios[i] - s.radios[i - 1], CRECIDA);
  // The fixture is worth something only if the box did widen and launches and exits were read.
  EXPECT_GE(s.radios.size(), 3u);
  EXPECT_GT(s.lanzamientos, 100);
  EXPECT_GT(s.salidas, 100);
}

}  // namespace
