// Headless passes per second of one program, and its peak memory. With --pasadas, times
// exactly N passes, so two builds can be compared on the same run. With --repetir, replays
// exactly N passes instead and says how much of them the program spent in its own waits,
// so that a window run of N passes can be measured on simulation time alone.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grafico.h"
#include "marco.h"
#include "programas.h"
#include "simulado.h"

namespace {

int uso() {
  std::fputs(
      "uso: banco_simulado PROGRAMA [--segundos S] [--reloj R]\n"
      "       pasos por segundo sin ventana (unos S segundos de pasadas, 2 si no se indica)\n"
      "     banco_simulado PROGRAMA --pasadas N [--reloj R]\n"
      "       pasos por segundo sin ventana en exactamente N pasadas\n"
      "     banco_simulado PROGRAMA --repetir N [--reloj R]\n"
      "       repite N pasadas y dice cuántos milisegundos esperó el programa en ellas\n"
      "     banco_simulado PROGRAMA --antes-de-esperar N [--reloj R]\n"
      "       cuántas pasadas hace el programa, de las N primeras, antes de su primera\n"
      "       espera (pitidos, pausas, reinicios), con un 2 % de holgura hacia abajo\n",
      stderr);
  return 2;
}

mv::simulado::Resultado correr(const mv::Programa& p, long reloj, long pasos) {
  mv::simulado::Guion g;
  g.segundos = reloj;
  g.teclas = {0, pasos};       // the card's key at once, the end after that many passes
  g.responder_esperas = true;  // morvela41's pauses take a key at once
  return mv::simulado::correr(p.principal, g);
}

// What the run left, in one number: the screen, the generator and the passes, and what a
// screen and a generator can leave out: the palette shown (morvela5's), the time waited (the
// restarts and pauses), the sounds and the text. Under valgrind, which works long double out
// in double precision, a trunk program can make another run.
unsigned long long huella(const mv::simulado::Resultado& r) {
  unsigned long long h = 1469598103934665603ull;
  const auto mezclar = [&](unsigned long long v) { h = (h ^ v) * 1099511628211ull; };
  for (std::uint8_t p : mv::pixeles) mezclar(p);
  mezclar(mv::estado_rand);
  mezclar(static_cast<unsigned long long>(r.pasos));
  std::uint8_t rgb[16][3];
  mv::simulado::colores(rgb);
  for (const auto& c : rgb)
    for (std::uint8_t v : c) mezclar(v);
  mezclar(static_cast<unsigned long long>(r.ms));
  for (const mv::simulado::Sonido& s : r.sonidos) {
    mezclar(static_cast<unsigned long long>(s.ms));
    mezclar(static_cast<unsigned long long>(s.hz));
  }
  for (char c : r.texto) mezclar(static_cast<unsigned char>(c));
  return h;
}

long memoria_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return uso();
  const mv::Programa* p = mv::buscar_programa(argv[1]);
  if (!p) {
    std::fprintf(stderr, "banco_simulado: programa desconocido: %s\n", argv[1]);
    return 2;
  }
  double segundos = 2;
  long reloj = 0, repetir = -1, pasos_fijos = -1, antes_de_esperar = -1;
  for (int i = 2; i < argc; ++i) {
    if (i + 1 >= argc) return uso();
    if (!std::strcmp(argv[i], "--segundos"))
      segundos = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--reloj"))
      reloj = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--repetir"))
      repetir = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--pasadas"))
      pasos_fijos = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--antes-de-esperar"))
      antes_de_esperar = std::atol(argv[++i]);
    else
      return uso();
  }
  if (repetir >= 0) {
    const long ms = correr(*p, reloj, repetir).ms;
    // Whether the very last pass waited: then a key pressed meanwhile waited with it.
    const long antes = repetir > 0 ? correr(*p, reloj, repetir - 1).ms : 0;
    std::printf("espera_ms=%ld espera_al_final=%d\n", ms, ms > antes ? 1 : 0);
    return 0;
  }
  if (antes_de_esperar >= 0) {
    // A run of m passes that waited has its first wait within them: the count sought lies
    // below. Doubling, then halving to within 2 %, keeps the runs few and each about as long.
    const auto espera = [&](long m) { return correr(*p, reloj, m).ms > 0; };
    long bajo = 0, alto = 1;
    while (alto < antes_de_esperar && !espera(alto)) bajo = alto, alto *= 2;
    if (alto >= antes_de_esperar) {
      alto = antes_de_esperar;
      if (!espera(alto)) bajo = alto;
    }
    while (alto - bajo > std::max(1L, bajo / 50)) {
      const long m = bajo + (alto - bajo) / 2;
      (espera(m) ? alto : bajo) = m;
    }
    std::printf("antes_de_esperar=%ld\n", bajo);
    return 0;
  }
  if (segundos <= 0) return uso();

  using reloj_t = std::chrono::steady_clock;
  double s = 0;
  mv::simulado::Resultado r;
  auto medir = [&](long pasos) {
    const auto t0 = reloj_t::now();
    r = correr(*p, reloj, pasos);
    s = std::chrono::duration<double>(reloj_t::now() - t0).count();
  };
  if (pasos_fijos >= 0) {
    medir(pasos_fijos);
  } else {
    // Grow the run until it lasts about as long as asked.
    for (long pasos = 100000;;) {
      medir(pasos);
      if (s >= segundos * 0.8 || pasos > 4'000'000'000L) break;
      const double factor = s > 0.01 ? segundos / s : 100;
      pasos = static_cast<long>(pasos * std::min(factor * 1.05, 100.0));
    }
  }
  std::printf("pasos=%ld segundos=%.3f pasos_s=%.0f espera_ms=%ld memoria_kib=%ld huella=%016llx\n",
              r.pasos, s, r.pasos / s, r.ms, memoria_kib(), huella(r));
  return 0;
}
