// The seam between the shared screen and a backend: what the shared code asks of whichever
// backend is linked in, and what it offers the backend to show. Programs never include this.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "grafico.h"
#include "vuelo.h"

namespace mv::plataforma {

// kbhit's countdown, kept by the backend: pasos_libres as last set, and the passes it has
// let go by since. Inside sondear the countdown stands one past the last of them.
inline long pasos_fijados = 0;
inline void fijar_pasos(long n) {
  pasos_libres = pasos_fijados = n;
  vuelo::hasta = LONG_MAX;
}
inline long pasos_dados() {
  return pasos_fijados - std::max(pasos_libres, 0L);
}
// The passes let go by, taken in: the count starts again from here.
inline long tomar_pasos() {
  const long n = pasos_dados();
  fijar_pasos(std::max(pasos_libres, 0L));
  return n;
}

// The picture after n passes is the one a key at poll n + 1 leaves, and so is whatever is taken
// at a pass count: a frame, a sample, a saved picture, a held pause. At a poll of the loop that
// is the screen as it stands. At a poll in the middle of a pass the key would wait for the
// loop's next poll while the pass goes on, so there the picture is not yet up: whatever is due
// waits for the next poll, where it is the same for n and n + 1.
inline bool foto_al_dia() {
  return !a_medio_paso;
}

// Supplied by the backend.
void entrar();                                     // initgraph: the screen is about to be used
void salir();                                      // closegraph
void antes_de_borrar();                            // a clear is about to wipe the picture
void texto_escrito(const char* s, std::size_t n);  // console text, after it is drawn

using Paleta = std::array<std::array<std::uint8_t, 3>, 16>;  // 6-bit levels, r g b

// Supplied by the shared screen, for the program's thread: a backend that shows the screen
// from another one takes copies there.
// The 16 colours as currently shown, 6-bit levels: rgb[c] = {r, g, b}.
void colores(std::uint8_t rgb[16][3]);
Paleta paleta();
// Counts completed DAC register writes, so a backend can tell the palette moved.
std::uint64_t escrituras_dac();
// The standard levels of the 256 DAC registers.
void reiniciar_dac();

}  // namespace mv::plataforma
