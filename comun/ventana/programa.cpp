// What the program calls, on its own thread: the keyboard, the waits and the clock, and what
// the shared screen asks of the backend. kbhit only counts down to the next look, about a
// millisecond of passes away; the looks find the keys, keep the pace and hand the window its
// frames.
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

long pasos = 0;  // polls that found no key, up to the countdown's last setting
reloj::duration esperado{};
Compas compas;
constexpr double PERIODO_MS = 1000.0 / 60;
constexpr double ADELANTO_MS = 4;
double cuadro_ms = -PERIODO_MS;  // when the last frame was handed

void al_dia() {
  pasos += plataforma::tomar_pasos();
}

void mirar_en(long n) {
  plataforma::fijar_pasos(n - 1);
}

}  // namespace

long pasos_hechos() {
  al_dia();
  return pasos;
}

reloj::duration tiempo_esperado() {
  return esperado;
}

namespace {

void entregar(double ahora_ms) {
  entregar_cuadro(static_cast<std::uint64_t>(pasos));
  cuadro_ms = ahora_ms;
}

// What ends the hold, or calls on it: the resume, a picture asked for, the end.
bool despierta_la_pausa() {
  return !compartido.pausa.activa.load(std::memory_order_relaxed) ||
         compartido.foto.pedida.load(std::memory_order_relaxed) ||
         compartido.fin.pedido.load(std::memory_order_relaxed);
}

// The Pause key's hold, between passes: the window gets the picture as it stands, and
// pictures asked for meanwhile are saved from here.
void detenerse() {
  entregar(ms_desde_arranque());  // which also wakes the title for the passes held
  std::unique_lock<std::mutex> l(compartido.espera.m);
  for (;;) {
    compartido.espera.cv.wait(l, despierta_la_pausa);
    if (!compartido.foto.pedida.load(std::memory_order_relaxed)) break;
    l.unlock();
    guardar_foto(pasos);
    l.lock();
  }
}

// Out of the way of kbhit, which only counts down to it. Called between passes, so a frame
// handed here, or a picture saved, is the picture after exactly `pasos` passes. Returns
// the polls until the next look.
long acompasar() {
  const long r = compartido.ritmo.actual.load(std::memory_order_relaxed);
  compartido.ritmo.pasos_vistos.store(static_cast<std::uint64_t>(pasos), std::memory_order_relaxed);
  if (!compartido.programa.simulando.load(std::memory_order_relaxed))
    compartido.programa.simulando.store(true, std::memory_order_relaxed);
  if (compartido.foto.pedida.load(std::memory_order_relaxed) ||
      compartido.pausa.activa.load(std::memory_order_relaxed)) {
    if (compartido.foto.pedida.load(std::memory_order_relaxed)) guardar_foto(pasos);
    if (compartido.pausa.activa.load(std::memory_order_relaxed)) detenerse();
    // The pace counts from here: neither the hold nor the writing is made up for.
    compas.empezar(ms_desde_arranque(), static_cast<std::uint64_t>(pasos));
  }
  const double ahora = ms_desde_arranque();
  if (ahora - cuadro_ms >= PERIODO_MS) entregar(ahora);
  // A few milliseconds ahead before sleeping: a sleep a millisecond would cost more than
  // the passes at the slower paces, and a few milliseconds of passes show as one frame anyway.
  const double falta = compas.espera(r, ahora, static_cast<std::uint64_t>(pasos));
  if (falta >= ADELANTO_MS)
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(falta));
  return Compas::tramo(r);
}

void esperando(Espera e) {
  compartido.programa.espera.store(e, std::memory_order_relaxed);
  despertar();
}

// A wait is over: the pace counts from here, so the wait keeps its real length.
void tras_esperar(reloj::time_point desde, bool espero) {
  esperado += reloj::now() - desde;
  compas.empezar(ms_desde_arranque(), static_cast<std::uint64_t>(pasos));
  if (espero) esperando(SIMULA);
  // A key typed or a picture asked for during the wait is seen at the very next poll.
  mirar_en(1);
}

bool hay_tecla_o_fin() {
  return compartido.teclas.leidas.load(std::memory_order_relaxed) !=
             compartido.teclas.escritas.load(std::memory_order_acquire) ||
         compartido.fin.pedido.load(std::memory_order_relaxed);
}

}  // namespace

}  // namespace ventana

using namespace ventana;

int plataforma::sondear() {
  al_dia();
  if (hay_tecla_o_fin()) return 1;
  if (!foto_al_dia()) {
    // The picture of these passes is the next poll's: the look waits for it.
    ++pasos;
    mirar_en(1);
    return 0;
  }
  const long n = acompasar();
  // A key or the end that came during the look's sleep or the Pause key's hold is this
  // poll's: the picture shown meanwhile is the one the program ends on.
  if (hay_tecla_o_fin()) return 1;
  ++pasos;
  mirar_en(n);
  return 0;
}

int getch() {
  al_dia();
  const auto desde = reloj::now();
  compartido.ritmo.pasos_vistos.store(static_cast<std::uint64_t>(pasos), std::memory_order_relaxed);
  // The picture stands still through a wait: the window gets it as it stands.
  if (!hay_tecla_o_fin()) entregar(ms_desde_arranque());
  std::unique_lock<std::mutex> l(compartido.espera.m);
  const bool espera = !hay_tecla_o_fin();
  if (espera) {
    esperando(ESPERA_TECLA);
    compartido.espera.cv.wait(l, hay_tecla_o_fin);
  }
  const unsigned r = compartido.teclas.leidas.load(std::memory_order_relaxed);
  tras_esperar(desde, espera);
  if (r == compartido.teclas.escritas.load(std::memory_order_acquire))
    return 0;  // closing, nothing typed
  const int c = compartido.teclas.cola[r % CAPACIDAD];
  compartido.teclas.leidas.store(r + 1, std::memory_order_release);
  return c;
}

void delay(int ms) {
  al_dia();
  const auto desde = reloj::now();
  compartido.ritmo.pasos_vistos.store(static_cast<std::uint64_t>(pasos), std::memory_order_relaxed);
  if (ms > 0) entregar(ms_desde_arranque());
  // Only waits a person notices go into the title; the beep's tenth of a second does not.
  const bool larga = ms >= 1000;
  if (larga) {
    compartido.programa.espera_ms.store(ms, std::memory_order_relaxed);
    esperando(ESPERA_TIEMPO);
  }
  // The Pause key's hold stops the wait's clock too: what is left of it is waited after.
  auto fin = reloj::now() + std::chrono::milliseconds(std::max(ms, 0));
  std::unique_lock<std::mutex> l(compartido.espera.m);
  while (!compartido.fin.pedido.load(std::memory_order_relaxed)) {
    if (compartido.pausa.activa.load(std::memory_order_relaxed)) {
      const auto t0 = reloj::now();
      compartido.espera.cv.wait(l, [] {
        return !compartido.pausa.activa.load(std::memory_order_relaxed) ||
               compartido.fin.pedido.load(std::memory_order_relaxed);
      });
      fin += reloj::now() - t0;
      continue;
    }
    if (!compartido.espera.cv.wait_until(l, fin, [] {
          return compartido.fin.pedido.load(std::memory_order_relaxed) ||
                 compartido.pausa.activa.load(std::memory_order_relaxed);
        }))
      break;
  }
  tras_esperar(desde, larga);
}

long time(long* t) {
  const long s = compartido.arranque.ajustes.reloj_fijo
                     ? static_cast<long>(compartido.arranque.ajustes.reloj)
                     : static_cast<long>(std::time(nullptr));
  if (t) *t = s;
  long long nada = -1;
  compartido.programa.reloj_sembrado.compare_exchange_strong(
      nada, s, std::memory_order_relaxed);  // the first look
  despertar();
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
  if (!compartido.eco) return;
  if (std::fwrite(s, 1, n, stdout) == n && std::fflush(stdout) == 0) return;
  compartido.eco = false;
  if (errno == EPIPE)
    std::fprintf(stderr,
                 "%s: aviso: ya nadie lee la salida estándar; los textos siguen solo en "
                 "la pantalla\n",
                 compartido.arranque.nombre);
  else if (errno != EBADF)
    std::fprintf(stderr,
                 "%s: aviso: no se pudo escribir en la salida estándar; los textos "
                 "siguen solo en la pantalla\n",
                 compartido.arranque.nombre);
}

}  // namespace plataforma

}  // namespace mv
