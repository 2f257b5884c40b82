// morvela5: walkers take the colour of the radius, palette changes recolour the picture
// without touching a pixel, and the rare shimmer phase ends in a restart that keeps the palette.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ayuda.h"
#include "grafico.h"
#include "marco.h"
#include "plataforma.h"
#include "programas.h"

namespace {

using namespace troncos;

using mv::plataforma::Paleta;

Paleta paleta() {
  std::uint8_t rgb[16][3];
  mv::simulado::colores(rgb);
  Paleta p;
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) p[c][k] = rgb[c][k];
  return p;
}

// Runs that reach the shimmer phase. Only two generator states lead into it, 0x50120464 and
// 0xd0120464 (they differ in the top bit alone, which no draw sees); each seed below reaches
// one of them after `sorteos` draws, at the palette draw of pass `paso`.
struct Brillo {
  long segundos;
  long sorteos;
  long paso;
};
constexpr Brillo BRILLOS[] = {
    {15356, 5565016, 1299122},   // state 0x50120464
    {60164, 15339936, 3594132},  // state 0xd0120464
};

// Draws from the shimmer's entry to the restart: the palette draw, azar(15), the 48 levels of
// the change, azar(3360); then 180 end tests that fail, three draws each (azar(33300),
// azar(300), azar(16000)), and the 181st, which ends on its azar(300) draw.
constexpr int SORTEOS_DEL_BRILLO = 1 + 1 + 48 + 1 + 180 * 3 + 2;

TEST(Morvela5, AlEmpezarCadaPuntoTieneElColorDelRadio30) {
  std::vector<std::string> fallos;
  long vistos = 0;
  mv::simulado::Guion g = guion(BRILLOS[0].segundos, {30000});
  g.tras_paso = [&](long k) {
    if (k % 5000 != 0) return;
    for (const Punto& p : encendidos()) {
      const int c = mv::getpixel(p.x, p.y);
      if (es_centro(p.x, p.y) ? c != 15 : c != 2)
        fallos.push_back("color " + std::to_string(c) + " en el paso " + std::to_string(k));
      else if (!es_centro(p.x, p.y))
        ++vistos;
    }
  };
  mv::simulado::correr(mv::morvela5, g);
  for (const std::string& f : fallos) ADD_FAILURE() << f;
  EXPECT_EQ(mv::getpixel(centro_x(), centro_y()), 15);
  EXPECT_GT(vistos, 6 * 2) << "un tronco que ver";
}

TEST(Morvela5, UnCambioDePaletaRecoloreaSinTocarPixeles) {
  const Brillo& b = BRILLOS[0];
  // First find the pass of the first palette change: the poll after it sees new DAC writes.
  long cambio = 0;
  std::uint64_t escrituras = 0;
  mv::simulado::Guion g = guion(b.segundos, {b.paso - 1});
  g.tras_paso = [&](long k) {
    const std::uint64_t e = mv::plataforma::escrituras_dac();
    if (k > 1 && e != escrituras && cambio == 0) cambio = k;
    escrituras = e;
  };
  mv::simulado::correr(mv::morvela5, g);
  ASSERT_GT(cambio, 1000) << "un tronco que recolorear";

  Foto antes, despues;
  Paleta inicial{}, pal_antes{}, pal_despues{};
  std::uint64_t e_antes = 0, e_despues = 0;
  g = guion(b.segundos, {cambio});
  g.tras_paso = [&](long k) {
    if (k == 1) inicial = paleta();
    if (k == cambio - 1) {
      antes = foto();
      pal_antes = paleta();
      e_antes = mv::plataforma::escrituras_dac();
    }
    if (k == cambio) {
      despues = foto();
      pal_despues = paleta();
      e_despues = mv::plataforma::escrituras_dac();
    }
  };
  mv::simulado::correr(mv::morvela5, g);
  ASSERT_FALSE(antes.empty());
  ASSERT_FALSE(despues.empty());

  EXPECT_EQ(pal_antes, inicial) << "el primer cambio parte de la paleta normal";
  EXPECT_EQ(e_despues - e_antes, 16u) << "los 16 colores, una vez";
  // The trunk's colour and the seed's now show differently...
  EXPECT_NE(pal_despues[2], pal_antes[2]);
  EXPECT_NE(pal_despues[15], pal_antes[15]);
  // ...while the pass changed no pixel but the walker's own step.
  int distintos = 0;
  for (std::size_t i = 0; i < antes.size(); ++i) distintos += antes[i] != despues[i];
  EXPECT_LE(distintos, 2);
  EXPECT_GT(encendidos(despues).size(), 50u);
  EXPECT_EQ(despues[static_cast<std::size_t>(centro_y()) * mv::ANCHO + centro_x()], 15);
}

struct VistaDelBrillo {
  long fin_de_fase = -1;  // the poll the phase makes once it has ended
  long reinicio = -1;     // the last poll before the restart's clear
  std::uint64_t escrituras_entrada = 0, escrituras_fin = 0, escrituras_reinicio = 0;
  std::uint64_t escrituras_tras = 0;
  Paleta pal_entrada{}, pal_fin{}, pal_tras{};
  Foto pantalla_reinicio;
  long segundos_reinicio = -1;
  int siguiente_sorteo = -1;  // what the generator gives right after the restart
  bool solo_semilla_tras = false;
  std::vector<Punto> nuevo_tronco;  // one pass after the restart
  int color_nuevo = -1;             // of its walker
  mv::simulado::Resultado r;
};

VistaDelBrillo mirar_brillo(const Brillo& b) {
  VistaDelBrillo v;
  int borrados = 0;
  long ultimo = 0;
  std::uint64_t e_prev = 0;
  Paleta p_prev{};
  mv::simulado::Guion g = guion(b.segundos, {b.paso + 3});
  g.tras_paso = [&](long k) {
    const std::uint64_t e = mv::plataforma::escrituras_dac();
    const Paleta p = paleta();
    if (k == b.paso + 1) {
      v.fin_de_fase = k;
      v.escrituras_entrada = e_prev;
      v.pal_entrada = p_prev;
      v.escrituras_fin = e;
      v.pal_fin = p;
    }
    if (v.reinicio > 0 && k == v.reinicio + 1) {
      v.escrituras_tras = e;
      v.pal_tras = p;
      const std::vector<Punto> l = encendidos();
      v.solo_semilla_tras = l.size() == 1 && es_centro(l[0].x, l[0].y);
    }
    if (v.reinicio > 0 && k == v.reinicio + 2) {
      v.nuevo_tronco = encendidos();
      for (const Punto& q : v.nuevo_tronco)
        if (!es_centro(q.x, q.y)) v.color_nuevo = mv::getpixel(q.x, q.y);
    }
    e_prev = e;
    p_prev = p;
    ultimo = k;
  };
  g.antes_de_borrar = [&] {
    if (++borrados != 4) return;  // initgraph and the two clears of the frame come first
    v.reinicio = ultimo;
    v.escrituras_reinicio = mv::plataforma::escrituras_dac();
    v.pantalla_reinicio = foto();
    v.segundos_reinicio = mv::time(nullptr) - b.segundos;
    v.siguiente_sorteo = mv::rand();  // shifts what follows, but not the circle
  };
  v.r = mv::simulado::correr(mv::morvela5, g);
  EXPECT_EQ(borrados, 4) << "un solo reinicio";
  return v;
}

TEST(Morvela5, LaFaseDeBrilloEsSiempreLaMismaYAcabaEnUnReinicio) {
  std::vector<Paleta> paletas;
  for (const Brillo& b : BRILLOS) {
    SCOPED_TRACE("segundos " + std::to_string(b.segundos));
    const VistaDelBrillo v = mirar_brillo(b);
    ASSERT_EQ(v.fin_de_fase, b.paso + 1);
    // The phase ends on its own poll, and the restart follows at once.
    EXPECT_EQ(v.reinicio, v.fin_de_fase);

    // One palette change on entry and none in the phase, nor at the restart.
    EXPECT_EQ(v.escrituras_fin - v.escrituras_entrada, 16u);
    EXPECT_NE(v.pal_fin, v.pal_entrada);
    EXPECT_EQ(v.escrituras_reinicio, v.escrituras_fin);
    // The clear keeps the palette; the new trunk is the seed alone.
    EXPECT_EQ(v.escrituras_tras, v.escrituras_fin);
    EXPECT_EQ(v.pal_tras, v.pal_fin);
    EXPECT_TRUE(v.solo_semilla_tras);
    // Its first walker comes from the circle of radius 30, in colour 2.
    ASSERT_EQ(v.nuevo_tronco.size(), 2u);
    const Punto c =
        es_centro(v.nuevo_tronco[0].x, v.nuevo_tronco[0].y) ? v.nuevo_tronco[1] : v.nuevo_tronco[0];
    EXPECT_NEAR(dist(c.x, c.y), 30, 1.415);
    EXPECT_LE(dist_caja(c.x, c.y), 30);
    EXPECT_EQ(v.color_nuevo, 2);

    // The radius text, then 1350 Hz for 100 ms and a second's wait before the clear.
    const std::string t = texto_tras_tarjeta(mv::morvela5, v.r);
    EXPECT_GE(radio_informado(t), 28) << "«" << t << "»";
    EXPECT_TRUE(muestra_texto(v.pantalla_reinicio, t));
    ASSERT_EQ(v.r.sonidos.size(), 2u);
    EXPECT_EQ(v.r.sonidos[0].ms, 0);
    EXPECT_EQ(v.r.sonidos[0].hz, 1350);
    EXPECT_EQ(v.r.sonidos[1].ms, 100);
    EXPECT_EQ(v.r.sonidos[1].hz, 0);
    EXPECT_EQ(v.segundos_reinicio, 1);
    EXPECT_EQ(v.r.ms, 1100);

    // The phase made exactly the draws of 181 end tests: the generator stands where the kit's
    // own generator, drawn as many times from the same seed, stands.
    mv::srand(static_cast<std::uint16_t>(b.segundos));
    for (long i = 0; i < b.sorteos; ++i) mv::rand();
    ASSERT_EQ(mv::azar(16000), 27) << "la semilla no lleva a la entrada";
    ASSERT_EQ(mv::azar(15), 7);
    // The levels of the change are drawn blue, green, red for each colour in turn.
    Paleta esperada;
    for (auto& niveles : esperada)
      for (int k = 2; k >= 0; --k) niveles[k] = static_cast<std::uint8_t>(mv::azar(63));
    EXPECT_EQ(v.pal_fin, esperada);
    for (int i = 2 + 48; i < SORTEOS_DEL_BRILLO; ++i) mv::rand();
    EXPECT_EQ(v.siguiente_sorteo, mv::rand());

    paletas.push_back(v.pal_fin);
  }
  // Both entry states give the same palette.
  ASSERT_EQ(paletas.size(), 2u);
  EXPECT_EQ(paletas[0], paletas[1]);
}

TEST(Morvela5, UnaTeclaDuranteLaFaseTerminaElProgramaTrasElReinicio) {
  const Brillo& b = BRILLOS[0];
  int borrados = 0;
  // The second key is due at the phase's own poll; the third would come 1000 passes later, if
  // anything took the second one before the main loop.
  mv::simulado::Guion g = guion(b.segundos, {b.paso, 1000});
  g.antes_de_borrar = [&] { ++borrados; };
  const mv::simulado::Resultado r = mv::simulado::correr(mv::morvela5, g);

  EXPECT_EQ(r.pasos, b.paso);
  EXPECT_EQ(r.getch, 2);
  EXPECT_TRUE(r.cerrado);
  // The restart still happened: text, beep, wait and clear.
  EXPECT_EQ(borrados, 4);
  const std::vector<Punto> l = encendidos();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(es_centro(l[0].x, l[0].y));
  ASSERT_EQ(r.sonidos.size(), 2u);
  EXPECT_EQ(r.sonidos[0].hz, 1350);
  EXPECT_EQ(r.ms, 1100);
  const std::string t = texto_tras_tarjeta(mv::morvela5, r);
  EXPECT_GE(radio_informado(t), 28) << "«" << t << "»";
}

// A hook at a pass count sees what a key at that poll would leave, even where the poll is the
// phase's own: there the key ends the program only after the restart.
TEST(Morvela5, UnaCitaVeLaPantallaQueDejaUnaTeclaEnEsePaso) {
  for (const Brillo& b : BRILLOS) {
    SCOPED_TRACE("segundos " + std::to_string(b.segundos));
    const long desde = b.paso, hasta = b.paso + 3;  // the phase's poll is b.paso + 1
    std::vector<long> citas;
    std::vector<Foto> vistas;
    std::vector<Paleta> paletas;
    mv::simulado::Guion g = guion(b.segundos, {hasta + 10});
    g.cita = desde;
    g.en_cita = [&](long c) {
      citas.push_back(c);
      vistas.push_back(foto());
      paletas.push_back(paleta());
      return c < hasta ? c + 1 : 0;
    };
    mv::simulado::correr(mv::morvela5, g);
    ASSERT_EQ(citas, (std::vector<long>{desde, desde + 1, desde + 2, desde + 3}));
    // The restart falls between the first two.
    EXPECT_GT(encendidos(vistas[0]).size(), 100u);
    EXPECT_EQ(encendidos(vistas[1]).size(), 1u);

    for (std::size_t i = 0; i < citas.size(); ++i) {
      // The poll the hook came after is the one that would have found this key.
      mv::simulado::correr(mv::morvela5, guion(b.segundos, {citas[i] - 1}));
      EXPECT_TRUE(foto() == vistas[i]) << "el paso " << citas[i];
      EXPECT_EQ(paleta(), paletas[i]) << "el paso " << citas[i];
    }
  }
}

// Seed 1032 takes the radius to 240 at pass 11584605 and on to 255 and beyond, where the walker
// colour 17 is kept as 1; by pass 13.3 million such walkers have stuck far out on the trunk.
constexpr long SEMILLA_LEJANA = 1032;
constexpr long ANTES_DE_240 = 11000000;
constexpr long PASOS_LEJANOS = 13300000;

TEST(Morvela5, UnRadioDe240OMasNoRompeNada) {
  std::vector<std::string> fallos;
  long anillos = 0;
  mv::simulado::Guion g = guion(SEMILLA_LEJANA, {PASOS_LEJANOS});
  g.tras_paso = [&](long k) {
    if (k != ANTES_DE_240) return;
    // Colours follow the radius: colour c was drawn under a radius below 15 (c + 1), and every
    // point lies inside the box of the radius it was drawn under.
    for (const Punto& p : encendidos()) {
      if (es_centro(p.x, p.y)) continue;
      const int c = mv::getpixel(p.x, p.y);
      ++anillos;
      if (dist_caja(p.x, p.y) > 15 * c + 14)
        fallos.push_back("color " + std::to_string(c) + " a distancia " +
                         std::to_string(dist_caja(p.x, p.y)));
      if (fallos.size() > 10) return;
    }
  };
  const mv::simulado::Resultado r = mv::simulado::correr(mv::morvela5, g);
  for (const std::string& f : fallos) ADD_FAILURE() << f;
  EXPECT_GT(anillos, 10000);

  EXPECT_EQ(r.estado, 0);
  EXPECT_TRUE(r.cerrado);
  EXPECT_EQ(r.pasos, PASOS_LEJANOS);
  int mayores = 0, lejanos_de_color_1 = 0;
  for (int y = 0; y < mv::ALTO; ++y)
    for (int x = 0; x < mv::ANCHO; ++x) {
      const int c = mv::getpixel(x, y);
      mayores += c > 15;
      // Colour 1 belongs to radii 28 and 29 alone, whose box ends at 29: farther out it can
      // only be colour 17, from a radius of 255 to 269.
      lejanos_de_color_1 += c == 1 && dist_caja(x, y) > 29;
    }
  EXPECT_EQ(mayores, 0);
  EXPECT_GT(lejanos_de_color_1, 0) << "el radio no llegó a 255";
  EXPECT_EQ(mv::getpixel(centro_x(), centro_y()), 15);
}

}  // namespace
