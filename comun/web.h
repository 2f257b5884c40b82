// The browser backend: the screen on the page's canvas, keys from the page, the beep through
// Web Audio, the machine's pace and the flash limit as in the window, and the status in a
// line the page shows under the canvas.
#pragma once

#include <cstdint>

#include "ajustes.h"

namespace mv::web {

// Runs the program to its end; returns its status, or -1 when a program is already running.
int ejecutar(const char* nombre, int (*programa)(), const Ajustes& ajustes);

// Every run from now on does its first n passes flat out and unseen (0: none).
void fijar_adelanto(std::uint64_t n);

// What the page hands over while a program runs.
void tecla(int codigo);
void fijar_ritmo(long ritmo);
void rueda(bool arriba);  // doubles or halves the pace

long ritmo();
std::uint64_t sondeos();  // passes of the current or last run

}  // namespace mv::web
