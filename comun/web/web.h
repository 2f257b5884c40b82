// The browser backend: the program on a Worker of its own, the screen published for the page's
// canvas, keys, Pause, the pace and leaving handed over by the page, the beep through the
// page's Web Audio, the machine's pace and the flash limit as in the window, and the status in
// a line the page shows under the canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "ajustes.h"

namespace mv::web {

// A key the program was given when it had made so many passes.
struct Dada {
  std::uint64_t pasos;
  int tecla;
};

// Runs the program to its end, its first `adelanto` passes flat out and unseen (0: none);
// returns its status, or -1 when a program is already running. A run again (where the page
// cannot hand a running program anything) gives it the keys of `guion` at their passes, and
// stops catching up where the run it repeats stood.
int ejecutar(const char* nombre, int (*programa)(), const Ajustes& ajustes, std::uint64_t adelanto,
             std::vector<Dada> guion = {});

}  // namespace mv::web
