// What the browser backend's files share: the run's state, in one struct with its phase, and
// the few calls between the files. Internal to the backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ajustes.h"
#include "parpadeo.h"
#include "plataforma.h"
#include "ritmo.h"
#include "web.h"

namespace mv::web {

// Where a run stands. A run that catches up ?pasos= starts catching up; a program's first run
// on this page is preceded by rounds of it unseen, warming (below); held is a pause of the
// page's Pause key; leaving, every poll finds a key and no wait waits, so any program, even
// in a pause that would take a key for itself, runs to its end at once.
enum class Fase { quieta, calentando, alcanzando, corriendo, retenida, dejando };

constexpr unsigned CAPACIDAD = 256;
// kbhit is the simulation's heartbeat: it looks at the clock only every so many polls, keeps
// the pace there, takes what the page handed over and publishes a frame once a frame's time
// has gone by.
constexpr long PASOS_POR_MIRADA = 4096;
constexpr double PERIODO_MS = 16;
constexpr long TRAMO_ADELANTO = 1L << 20;
constexpr double CIFRAS_MS = 1;  // how often the page's counts are brought up to date
// The browser compiles a function anew, optimized, only once it has run a while, and the new
// code serves its later calls alone: a run, which never calls its program again, would walk
// on the first, plain code to its end. So each program's first run is preceded by rounds of
// it unseen; keys, Pause, a picture or a pace asked for meanwhile wait for the run itself.
constexpr double RONDA_MS = 25;
constexpr double TOPE_MS = 1000;

// The run as the web backend keeps it, in one place: what the phase allows follows from it.
struct Ejecucion {
  Fase fase = Fase::quieta;
  bool fin_de_ronda = false;  // a warming round's time is up: it ends as a left run does
  bool dejada = false;        // the page left, during the warming too
  const char* nombre = "";
  Ajustes ajustes;
  long ritmo = RITMO_1999;

  int cola[CAPACIDAD] = {};  // keys, taken from the page at the clock's looks
  unsigned escritas = 0;
  unsigned leidas = 0;

  std::uint64_t pasos = 0;  // polls that found no key, up to the last arming
  double ultimo_cuadro = 0;
  double cifras_ms = 0;
  Compas compas;
  Medidor medidor;
  Parpadeo* parpadeo = nullptr;

  bool sembrado = false;  // the program has asked the clock, which said semilla
  std::uint32_t semilla = 0;

  // The Pause key, as the BIOS had it: the program is held at its next poll, and the next
  // key lets it go and is swallowed.
  bool pausa_pedida = false;
  // A picture asked for: made at the next poll, where it is the one morvelafoto makes for
  // the passes so far.
  bool foto_pedida = false;
  bool visto = false;      // the page has put up the first frame of a catch-up
  bool en_sondeo = false;  // standing at a poll, between passes

  // ?pasos=N: every run does its first N passes flat out and unseen, keys and waits answered
  // as morvelafoto answers them, so that the first frame shown is the picture morvelafoto
  // makes at N passes; the pace counts from there.
  std::uint64_t adelanto = 0;
  double adelanto_desde_ms = 0;
  // A run again, where the page cannot hand a running program anything (no shared memory):
  // the keys it had been given, each at the passes it was given at, and the catch-up ends
  // where it last stood, waiting for a key there if that is what it did.
  std::vector<Dada> guion;
  std::size_t guion_dado = 0;
  double fin_calentar = 0;

  // The line under the canvas: the program, the pace, the recipe and, while it waits, what for.
  Espera espera = SIMULA;
  int espera_ms = 0;
  std::int64_t reloj_visto = -1;
  double estado_ms = 0;
  std::string estado_visto;
};

extern Ejecucion corrida;

inline bool calentando() {
  return corrida.fase == Fase::calentando;
}
inline bool alcanzando() {
  return corrida.fase == Fase::alcanzando || corrida.fase == Fase::calentando;
}
// Every poll finds a key and no wait waits.
inline bool sin_esperas() {
  return corrida.fase == Fase::dejando || corrida.fin_de_ronda;
}

// The passes so far, at any moment.
inline std::uint64_t hechos() {
  return corrida.pasos + static_cast<std::uint64_t>(plataforma::pasos_dados());
}

inline bool hay_tecla() {
  return !calentando() && corrida.leidas != corrida.escritas;
}

// The clock is looked at again at the nth poll from here, or at the next when a key or the
// page's leaving already waits for it.
inline void armar(long n) {
  corrida.pasos = hechos();
  plataforma::fijar_pasos(hay_tecla() || sin_esperas() ? 0 : n - 1);
}

// eventos.cpp
void dejar();
void atender();
void dar_guion();
// sondeo.cpp
void alcanzar();
// cuadros.cpp
void publicar_cifras(double ahora);
void pintar();
void entregar_foto();
// estado.cpp
void mostrar_estado();
void estado(Espera e, int ms = 0);
// esperas.cpp
double retener();
void esperar_hasta(double fin_ms, bool despertable);
void tras_esperar();
void esperar_a_la_pagina();

}  // namespace mv::web
