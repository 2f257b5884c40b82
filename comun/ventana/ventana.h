// The window backend: the screen in a desktop window (SDL2), keys from it, the beep through
// its audio. The program runs on its own thread so showing the picture never slows it down.
#pragma once

#include <vector>

#include "ajustes.h"

namespace mv::ventana {

struct Opciones {
  Ajustes ajustes;
  // Keystrokes injected this many milliseconds after the start, as if typed (benchmarks).
  std::vector<int> teclas_ms;
  // When set, receives the number of kbhit calls that reported nothing.
  long* pasos = nullptr;
  // When set, receives the milliseconds from the last injected keystroke to the program's end.
  double* latencia_ms = nullptr;
  // When set, receives the milliseconds the program spent waiting in getch and delay.
  double* espera_ms = nullptr;
  // The window's first size, when not the one chosen for the screen (benchmarks).
  int ancho = 0, alto = 0;
};

// Opens the window, runs the program in it and returns its status. When graphics cannot be
// entered, says why on standard error and returns 1.
int ejecutar(const char* nombre, int (*programa)(), const Opciones& opciones = {});

// A program's main: reads the command line (help, version, the pace, the clock...) and runs
// the program in its window. Bad options are refused with status 2 before any window opens.
int principal(const char* nombre, int (*programa)(), int argc, char** argv);

}  // namespace mv::ventana
