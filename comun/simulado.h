// The headless backend: the same screen in memory, a virtual clock that delay advances at
// once, scripted keystrokes and a record of the speaker. Tests and tools run the real
// program code on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv::simulado {

struct Guion {
  long segundos = 0;  // what time() returns before any delay
  // Keystrokes in order: each one waits until kbhit has reported "nothing" this many times
  // since the previous keystroke was taken. A getch with nothing due takes the next one at
  // once, as a user pressing a key during the wait. Once the script is used up, kbhit always
  // reports a key and getch returns at once, so every run ends.
  std::vector<long> teclas;
  // A getch with nothing due answers at once without using the script (pauses, not the card).
  bool responder_esperas = false;
  std::function<void(long paso)> tras_paso;  // after each kbhit that reported nothing
  // For callers that need only some of those polls, at the cost of a compare on the others:
  // en_cita(c) runs where the picture after c - 1 passes is up: after the poll that brings the
  // count to c or, when that poll is in the middle of a pass, at the next one (the screen is
  // then the same for c - 1 and c passes). It returns the count it wants next (one not past c:
  // no more calls).
  long cita = 0;
  std::function<long(long paso)> en_cita;
  std::function<void()> antes_de_borrar;
};

struct Sonido {
  long ms;  // virtual time
  int hz;   // 0: off
};

struct Resultado {
  int estado = 0;
  long pasos = 0;  // kbhit calls that reported nothing: the simulation's passes
  long ms = 0;     // virtual time at the end
  int getch = 0;   // keystrokes taken
  std::vector<Sonido> sonidos;
  std::string texto;     // everything printf wrote
  bool cerrado = false;  // closegraph was called
};

Resultado correr(int (*programa)(), const Guion& guion);

// The screen as it stands (0 outside), and the 16 colours as shown, 6-bit levels.
int pixel(int x, int y);
void colores(std::uint8_t rgb[16][3]);

}  // namespace mv::simulado
