// What the backends add around the programs: the machine's pace, the flash limit and the
// command line.
#include "ritmo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ajustes.h"
#include "aviso.h"
#include "parpadeo.h"

namespace {

TEST(Compas, DuermeLoQueAdelantanLosPasos) {
  mv::Compas c;
  EXPECT_EQ(c.espera(1000, 0, 0), 0);  // the first look starts the count
  EXPECT_DOUBLE_EQ(c.espera(1000, 0, 10), 10);
  EXPECT_DOUBLE_EQ(c.espera(1000, 4, 10), 6);
  EXPECT_EQ(c.espera(1000, 10, 10), 0);
  EXPECT_DOUBLE_EQ(c.espera(250000, 10, 10), 0);  // a new pace counts from now
  EXPECT_DOUBLE_EQ(c.espera(250000, 10, 510), 2);
}

TEST(Compas, TrasUnaEsperaNiTrasUnRetrasoRecuperaElTiempo) {
  mv::Compas c;
  c.espera(1000, 0, 0);
  // A five-second wait: the passes that follow keep to the pace from its end.
  c.empezar(5000, 100);
  EXPECT_DOUBLE_EQ(c.espera(1000, 5000, 110), 10);
  // Far behind (a stopped process): the count starts again rather than racing.
  EXPECT_EQ(c.espera(1000, 9000, 120), 0);
  EXPECT_DOUBLE_EQ(c.espera(1000, 9000, 130), 10);
  // A little behind is made up: the pace holds on average.
  EXPECT_EQ(c.espera(1000, 9030, 140), 0);
  EXPECT_DOUBLE_EQ(c.espera(1000, 9030, 170), 20);
}

TEST(Compas, MiraElRelojUnaVezPorMilisegundo) {
  EXPECT_EQ(mv::Compas::tramo(mv::RITMO_1999), 150);
  EXPECT_EQ(mv::Compas::tramo(mv::RITMO_MINIMO), 1);
  EXPECT_GT(mv::Compas::tramo(mv::RITMO_LIBRE), 100000);  // flat out only notices changes
}

TEST(Ritmo, LaRuedaSubeYBajaPorLaEscalera) {
  const long MAX = mv::RITMO_LIBRE;
  struct Caso {
    long ritmo;
    double medido;  // what the loop really made, for a step down from flat out
    long arriba, abajo;
  };
  const Caso casos[] = {
      {1000, 0, 2000, 1000},  // the floor holds
      {2000, 0, 5000, 1000},
      {50000, 0, 150000, 20000},
      {150000, 0, 300000, 50000},
      {300000, 0, 1500000, 150000},
      {150000000, 0, MAX, 15000000},
      {1500, 0, 2000, 1000},  // off the ladder: the next step either way
      {123456, 0, 150000, 50000},
      {999999999, 0, MAX, 150000000},
      {mv::RITMO_MAXIMO, 0, MAX, 150000000},
      {MAX, 3.6e7, MAX, 15000000},  // below what flat out really made
      {MAX, 1.5e6, MAX, 300000},
      {MAX, 5e9, MAX, 150000000},
      {MAX, 500, MAX, 1000},
  };
  for (const Caso& k : casos) {
    EXPECT_EQ(mv::ritmo_arriba(k.ritmo), k.arriba) << k.ritmo << " arriba";
    EXPECT_EQ(mv::ritmo_abajo(k.ritmo, k.medido), k.abajo) << k.ritmo << " abajo";
  }
  // Up from the floor and back down from flat out, 150 000 is met both ways.
  long r = mv::RITMO_MINIMO;
  bool visto = false;
  for (int i = 0; i < 20 && r != MAX; ++i) visto |= (r = mv::ritmo_arriba(r)) == mv::RITMO_1999;
  EXPECT_TRUE(visto);
  visto = false;
  for (int i = 0; i < 20 && r != mv::RITMO_MINIMO; ++i)
    visto |= (r = mv::ritmo_abajo(r, 7e7)) == mv::RITMO_1999;
  EXPECT_TRUE(visto);
}

TEST(Ritmo, ComoLoLeeUnaPersona) {
  EXPECT_EQ(mv::texto_ritmo(150000), "150 000 pasos/s");
  EXPECT_EQ(mv::texto_ritmo(1000), "1 000 pasos/s");
  EXPECT_EQ(mv::texto_ritmo(75000), "75 000 pasos/s");
  EXPECT_EQ(mv::texto_ritmo(1000000000), "1 000 000 000 pasos/s");
  EXPECT_EQ(mv::texto_ritmo(mv::RITMO_LIBRE), "máximo");
}

TEST(Ritmo, LineaDeEstado) {
  struct Caso {
    const char* nombre;
    mv::EstadoMostrado e;
    const char* texto;
  };
  auto con = [](long ritmo, mv::Espera espera, int ms, long long reloj, std::uint64_t pasos,
                bool exactos, bool pausa, const char* aviso) {
    mv::EstadoMostrado e;
    e.ritmo = ritmo;
    e.espera = espera;
    e.espera_ms = ms;
    e.reloj = reloj;
    e.pasos = pasos;
    e.exactos = exactos;
    e.en_pausa = pausa;
    e.aviso = aviso;
    return e;
  };
  const Caso casos[] = {
      {"morvela3", con(150000, mv::SIMULA, 0, -1, 0, false, false, ""),
       "morvela3 — 150 000 pasos/s"},
      {"morvela41", con(mv::RITMO_LIBRE, mv::ESPERA_TECLA, 0, -1, 0, false, false, ""),
       "morvela41 — máximo — pausa: oprime una tecla"},
      {"morvela4", con(1000, mv::ESPERA_TIEMPO, 5000, -1, 0, false, false, ""),
       "morvela4 — 1 000 pasos/s — espera de 5 s — la tecla cuenta al terminar"},
      {"morvela5", con(1000, mv::ESPERA_TIEMPO, 1000, -1, 0, false, false, ""),
       "morvela5 — 1 000 pasos/s — espera de 1 s — la tecla cuenta al terminar"},
      // Seeded: the clock, and the passes rounded while they run, whole once they stand.
      {"morvela3", con(150000, mv::SIMULA, 0, 1234, 12345678, false, false, ""),
       "morvela3 — 150 000 pasos/s — reloj 1234 — 12 300 000 pasos"},
      {"morvela3", con(150000, mv::SIMULA, 0, 0, 999, false, false, ""),
       "morvela3 — 150 000 pasos/s — reloj 0 — 999 pasos"},
      {"morvela4", con(150000, mv::ESPERA_TIEMPO, 5000, 2656, 18999, true, false, ""),
       "morvela4 — 150 000 pasos/s — reloj 2656 — 18 999 pasos — espera de 5 s — la tecla cuenta "
       "al terminar"},
      // The Pause key's hold says so over the program's own wait.
      {"morvela41", con(mv::RITMO_LIBRE, mv::ESPERA_TECLA, 0, 801, 7, true, true, ""),
       "morvela41 — máximo — reloj 801 — 7 pasos — en pausa"},
      {"morvela5",
       con(mv::RITMO_LIBRE, mv::SIMULA, 0, 90, 1500000, false, false, "imagen guardada en /x.png"),
       "morvela5 — máximo — reloj 90 — 1 500 000 pasos — imagen guardada en /x.png"},
  };
  for (const Caso& k : casos) EXPECT_EQ(mv::texto_estado(k.nombre, k.e), k.texto);
  // At first the card's title names the controls, after all the rest.
  mv::EstadoMostrado e = con(150000, mv::SIMULA, 0, 1999, 0, true, false, "");
  e.controles = true;
  EXPECT_EQ(mv::texto_estado("morvela0", e),
            "morvela0 — 150 000 pasos/s — reloj 1999 — 0 pasos — rueda ritmo · Impr Pant o "
            "Ctrl+F5 guardar · Pausa o clic derecho pausa · F11 pantalla completa");
}

mv::Paleta una_paleta(int semilla) {
  mv::Paleta p{};
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) p[c][k] = static_cast<std::uint8_t>((semilla * 7 + c * 3 + k) % 63);
  return p;
}

TEST(Parpadeo, NuncaMasDeTresCambiosEnUnSegundoYAlFinalLaPaletaVigente) {
  const mv::Paleta inicial = una_paleta(0);
  mv::Parpadeo p(inicial);
  // The program changes the palette every 6 ms for 5 s; the screen is shown every 16 ms.
  std::vector<double> mostrados;
  mv::Paleta vigente = inicial, vista = inicial;
  int cambios = 0;
  for (double t = 0; t <= 5000; t += 2) {
    if (static_cast<long>(t) % 6 == 0) vigente = una_paleta(++cambios);
    if (static_cast<long>(t) % 16 == 0) {
      const mv::Paleta& m = p.mostrar(vigente, t);
      if (m != vista) mostrados.push_back(t);
      vista = m;
    }
  }
  ASSERT_GE(mostrados.size(), 12u);  // the picture does keep up, three times a second
  for (std::size_t i = 3; i < mostrados.size(); ++i)
    EXPECT_GT(mostrados[i] - mostrados[i - 3], 1000) << "cuatro cambios hasta " << mostrados[i];
  // The changes stop: the newest palette is shown at the next allowed moment, not before.
  EXPECT_TRUE(p.pendiente());
  const double libre = p.libre_desde_ms();
  EXPECT_LE(libre, 5000 + mv::Parpadeo::INTERVALO_MS);
  EXPECT_NE(p.mostrar(vigente, libre - 1), vigente);
  EXPECT_EQ(p.mostrar(vigente, libre), vigente);
  EXPECT_FALSE(p.pendiente());
}

TEST(Parpadeo, UnCambioSueltoSeVeEnSeguida) {
  mv::Parpadeo p(una_paleta(0));
  EXPECT_EQ(p.mostrar(una_paleta(0), 0), una_paleta(0));
  EXPECT_FALSE(p.pendiente());
  EXPECT_EQ(p.mostrar(una_paleta(1), 10), una_paleta(1));
  // Back and forth within the interval: held, and dropped once the palette goes back.
  EXPECT_EQ(p.mostrar(una_paleta(0), 20), una_paleta(1));
  EXPECT_TRUE(p.pendiente());
  EXPECT_EQ(p.mostrar(una_paleta(1), 30), una_paleta(1));
  EXPECT_FALSE(p.pendiente());
  EXPECT_EQ(p.mostrar(una_paleta(2), 10 + mv::Parpadeo::INTERVALO_MS), una_paleta(2));
}

TEST(Parpadeo, ElIntervaloCuentaDesdeQueElCambioLlegaALaPantalla) {
  constexpr double I = mv::Parpadeo::INTERVALO_MS;
  mv::Parpadeo p(una_paleta(0));
  EXPECT_EQ(p.mostrar(una_paleta(1), 0), una_paleta(1));
  p.llegada(120);  // a slow frame: on the screen 120 ms after it was let through
  EXPECT_EQ(p.mostrar(una_paleta(2), I), una_paleta(1));
  EXPECT_EQ(p.libre_desde_ms(), 120 + I);
  EXPECT_EQ(p.mostrar(una_paleta(2), 120 + I), una_paleta(2));
  p.llegada(120 + I);
  // Frames that bring no new palette move nothing, however late they arrive.
  EXPECT_EQ(p.mostrar(una_paleta(2), 130 + I), una_paleta(2));
  p.llegada(5000);
  EXPECT_EQ(p.libre_desde_ms(), 120 + 2 * I);
}

TEST(Aviso, SeVeTrasUnCambioYMientrasEsperaYSoloSeDesvanece) {
  // The status over time, looked at each frame: (from ms, text, waiting, full screen).
  struct Tramo {
    double desde;
    const char* texto;
    bool espera, completa;
  };
  const Tramo tramos[] = {
      {0, "a", false, true},      // entering the full screen shows the status
      {3000, "b", false, true},   // a change of pace
      {6000, "c", true, true},    // a wait, four seconds
      {10000, "d", false, true},  // the wait is over: that too is a change
      {13000, "e", true, false},  // in a window the title says it all
  };
  // When the notice must be fully shown, and when it must be gone.
  const double lleno[] = {400, 1950, 3400, 4950, 6400, 9900, 10400, 11950};
  const double nada[] = {2700, 2990, 5700, 5970, 12700, 12990, 13000, 14000};
  mv::Aviso a;
  double antes = 0, proximo = 0;
  std::size_t t = 0;
  std::vector<std::pair<double, double>> visto;
  for (double ms = 0; ms <= 14000; ms += 16) {
    const std::size_t antes_t = t;
    while (t + 1 < std::size(tramos) && tramos[t + 1].desde <= ms) ++t;
    a.mirar(tramos[t].texto, tramos[t].espera, tramos[t].completa, ms);
    const double o = a.opacidad();
    // Never a flash: from nothing to full takes many frames, each a small step.
    if (tramos[t].completa) {
      EXPECT_LE(std::abs(o - antes), 0.1) << ms;
    }
    // Anything that will change by itself is woken for in time.
    if (o != antes && t == antes_t) {
      EXPECT_LE(proximo, ms) << "sin despertar a " << ms;
    }
    const int p = a.proximo_ms(ms);
    proximo = p < 0 ? 1e9 : ms + p;
    if (o > 0) {
      EXPECT_EQ(a.texto(), tramos[t].texto) << ms;
    }
    visto.emplace_back(ms, o);
    antes = o;
  }
  auto opacidad_a = [&](double ms) {
    for (const auto& [m, o] : visto)
      if (m >= ms) return o;
    return -1.0;
  };
  for (double ms : lleno) EXPECT_EQ(opacidad_a(ms), 1) << "lleno a " << ms;
  for (double ms : nada) EXPECT_EQ(opacidad_a(ms), 0) << "nada a " << ms;
}

TEST(Aviso, LoQueCorreSinCambiarLaClaveNoLoVuelveAMostrar) {
  // The passes in the text change each look; the key (the status without them) does not.
  mv::Aviso a;
  double ms = 0;
  for (; ms <= 4000; ms += 16)
    a.mirar("reloj 5 — " + std::to_string(static_cast<long>(ms) * 1000) + " pasos", false, true, ms,
            "estado");
  EXPECT_EQ(a.opacidad(), 0) << "el texto que corre lo mantuvo a la vista";
  EXPECT_EQ(a.texto(), "reloj 5 — 4000000 pasos");  // kept up to date all the same
  // A change of the key shows it again, with the text of the moment.
  for (; ms <= 4600; ms += 16) a.mirar("reloj 5 — 1 pasos", false, true, ms, "otro estado");
  EXPECT_EQ(a.opacidad(), 1);
  EXPECT_EQ(a.texto(), "reloj 5 — 1 pasos");
}

struct Linea {
  std::vector<const char*> args;
  const char* entorno;
  mv::Orden orden;
  long ritmo;
  bool fijo;
  std::uint32_t reloj;
  bool completa;
  std::vector<std::string> ignorados;
  const char* error;  // part of the message, for INVALIDA
};

TEST(Opciones, LineaDeOrdenes) {
  using mv::Orden;
  const long R = mv::RITMO_1999;
  const Linea casos[] = {
      {{}, nullptr, Orden::EJECUTAR, R, false, 0, false, {}, ""},
      {{"--ritmo", "2000"}, nullptr, Orden::EJECUTAR, 2000, false, 0, false, {}, ""},
      {{"--ritmo=max"}, nullptr, Orden::EJECUTAR, mv::RITMO_LIBRE, false, 0, false, {}, ""},
      {{"--ritmo", "máximo"}, nullptr, Orden::EJECUTAR, mv::RITMO_LIBRE, false, 0, false, {}, ""},
      {{"--ritmo=1000000000"}, nullptr, Orden::EJECUTAR, 1000000000, false, 0, false, {}, ""},
      {{"--reloj", "4294967295"}, nullptr, Orden::EJECUTAR, R, true, 4294967295u, false, {}, ""},
      {{"--reloj=0007"}, nullptr, Orden::EJECUTAR, R, true, 7, false, {}, ""},
      {{}, "1999", Orden::EJECUTAR, R, true, 1999, false, {}, ""},
      {{"--reloj=5"}, "1999", Orden::EJECUTAR, R, true, 5, false, {}, ""},
      {{"--reloj=5"}, " 7", Orden::EJECUTAR, R, true, 5, false, {}, ""},  // the option wins
      {{}, "", Orden::EJECUTAR, R, false, 0, false, {}, ""},
      {{"--pantalla-completa"}, nullptr, Orden::EJECUTAR, R, false, 0, true, {}, ""},
      {{"x", "-r", "-", "--"},
       nullptr,
       Orden::EJECUTAR,
       R,
       false,
       0,
       false,
       {"x", "-r", "-", "--"},
       ""},
      // A long option that is none of ours is a mistyped one: refused, naming the likely one.
      {{"--rtimo", "5000"},
       nullptr,
       Orden::INVALIDA,
       0,
       false,
       0,
       false,
       {},
       "opción desconocida: --rtimo; ¿quiso decir --ritmo? (pruebe --help)"},
      {{"x", "--ritmos=3"},
       nullptr,
       Orden::INVALIDA,
       0,
       false,
       0,
       false,
       {},
       "opción desconocida: --ritmos; ¿quiso decir --ritmo?"},
      {{"--rejol=5"}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "¿quiso decir --reloj?"},
      {{"--pantalla"},
       nullptr,
       Orden::INVALIDA,
       0,
       false,
       0,
       false,
       {},
       "¿quiso decir --pantalla-completa?"},
      {{"--verison"}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "¿quiso decir --version?"},
      {{"--gris"},
       nullptr,
       Orden::INVALIDA,
       0,
       false,
       0,
       false,
       {},
       "opción desconocida: --gris (pruebe --help)"},
      {{"--help", "--ritmo=0"}, nullptr, Orden::AYUDA, R, false, 0, false, {}, ""},
      {{"-V"}, nullptr, Orden::VERSION, R, false, 0, false, {}, ""},
      // Help and version win over anything, a bad value before them included.
      {{"--ritmo", "5", "--help"}, nullptr, Orden::AYUDA, R, false, 0, false, {}, ""},
      {{"--ritmo", "-h"}, nullptr, Orden::AYUDA, R, false, 0, false, {}, ""},
      {{"--reloj=x", "x", "--version"}, nullptr, Orden::VERSION, R, false, 0, false, {}, ""},
      {{"-V", "--help"}, " 5", Orden::VERSION, R, false, 0, false, {}, ""},
      {{"--ritmo", "999"}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "--ritmo debe"},
      {{"--ritmo=-1000"}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "«-1000»"},
      {{"--ritmo=1e6"}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "de 1000 a 1000000000"},
      {{"--ritmo=99999999999999999999999"},
       nullptr,
       Orden::INVALIDA,
       0,
       false,
       0,
       false,
       {},
       "--ritmo"},
      {{"--ritmo="}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "«»"},
      {{"--ritmo"}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "falta el valor de --ritmo"},
      {{"--reloj", "4294967296"},
       nullptr,
       Orden::INVALIDA,
       0,
       false,
       0,
       false,
       {},
       "--reloj debe ser un número de segundos de 0 a 4294967295"},
      {{"--reloj", "+5"}, nullptr, Orden::INVALIDA, 0, false, 0, false, {}, "«+5»"},
      {{}, " 5", Orden::INVALIDA, 0, false, 0, false, {}, "MORVELA_RELOJ debe ser"},
      {{}, "9223372036854775807", Orden::INVALIDA, 0, false, 0, false, {}, "de 0 a 4294967295"},
  };
  for (const Linea& k : casos) {
    std::vector<const char*> argv{"morvela3"};
    argv.insert(argv.end(), k.args.begin(), k.args.end());
    const mv::LecturaOpciones l =
        mv::leer_opciones(static_cast<int>(argv.size()), argv.data(), k.entorno);
    std::string que;
    for (const char* a : k.args) que += std::string(a) + " ";
    if (k.entorno) que += std::string("MORVELA_RELOJ=") + k.entorno;
    ASSERT_EQ(l.orden, k.orden) << que << l.error;
    if (k.orden == Orden::INVALIDA) {
      EXPECT_NE(l.error.find(k.error), std::string::npos) << que << ": " << l.error;
      EXPECT_EQ(l.error.find('\n'), std::string::npos) << que;
      const std::string pista = " (pruebe --help)";  // as for an unknown argument
      EXPECT_TRUE(l.error.size() > pista.size() &&
                  l.error.compare(l.error.size() - pista.size(), pista.size(), pista) == 0)
          << que << ": " << l.error;
      continue;
    }
    if (k.orden != Orden::EJECUTAR) continue;
    EXPECT_EQ(l.ajustes.ritmo, k.ritmo) << que;
    EXPECT_EQ(l.ajustes.reloj_fijo, k.fijo) << que;
    EXPECT_EQ(l.ajustes.reloj, k.reloj) << que;
    EXPECT_EQ(l.ajustes.pantalla_completa, k.completa) << que;
    EXPECT_EQ(l.ignorados, k.ignorados) << que;
  }
}

}  // namespace
