// The scatter programs' passes (morvela1, morvela2) many at once, where the poll countdown lets
// them go by unasked: the same pixels, draws and polls as the program's own loop, which stays
// the reference. Every draw of a pass comes straight from the pass's first state, so the next
// pass waits for one product rather than for each draw in turn.
#pragma once

#include <cstdint>

#include "grafico.h"
#include "vuelo.h"

namespace mv {

namespace vuelo1 {

// Fewer passes than this at once and the call costs more than it saves.
constexpr long UMBRAL = 64;

// The walker and its last candidate, by value, so the program's own stay in registers.
struct Sueltos {
  std::int16_t x, y, x1, y1;
};
// morvela1's.
Sueltos sueltos(std::int16_t x, std::int16_t y);
// morvela2's, the same walker in its field.
Sueltos racimo(std::int16_t x, std::int16_t y);

}  // namespace vuelo1

// Called at the top of a pass, once kbhit has let it go: makes this pass and all those the
// countdown lets by after it, and returns true; false, having done nothing, when too few go by.
//
// morvela1's pass: the step, the launch in the rectangle and the rare jump.
inline bool adelanta_sueltos(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1) {
  if (plataforma::pasos_libres < vuelo1::UMBRAL - 1 || !atajos) return false;
  const vuelo1::Sueltos s = vuelo1::sueltos(x, y);
  x = s.x, y = s.y, x1 = s.x1, y1 = s.y1;
  return true;
}

// morvela2's pass: the step, the launch in the field, the field's edge and the rare jump.
inline bool adelanta_racimo(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1) {
  if (plataforma::pasos_libres < vuelo1::UMBRAL - 1 || !atajos) return false;
  const vuelo1::Sueltos s = vuelo1::racimo(x, y);
  x = s.x, y = s.y, x1 = s.x1, y1 = s.y1;
  return true;
}

}  // namespace mv
