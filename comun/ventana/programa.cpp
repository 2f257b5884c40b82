// What the program calls, on its own thread: the keyboard, the waits and the clock, and what
// the shared screen asks of the backend. Its hot path (kbhit) touches only the key counters
// and a countdown to the next look at the clock; the looks keep the pace and hand the window
// its frames.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include "compartido.h"
#include "cuadros.h"
#include "grafico.h"
#include "plataforma.h"
#include "ritmo.h"

namespace mv {

namespace ventana {

namespace {

long sondeos = 0;
reloj::duration esperado{};
Compas compas;
long hasta_mirar = 1;  // passes to go before the next look at the clock
constexpr double PERIODO_MS = 1000.0 / 60;
double cuadro_ms = -PERIODO_MS;  // when the last frame was handed

}  // namespace

long sondeos_hechos() {
  return sondeos;
}

reloj::duration tiempo_esperado() {
  return esperado;
}

namespace {

void entregar(double ahora_ms) {
  entregar_cuadro(static_cast<std::uint64_t>(sondeos));
  cuadro_ms = ahora_ms;
}

// Out of the way of kbhit, which only counts down to it. Called between passes, so a frame
// handed here is the picture after exactly `sondeos` passes.
[[gnu::noinline]] void acompasar() {
  const long r = ritmo.load(std::memory_order_relaxed);
  pasos_vistos.store(static_cast<std::uint64_t>(sondeos), std::memory_order_relaxed);
  const double ahora = ms_desde_arranque();
  if (ahora - cuadro_ms >= PERIODO_MS) entregar(ahora);
  const double falta = compas.espera(r, ahora, static_cast<std::uint64_t>(sondeos));
  if (falta > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(falta));
  hasta_mirar = Compas::tramo(r);
}

void esperando(Espera e) {
  estado_programa.store(e, std::memory_order_relaxed);
  despertar();
}

// A wait is over: the pace counts from here, so the wait keeps its real length.
void tras_esperar(reloj::time_point desde, bool espero) {
  esperado += reloj::now() - desde;
  compas.empezar(ms_desde_arranque(), static_cast<std::uint64_t>(sondeos));
  if (espero) esperando(SIMULA);
}

bool hay_tecla_o_fin() {
  return leidas.load(std::memory_order_relaxed) != escritas.load(std::memory_order_acquire) ||
         terminar.load(std::memory_order_relaxed);
}

}  // namespace

}  // namespace ventana

using namespace ventana;

int kbhit() {
  if (leidas.load(std::memory_order_relaxed) != escritas.load(std::memory_order_relaxed) ||
      terminar.load(std::memory_order_relaxed))
    return 1;
  if (--hasta_mirar == 0) acompasar();
  ++sondeos;
  return 0;
}

int getch() {
  const auto desde = reloj::now();
  // The picture stands still through a wait: the window gets it as it stands.
  if (!hay_tecla_o_fin()) entregar(ms_desde_arranque());
  std::unique_lock<std::mutex> l(espera_m);
  const bool espera = !hay_tecla_o_fin();
  if (espera) {
    esperando(ESPERA_TECLA);
    espera_cv.wait(l, hay_tecla_o_fin);
  }
  const unsigned r = leidas.load(std::memory_order_relaxed);
  tras_esperar(desde, espera);
  if (r == escritas.load(std::memory_order_acquire)) return 0;  // closing, nothing typed
  const int c = cola[r % CAPACIDAD];
  leidas.store(r + 1, std::memory_order_release);
  return c;
}

void delay(int ms) {
  const auto desde = reloj::now();
  if (ms > 0) entregar(ms_desde_arranque());
  // Only waits a person notices go into the title; the beep's tenth of a second does not.
  const bool larga = ms >= 1000;
  if (larga) {
    espera_programa_ms.store(ms, std::memory_order_relaxed);
    esperando(ESPERA_TIEMPO);
  }
  std::unique_lock<std::mutex> l(espera_m);
  espera_cv.wait_for(l, std::chrono::milliseconds(std::max(ms, 0)),
                     [] { return terminar.load(std::memory_order_relaxed); });
  tras_esperar(desde, larga);
}

long time(long* t) {
  const long s =
      ajustes.reloj_fijo ? static_cast<long>(ajustes.reloj) : static_cast<long>(std::time(nullptr));
  if (t) *t = s;
  return s;
}

namespace plataforma {

void entrar() {}

void salir() {
  std::fflush(stdout);
}

void antes_de_borrar() {}

// Flushed at once, so a pipe (morvela4 | tee radios.txt) follows the run and keeps every
// text even if the program is killed. A reader that went away is said once; a standard output
// that was closed from the start says nothing.
void texto_escrito(const char* s, std::size_t n) {
  if (!eco) return;
  if (std::fwrite(s, 1, n, stdout) == n && std::fflush(stdout) == 0) return;
  eco = false;
  if (errno == EPIPE)
    std::fprintf(stderr,
                 "%s: aviso: ya nadie lee la salida estándar; los textos siguen solo en "
                 "la pantalla\n",
                 nombre_programa);
  else if (errno != EBADF)
    std::fprintf(stderr,
                 "%s: aviso: no se pudo escribir en la salida estándar; los textos "
                 "siguen solo en la pantalla\n",
                 nombre_programa);
}

}  // namespace plataforma

}  // namespace mv
