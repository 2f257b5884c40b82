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

namespace mv::ventana {

using reloj = std::chrono::steady_clock;

// Set before the program starts, read-only afterwards.
extern const char* nombre_programa;
extern Ajustes ajustes;
extern bool eco;  // standard output is not a terminal: the texts go there too

// Milliseconds on a monotonic clock since the backend started.
double ms_desde_arranque();

// Keystrokes: a ring written by the window thread, read by the program thread.
constexpr unsigned CAPACIDAD = 256;
extern int cola[CAPACIDAD];
extern std::atomic<unsigned> escritas;
extern std::atomic<unsigned> leidas;
extern std::atomic<bool> terminar;  // window closed, SIGINT or SIGTERM
extern std::mutex espera_m;         // only for the waits: getch and delay
extern std::condition_variable espera_cv;
void empujar_tecla(int codigo);
void pedir_fin();
// Keys that are no keystroke alone: Shift, Ctrl, Alt, Super, the locks.
bool es_modificador(int tecla);  // an SDL_Keycode

// The pace: the window thread sets it (the wheel), the program thread keeps to it.
extern std::atomic<long> ritmo;
extern std::atomic<std::uint64_t> pasos_vistos;  // the passes as of the last look at the clock

// What the program is doing, for the title: simulating, or waiting for a key or for time.
extern std::atomic<int> estado_programa;  // an Espera
extern std::atomic<int> espera_programa_ms;

// The controls are named in the title (and the full screen's notice) for the first seconds
// of the card, until this time (ms_desde_arranque) or the first poll, whichever comes first.
constexpr double CONTROLES_MS = 8000;
bool controles_visibles(double ahora_ms);

// The clock the program was seeded with, from its first look at time; negative until then.
extern std::atomic<long long> reloj_sembrado;
// The loop has begun: the program has polled the keyboard once.
extern std::atomic<bool> simulando;

// The Pause key's hold: the window thread sets and clears it (under espera_m); the program
// thread stops at its next poll and its waits stand still until it is cleared.
extern std::atomic<bool> en_pausa;
void pausar(bool si);

// PrtSc: the window thread asks, the program thread saves its picture at its next poll, when
// pixels and passes agree.
extern std::atomic<bool> foto_pedida;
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
long sondeos_hechos();
extern std::atomic<bool> programa_terminado;
// Window thread: waits up to ms for the program thread to end, and takes it in if it has.
bool recoger_programa(int ms);
// The line said on standard error when the program has ended, whatever ended it: its recipe
// and the command that makes its picture again. Only once the program thread has ended.
std::string linea_receta();
extern bool receta_al_salir;  // say it (a program's main), or not (benchmarks)
// Once the program thread has ended: a picture still asked for is saved from the screen it
// ended on, then what became of it and the recipe go to standard error.
void despedirse();
// Time the program spent in getch and delay.
reloj::duration tiempo_esperado();

// Wakes the window thread from its wait; safe in a signal handler.
void despertar();
extern int despertador;                   // the eventfd despertar writes
extern volatile std::sig_atomic_t senal;  // SIGINT or SIGTERM received, 0 if none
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
