// morvela0, morvela1 and morvela2 on the headless backend, watched pass by pass.
#include <algorithm>
#include <set>
#include <string>

#include "apoyo.h"
#include "programas.h"

using namespace prueba;

namespace {

int xde(int i) {
  return i % mv::ANCHO;
}
int yde(int i) {
  return i / mv::ANCHO;
}
int indice(int x, int y) {
  return y * mv::ANCHO + x;
}
bool en_pantalla(int x, int y) {
  return x >= 0 && x < mv::ANCHO && y >= 0 && y < mv::ALTO;
}
bool en_borde(int i) {
  return xde(i) == 0 || yde(i) == 0 || xde(i) == mv::ANCHO - 1 || yde(i) == mv::ALTO - 1;
}
bool vecinos(int a, int b) {
  const int dx = std::abs(xde(a) - xde(b)), dy = std::abs(yde(a) - yde(b));
  return std::max(dx, dy) == 1;
}
std::string punto(int i) {
  std::string s = std::to_string(xde(i));
  s += ',';
  s += std::to_string(yde(i));
  return s;
}

std::set<int> encendidos_en(const Foto& f) {
  std::set<int> s;
  for (int i = 0; i < static_cast<int>(f.size()); ++i)
    if (f[i]) s.insert(i);
  return s;
}

void actualizar(std::set<int>& lit, const std::vector<Cambio>& c) {
  for (const Cambio& k : c) {
    if (k.ahora)
      lit.insert(k.i);
    else
      lit.erase(k.i);
  }
}

struct Escritura {
  int i;
  std::uint8_t color;
};

// Whether these writes, in order, on the screen before the pass, change exactly what changed.
bool explica(const std::vector<Cambio>& hubo, const Escritura* w, int n) {
  int previstos = 0;
  for (int a = 0; a < n; ++a) {
    bool ultima = true;
    for (int b = a + 1; b < n; ++b) ultima = ultima && w[b].i != w[a].i;
    if (!ultima) continue;
    auto k = std::find_if(hubo.begin(), hubo.end(), [&](const Cambio& c) { return c.i == w[a].i; });
    const int antes = k != hubo.end() ? k->antes : mv::simulado::pixel(xde(w[a].i), yde(w[a].i));
    if (antes == w[a].color) continue;
    if (k == hubo.end() || k->ahora != w[a].color) return false;
    ++previstos;
  }
  return previstos == static_cast<int>(hubo.size());
}

mv::simulado::Guion guion(long segundos, long pasos) {
  mv::simulado::Guion g;
  g.segundos = segundos;
  g.teclas = {0, pasos};
  return g;
}

}  // namespace

// The point of morvela0 is followed through every consistent history: each pass it is erased
// and drawn again one step away (or in place), and a jump lights it anywhere in the top-left
// quarter while the pixel it left stays lit. Off the screen it is one unseen "somewhere".
TEST(Morvela0, PasosDeUnPixelYSaltosAlCuartoQueDejanPunto) {
  constexpr int FUERA = -1;
  const auto en_cuarto = [](int i) { return xde(i) <= 318 && yde(i) <= 238; };
  std::set<int> posibles, lit;
  Foto antes;
  long fallo = 0, saltos = 0;
  std::string motivo;
  mv::simulado::Guion g = guion(20241, 60000);
  g.tras_paso = [&](long n) {
    if (fallo) return;
    if (n == 1) {
      antes = foto();
      lit = encendidos_en(antes);
      if (lit.size() != 1 || !en_cuarto(*lit.begin())) {
        fallo = n;
        motivo = "al empezar hay " + std::to_string(lit.size()) + " puntos";
        return;
      }
      posibles = lit;
      return;
    }
    std::vector<Cambio> hubo;
    cambios(antes, hubo);
    actualizar(lit, hubo);
    std::vector<int> lit_cuarto, lit_borde;
    for (int i : lit) {
      if (en_cuarto(i)) lit_cuarto.push_back(i);
      if (en_borde(i)) lit_borde.push_back(i);
    }
    std::set<int> siguen;
    bool sin_salto = false;
    for (int p : posibles) {
      std::vector<int> destinos;
      if (p == FUERA) {
        destinos.push_back(FUERA);
        for (const Cambio& c : hubo)
          if (c.ahora && en_borde(c.i)) destinos.push_back(c.i);
        destinos.insert(destinos.end(), lit_borde.begin(), lit_borde.end());
      } else {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = xde(p) + dx, y = yde(p) + dy;
            destinos.push_back(en_pantalla(x, y) ? indice(x, y) : FUERA);
          }
      }
      for (int q : destinos) {
        Escritura w[3];
        int k = 0;
        if (p != FUERA) w[k++] = {p, 0};
        if (q != FUERA) w[k++] = {q, 15};
        if (explica(hubo, w, k)) {
          sin_salto = true;
          siguen.insert(q);
          // A jump onto a pixel already lit shows nothing.
          siguen.insert(lit_cuarto.begin(), lit_cuarto.end());
        }
        std::vector<int> saltos_vistos;
        for (const Cambio& c : hubo)
          if (c.ahora) saltos_vistos.push_back(c.i);
        if (p != FUERA) saltos_vistos.push_back(p);
        for (int j : saltos_vistos) {
          if (!en_cuarto(j)) continue;
          w[k] = {j, 15};
          if (explica(hubo, w, k + 1)) {
            siguen.insert(j);
          }
        }
      }
    }
    if (siguen.empty()) {
      fallo = n;
      motivo = std::to_string(hubo.size()) + " cambios sin explicación:";
      for (const Cambio& c : hubo) {
        motivo += ' ';
        motivo += punto(c.i);
        motivo += c.ahora ? " encendido" : " apagado";
      }
      return;
    }
    if (!sin_salto) ++saltos;
    posibles = std::move(siguen);
  };
  const mv::simulado::Resultado r = mv::simulado::correr(mv::morvela0, g);
  EXPECT_EQ(fallo, 0) << "paso " << fallo - 1 << ": " << motivo;
  EXPECT_EQ(r.pasos, 60000);
  // About one pass in 2048 jumps; the run must have shown a good number.
  EXPECT_GE(saltos, 10);
  EXPECT_LE(saltos, 60);
  // Every jump but those made off the screen left a dot, and dots only go when walked over.
  EXPECT_GE(static_cast<long>(lit.size()), 2);
}

// Until morvela1's first jump nothing but the walker is lit, so it has nothing to stick to: the
// lone pixel steps to a neighbour every pass. The lone phase ends when the walker abandoned
// by a jump stays and the next one shows up, one step from a launch point.
TEST(Morvela1, NadaSePegaAntesDelPrimerSalto) {
  const auto cerca_del_lanzamiento = [](int i) {
    return xde(i) <= 213 && yde(i) <= 159;  // lanzarect(3) reaches 212 and 158
  };
  long total = 0;
  for (long segundos : {1L, 2L, 3L, 500L, 9999L, 30000L, 65535L, 944265600L}) {
    std::set<int> lit;
    Foto antes;
    int solo = -1;  // the lone pixel, -1 while the walker is off the screen
    long fin = 0;
    std::string fallo;
    mv::simulado::Guion g = guion(segundos, 100000);
    g.tras_paso = [&](long n) {
      if (fin || !fallo.empty()) return;
      if (n == 1) {
        antes = foto();
        lit = encendidos_en(antes);
        if (lit.size() != 1 || !cerca_del_lanzamiento(*lit.begin())) fallo = "inicio";
        solo = lit.empty() ? -1 : *lit.begin();
        return;
      }
      std::vector<Cambio> hubo;
      cambios(antes, hubo);
      actualizar(lit, hubo);
      if (lit.size() >= 2) {
        fin = n;
        std::vector<int> v(lit.begin(), lit.end());
        if (lit.size() != 2)
          fallo = "más de un punto nuevo";
        else if (solo < 0 || !lit.count(solo))
          fallo = "el caminante abandonado no quedó";
        else if (!cerca_del_lanzamiento(v[0] == solo ? v[1] : v[0]))
          fallo = "lejos del lanzamiento";
        return;
      }
      const int ahora = lit.empty() ? -1 : *lit.begin();
      if (solo >= 0 && ahora >= 0 && !vecinos(solo, ahora))
        fallo = "de " + punto(solo) + " a " + punto(ahora);
      if (solo >= 0 && ahora < 0 && !en_borde(solo)) fallo = "desapareció en " + punto(solo);
      if (solo < 0 && ahora >= 0 && !en_borde(ahora) && !cerca_del_lanzamiento(ahora))
        fallo = "apareció en " + punto(ahora);
      if (!fallo.empty()) fallo += " en el paso " + std::to_string(n - 1);
      solo = ahora;
    };
    mv::simulado::correr(mv::morvela1, g);
    EXPECT_EQ(fallo, "") << "segundos " << segundos;
    EXPECT_GT(fin, 0) << "segundos " << segundos;
    total += fin;
  }
  // Jumps pass for 6 of the 32768 values: the lone phases average thousands of passes.
  EXPECT_GT(total, 8 * 1500);
}

// morvela2's seed: one pixel in columns 50..108 and rows 50..68. It is the one pixel lit both
// before and after the first pass; runs where the walker stuck at once or sat on the seed are
// left out.
TEST(Morvela2, LaSemillaEnSuRango) {
  int menx = 1000, mayx = -1, meny = 1000, mayy = -1, vistas = 0;
  for (long s = 0; s < 1000; ++s) {
    std::set<int> primero;
    mv::simulado::Guion g = guion(s * 7919, 1);
    g.tras_paso = [&](long) { primero = encendidos_en(foto()); };
    mv::simulado::correr(mv::morvela2, g);
    const std::set<int> despues = encendidos_en(foto());
    std::vector<int> comun;
    std::set_intersection(primero.begin(), primero.end(), despues.begin(), despues.end(),
                          std::back_inserter(comun));
    if (primero.size() != 2 || comun.size() != 1) continue;
    ++vistas;
    const int x = xde(comun[0]), y = yde(comun[0]);
    menx = std::min(menx, x);
    mayx = std::max(mayx, x);
    meny = std::min(meny, y);
    mayy = std::max(mayy, y);
  }
  EXPECT_GT(vistas, 950);
  EXPECT_EQ(menx, 50);
  EXPECT_EQ(mayx, 108);
  EXPECT_EQ(meny, 50);
  EXPECT_EQ(mayy, 68);
}

// A long morvela2 run, over the whole screen now and then, and, once the cluster has grown,
// inside the field and one pixel past it every pass.
TEST(Morvela2, ElCampo) {
  constexpr int CX = 159, CY = 119;  // getmaxx()/4, getmaxy()/4: the last column and row inside
  constexpr long PASOS = 1200000, DESDE = 1000000;
  Foto antes;
  std::vector<long> cambio(mv::ANCHO * mv::ALTO, 0);  // pass of each pixel's last change
  long bordes[4] = {0, 0, 0, 0};                      // column 0, column CX, row 0, row CY
  long recuperados = 0;                               // lit pixels cleared by a launched walker
  std::string fallo;
  const auto fuera_del_campo = [&] {
    for (int y = 0; y < mv::ALTO; ++y)
      for (int x = 0; x < mv::ANCHO; ++x)
        if ((x > CX || y > CY) && mv::simulado::pixel(x, y)) return punto(indice(x, y));
    return std::string();
  };
  mv::simulado::Guion g = guion(777, PASOS);
  g.tras_paso = [&](long n) {
    if (!fallo.empty()) return;
    if (n % 4096 == 0) {
      const std::string f = fuera_del_campo();
      if (!f.empty()) fallo = "encendido fuera " + f + " en el paso " + std::to_string(n - 1);
    }
    if (n < DESDE) return;
    if (n == DESDE) {
      antes = foto();
      std::fill(cambio.begin(), cambio.end(), n);
      return;
    }
    std::vector<Cambio> hubo;
    cambios(antes, hubo, CX + 2, CY + 2);
    for (const Cambio& c : hubo) {
      const int x = xde(c.i), y = yde(c.i);
      if (c.ahora && (x > CX || y > CY)) fallo = "encendido fuera " + punto(c.i);
      // Lit through two observations means it stuck; only a walker launched onto it, moving
      // off, clears it again, and that step lights a neighbour or leaves the field.
      if (!c.ahora && cambio[c.i] <= n - 2) {
        ++recuperados;
        int nuevos = 0;
        bool junto = false;
        for (const Cambio& o : hubo)
          if (o.ahora) {
            ++nuevos;
            junto = vecinos(o.i, c.i);
          }
        if (nuevos > 1 || (nuevos == 1 && !junto) || (nuevos == 0 && x != 0 && y != 0))
          fallo = "se apagó " + punto(c.i) + " sin un paso desde allí";
      }
      cambio[c.i] = n;
    }
    for (int k = 0; k <= CY; ++k) {
      if (mv::simulado::pixel(0, k)) bordes[0] = n;
      if (mv::simulado::pixel(CX, k)) bordes[1] = n;
    }
    for (int k = 0; k <= CX; ++k) {
      if (mv::simulado::pixel(k, 0)) bordes[2] = n;
      if (mv::simulado::pixel(k, CY)) bordes[3] = n;
    }
    if (!fallo.empty()) fallo += " en el paso " + std::to_string(n - 1);
  };
  mv::simulado::correr(mv::morvela2, g);
  EXPECT_EQ(fallo, "");
  EXPECT_EQ(fuera_del_campo(), "");
  // Walkers on the border are inside: they are seen lit there, on all four sides.
  for (long b : bordes) EXPECT_GT(b, 0);
  EXPECT_GT(recuperados, 0);
}

// Left long enough, the cluster reaches the field's far column and row and sticks there.
TEST(Morvela2, SePegaEnElBordeDelCampo) {
  constexpr int CX = 159, CY = 119;
  constexpr long PASOS = 2500000;
  Foto penultima;
  mv::simulado::Guion g = guion(777, PASOS);
  g.tras_paso = [&](long n) {
    if (n == PASOS) penultima = foto();
  };
  mv::simulado::correr(mv::morvela2, g);
  const Foto ultima = foto();
  int quedan = 0, fuera = 0;
  for (int y = 0; y < mv::ALTO; ++y)
    for (int x = 0; x < mv::ANCHO; ++x) {
      const int i = indice(x, y);
      if ((x == CX || y == CY) && x <= CX && y <= CY) quedan += penultima[i] && ultima[i];
      if (x > CX || y > CY) fuera += ultima[i] != 0;
    }
  EXPECT_GT(quedan, 10);
  EXPECT_EQ(fuera, 0);
}

// A key at the card only dismisses it; a key during the walk ends it after that pass.
TEST(Teclas, TarjetaYFin) {
  for (const char* p : {"morvela0", "morvela1", "morvela2"}) {
    for (long pasos : {0L, 1L, 2L, 5000L}) {
      long vistas = 0;
      mv::simulado::Guion g;
      g.teclas = {0, pasos, 3};
      g.tras_paso = [&](long) { ++vistas; };
      const mv::simulado::Resultado r = mv::simulado::correr(mv::buscar_programa(p)->principal, g);
      EXPECT_EQ(r.pasos, pasos) << p;
      EXPECT_EQ(vistas, pasos) << p;
      EXPECT_EQ(r.getch, 2) << p;
      EXPECT_TRUE(r.cerrado) << p;
      EXPECT_EQ(r.estado, 0) << p;
      EXPECT_TRUE(r.sonidos.empty()) << p;
    }
  }
}

// A getch with nothing due takes the next key at once, as a key pressed during a wait: the
// next one then counts its polls from there, whether or not each poll is watched.
TEST(Teclas, UnaTeclaTomadaAntesDeTiempo) {
  for (const bool mirar : {false, true}) {
    long antes = 0, despues = 0, vistas = 0;
    mv::simulado::Guion g;
    g.teclas = {100, 7};
    if (mirar) g.tras_paso = [&](long) { ++vistas; };
    const mv::simulado::Resultado r = prueba::dentro(
        [&] {
          while (antes < 40 && !mv::kbhit()) ++antes;
          mv::getch();
          while (!mv::kbhit()) ++despues;
        },
        g);
    EXPECT_EQ(antes, 40) << mirar;
    EXPECT_EQ(despues, 7) << mirar;
    EXPECT_EQ(r.pasos, 47) << mirar;
    EXPECT_EQ(r.getch, 1) << mirar;
    EXPECT_EQ(vistas, mirar ? 47 : 0);
  }
}
