// The program's waits, which are real waits on the Worker: for a key, for a time, in a pause,
// and for the page to show the first frame of a catch-up.
#include <emscripten.h>

#include <algorithm>
#include <ctime>

#include "corrida.h"
#include "grafico.h"
#include "puente.h"

namespace mv::web {

// Holds the program where it stands until the key that ends the pause; returns how long, so
// a wait it interrupted keeps the time it had left. Nothing is painted meanwhile: the picture
// and the shown palette stay as they were.
double retener() {
  const double desde = emscripten_get_now();
  const Fase antes = corrida.fase;
  corrida.fase = Fase::retenida;
  mostrar_estado();
  puente::pausa(true);
  while (corrida.pausa_pedida && corrida.fase == Fase::retenida) {
    puente::esperar(1000);
    atender();
    if (corrida.foto_pedida && corrida.sembrado && corrida.en_sondeo)
      entregar_foto();  // held at a poll
  }
  if (corrida.fase == Fase::retenida) corrida.fase = antes;
  mostrar_estado();
  puente::pausa(false);
  return emscripten_get_now() - desde;
}

// Sleeps until fin_ms at most, waking for a held palette so it shows at its allowed moment.
void esperar_hasta(double fin_ms, bool despertable) {
  for (;;) {
    atender();
    if (corrida.pausa_pedida) fin_ms += retener();
    const double ahora = emscripten_get_now();
    if (ahora >= fin_ms || sin_esperas() || (despertable && hay_tecla())) return;
    double hasta = fin_ms;
    if (corrida.parpadeo->pendiente()) hasta = std::min(hasta, corrida.parpadeo->libre_desde_ms());
    puente::esperar(std::max(hasta - ahora, 0.5));
    if (corrida.parpadeo->pendiente() && emscripten_get_now() >= corrida.parpadeo->libre_desde_ms())
      pintar();
  }
}

// The program is waiting no more: the pace counts from here, so the wait keeps its length.
void tras_esperar() {
  corrida.compas.empezar(emscripten_get_now(), hechos());
  estado(SIMULA);
}

// The first frame of ?pasos= stays until the page has put it up, so what the page shows
// first, and the passes it reads then, are the picture's.
void esperar_a_la_pagina() {
  corrida.visto = false;
  for (;;) {
    atender();
    if (corrida.visto || sin_esperas()) return;
    puente::esperar(1000);
  }
}

}  // namespace mv::web

namespace mv {

using namespace web;

int getch() {
  if (alcanzando() && !calentando()) {
    dar_guion();
    if (!hay_tecla()) {
      // A run again that stood here, waiting, goes on waiting; any other is answered as
      // morvelafoto answers it.
      if (corrida.guion.empty() || hechos() < corrida.adelanto) return 13;
      alcanzar();
    }
  } else if (calentando() && !hay_tecla()) {
    return 13;
  }
  pintar();
  if (!hay_tecla() && !sin_esperas()) {
    estado(ESPERA_TECLA);
    while (!hay_tecla() && !sin_esperas()) esperar_hasta(emscripten_get_now() + 1000, true);
    tras_esperar();
  }
  return hay_tecla() ? corrida.cola[corrida.leidas++ % CAPACIDAD] : 0;
}

void delay(int ms) {
  if (alcanzando()) return;
  pintar();
  if (ms >= 1000) estado(ESPERA_TIEMPO, ms);
  esperar_hasta(emscripten_get_now() + ms, false);
  tras_esperar();
}

void sound(int hz) {
  if (!alcanzando()) puente::sonar(hz);
}

void nosound() {
  puente::callar();
}

long time(long* t) {
  // The clock's low 32 bits, which hold the 16 the programs seed from. Kept unsigned: wasm's
  // long is 32-bit, so from 2^31 on the program's own copy reads as negative.
  const std::uint32_t s = corrida.ajustes.reloj_fijo
                              ? corrida.ajustes.reloj
                              : static_cast<std::uint32_t>(std::time(nullptr));
  const long l = static_cast<long>(s);
  if (t) *t = l;
  corrida.sembrado = true;
  corrida.semilla = s;
  corrida.reloj_visto = s;
  return l;
}

namespace plataforma {
void entrar() {}

void salir() {
  puente::callar();
  pintar();
}

void antes_de_borrar() {}

void texto_escrito(const char*, std::size_t) {}

}  // namespace plataforma

}  // namespace mv
