// Frames from the program's thread to the window's. The screen belongs to the program's
// thread; when a frame is due it copies the screen and the palette in force into a frame of its
// own and hands it over, and the window thread shows the newest frame handed. Three frames
// turn round under a mutex held only to swap two indexes, so neither thread ever waits for the
// other's copy or drawing: the program's 300 KB copy, about 60 times a second, is far below a
// hundredth of its time.
#pragma once

#include <cstdint>

#include "grafico.h"
#include "plataforma.h"

namespace mv::ventana {

struct Cuadro {
  std::uint8_t pixeles[ALTO * ANCHO];
  plataforma::Paleta paleta;  // the program's own, before any flash limit
  std::uint64_t pasos;        // passes made when it was taken: the picture after that many
  std::uint64_t numero;       // 0 before the first frame, then counts up
};

// Program thread: copies the screen as it stands and hands it over, waking the window thread.
void entregar_cuadro(std::uint64_t pasos);

// Window thread: the newest frame handed (or the blank one before any). Stays valid and
// unchanged until the next call.
const Cuadro& cuadro_actual();

}  // namespace mv::ventana
