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
void rueda(bool arriba);  // the next round pace up or down (ritmo.h)
void abandonar();         // ends the run now, whatever the program waits for

long ritmo();
std::uint64_t sondeos();  // passes of the current or last run

// The Pause key: holds the program at its next poll until the next key, which is swallowed.
void pausa();
// Hands the page the picture and its recipe (Module.morvelaFoto) at a poll: now when the
// program stands at one (true), else at its next.
bool pedir_foto();
std::int64_t reloj();  // the second the program seeded from; -1 before it has

// The frame last drawn, shrunk to an x al as the window shrinks its picture (each pixel the
// mean of the 6-bit levels it covers): an x al pixels r g b a, valid until the next call.
const std::uint8_t* reducido(int an, int al);

}  // namespace mv::web
