// What the window backend's files share: the state the program thread and the window thread
// both see, and the few calls between the files. Internal to the backend.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>

#include "ajustes.h"
#include "ritmo.h"

namespace mv::ventana {

using reloj = std::chrono::steady_clock;

constexpr unsigned CAPACIDAD = 256;  // keystrokes typed ahead

// All the state the program thread and the window thread both see, in one place, by part;
// each part says who writes it.
struct Compartido {
  // Set before the program starts, read-only afterwards.
  struct {
    const char* nombre = "morvela";
    Ajustes ajustes;
    // Say the recipe as the program ends (a main), or not (benchmarks).
    bool receta_al_salir = false;
  } arranque;
  // Standard output is not a terminal: the texts go there too, until nobody reads them.
  // Set before the program starts; only the program thread clears it.
  bool eco = false;

  // The waits' lock, only for getch, delay and the Pause key's hold: whatever ends a wait (a
  // key, the end, the hold's end, a picture asked for) is set under it, then notified.
  struct {
    std::mutex m;
    std::condition_variable cv;
  } espera;

  // Keystrokes: a ring written by the window thread, read by the program thread.
  struct {
    int cola[CAPACIDAD];
    std::atomic<unsigned> escritas{0};
    std::atomic<unsigned> leidas{0};
  } teclas;

  // The end: asked for by the window closed, SIGINT or SIGTERM; the signal, for the exit status.
  struct {
    std::atomic<bool> pedido{false};
    volatile std::sig_atomic_t senal = 0;  // SIGINT or SIGTERM received, 0 if none
  } fin;

  // The Pause key's hold: the window thread sets and clears it (under espera.m); the program
  // thread stops at its next poll and its waits stand still until it is cleared.
  struct {
    std::atomic<bool> activa{false};
  } pausa;

  // PrtSc: the window thread asks, the program thread saves its picture at its next poll, when
  // pixels and passes agree.
  struct {
    std::atomic<bool> pedida{false};
  } foto;

  // The pace: the window thread sets it (the wheel), the program thread keeps to it.
  struct {
    std::atomic<long> actual{RITMO_1999};
    std::atomic<std::uint64_t> pasos_vistos{0};  // the passes as of the last look at the clock
  } ritmo;

  // The program thread's doings, for the title and the end.
  struct {
    std::atomic<int> espera{SIMULA};  // an Espera: simulating, or waiting for a key or for time
    std::atomic<int> espera_ms{0};
    // The clock the program was seeded with, from its first look at time; negative until then.
    std::atomic<long long> reloj_sembrado{-1};
    std::atomic<bool> simulando{false};  // it has polled the keyboard once: the loop has begun
    std::atomic<bool> terminado{false};
  } programa;

  int despertador = -1;  // the eventfd despertar writes
};

extern Compartido compartido;

// Milliseconds on a monotonic clock since the backend started.
double ms_desde_arranque();

// Window thread: a keystroke for the program, and the end.
void empujar_tecla(int codigo);
void pedir_fin();
// Keys that are no keystroke alone: Shift, Ctrl, Alt, Super, the locks.
bool es_modificador(int tecla);  // an SDL_Keycode

// The controls are named in the title (and the full screen's notice) for the first seconds
// of the card, until this time (ms_desde_arranque) or the first poll, whichever comes first.
constexpr double CONTROLES_MS = 8000;
bool controles_visibles(double ahora_ms);

// Window thread: the Pause key's hold, on or off.
void pausar(bool si);

// Window thread: PrtSc.
void pedir_foto();
// Program thread, between passes; or once it has ended. A picture saved as the program ends
// (al_final) says what became of it on standard error too, where it is still read.
void guardar_foto(long pasos, bool al_final = false);
// What became of the picture saved as the program ended, for standard error; empty if none.
std::string aviso_final();

// A line the title shows for a few seconds; any thread.
void avisar(const std::string& texto);
// The line in force, and until when (ms_desde_arranque) it stands; empty once it has gone.
std::string aviso_vigente(double ahora_ms, double& hasta_ms);

// The program thread's own count of passes; read by others only once it has ended.
long pasos_hechos();
// Window thread: waits up to ms for the program thread to end, and takes it in if it has.
bool recoger_programa(int ms);
// The line said on standard error when the program has ended, whatever ended it: its recipe
// and the command that makes its picture again. Only once the program thread has ended.
std::string linea_receta();
// Once the program thread has ended: a picture still asked for is saved from the screen it
// ended on, then what became of it and the recipe go to standard error.
void despedirse();
// Time the program spent in getch and delay.
reloj::duration tiempo_esperado();

// Wakes the window thread from its wait; safe in a signal handler.
void despertar();
void atender_senales();

// The beep's device: opened on the window thread when the program first asks, closed when the
// window goes.
void atender_audio();
void soltar_audio();  // the end was asked: a program waiting for the device waits no more
void cerrar_audio();

// The status's letters (á, ó...) as Latin-1, for the X title and the console font; a
// character outside Latin-1 (a dash) becomes "-".
std::string latin1(const std::string& t);

}  // namespace mv::ventana
