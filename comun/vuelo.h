// Many passes at once, where the poll countdown lets them go by unasked: the programs' own loops
// stay the reference, and these make exactly the passes those loops would make, the same
// pixels, draws and polls, only faster. Most passes of a long run are a walker wandering far
// from every lit pixel: it cannot stick or leave its box there, so only its draws and the sum
// of its moves matter, and those are taken without touching the screen.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "grafico.h"

namespace mv {

// Whether the kit may take passes at once; off, every pass runs in the program's loop.
inline bool atajos = true;

namespace vuelo {

// Fewer passes than this at once and the maps' set-up costs more than it saves.
constexpr long UMBRAL = 1L << 15;
// Where few passes of a stretch could be taken at once, the next ones are left to the
// program's loop until the countdown is down to this; a fresh countdown ends that.
inline long hasta = LONG_MAX;

// The program's state the passes change, handed in by value and back as the result, in
// registers: the program's own never has its address taken, and stays in registers through
// its loop. The candidate goes out only: every pass draws it afresh.
struct Troco {
  std::int16_t x, y, x1, y1, an, inc;
};
Troco troco(std::int16_t x, std::int16_t y, std::int16_t an, std::int16_t inc, std::int16_t basex,
            std::int16_t basey);

// Looked at once every MIRAR passes, where the countdown is a multiple of it: the program's
// loop asks every pass, and a test of the countdown it has just counted down costs it next to
// nothing, where the loads and compares of the whole question cost it a tenth.
constexpr long MIRAR = 1L << 12;
inline bool conviene() {
  const long libres = plataforma::pasos_libres;
  if (libres % MIRAR != 0) [[likely]]
    return false;
  return libres >= UMBRAL - 1 && libres <= hasta && atajos;
}

}  // namespace vuelo

// Called at the top of a pass, once kbhit has let it go: makes this pass and some of those
// the countdown lets by after it, up to all of them, and returns true; false, having done
// nothing, when the countdown lets too few go by for the set-up to pay, or the kit has left
// them to the program's loop for now (then the loop makes the pass). Inline, so that a pass left to
// the program costs two compares.
//
// morvela3's pass: the step, the launch on the circle, the box and the rare growth.
inline bool adelanta_troco(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1,
                           std::int16_t& an, std::int16_t basex, std::int16_t basey,
                           std::int16_t& inc) {
  if (!vuelo::conviene()) [[likely]]
    return false;
  const vuelo::Troco t = vuelo::troco(x, y, an, inc, basex, basey);
  x = t.x, y = t.y, x1 = t.x1, y1 = t.y1, an = t.an, inc = t.inc;
  return true;
}

namespace vuelo {

// Which way the free passes are made: the plain one works on any CPU; the vector ones only
// where the CPU has them. elegir picks one for the tests; the best the CPU has by default.
enum Via { LLANA, AVX2, AVX512 };
bool disponible(Via v);
Via mejor();
void elegir(Via v);

// A free run made the way v, for the tests: up to k passes from the generator's state s, stopped
// before the first whose further draw gives azar(n) == valor; the state after the passes made,
// the sum of their moves and how many.
struct Tramo {
  std::uint32_t s;
  int dx, dy;
  long pasos;
};
Tramo tramo(Via v, std::uint32_t s, long k, int n, int valor);

// Where set, each pass at which a free run stopped short before a rare draw, counted from the
// first pass (0) of the countdown then running: the tests aim a run's end at them.
inline std::vector<long>* cortes = nullptr;

}  // namespace vuelo

}  // namespace mv
