// What every program's frame shares: the 15-bit generator, the scaled draws and the title
// cards. The generator keeps its classic names inside mv, apart from the C library's.
#pragma once

#include <cstdint>

#include "grafico.h"

namespace mv {

// Inline, with its state here: every pass draws several times, and a call per draw cost
// more than the draw itself.
inline std::uint32_t estado_rand = 1;
constexpr std::uint32_t RAND_MUL = 22695477u;

inline void srand(std::uint16_t semilla) {
  estado_rand = semilla;
}

inline int rand() {
  estado_rand = estado_rand * RAND_MUL + 1u;
  return static_cast<int>((estado_rand >> 16) & 0x7FFF);
}

// rand() * n / 32768 in 32-bit arithmetic, from the state that draw leaves: 0 to n - 1 for n
// up to 32768, and past it for n up to 65536 (the programs go to 35000). Worked on the draw's
// bits where they stand in the state, shifted once: the same value, an instruction less.
constexpr int azar_de(std::uint32_t estado, int n) {
  return static_cast<int>((std::uint64_t{estado & 0x7FFF0000u} * static_cast<std::uint32_t>(n)) >>
                          31);
}

inline int azar(int n) {
  rand();
  return azar_de(estado_rand, n);
}

// The next two draws of azar(n), the same as two calls. The second state is worked out from
// the present one (m·m·s + m + 1, all mod 2^32), so the two products run side by side
// instead of the second waiting for the first.
inline void azar2(int n, int& primero, int& segundo) {
  const std::uint32_t s = estado_rand;
  const std::uint32_t s1 = s * RAND_MUL + 1u;
  const std::uint32_t s2 = s * (RAND_MUL * RAND_MUL) + (RAND_MUL + 1u);
  estado_rand = s2;
  primero = azar_de(s1, n);
  segundo = azar_de(s2, n);
}

// A point in the top-left rectangle that is 1/k of the screen each way; x is drawn first.
// Inline, so the caller's point never has its address taken and can stay in registers.
inline void lanzarect(std::int16_t& x, std::int16_t& y, int k) {
  x = static_cast<std::int16_t>(azar(getmaxx() / k));
  y = static_cast<std::int16_t>(azar(getmaxy() / k));
}

struct Tarjeta {
  const char* textos[7];
};

// Card A with the program's own first line, and card B.
Tarjeta tarjeta_a(const char* primera);
extern const Tarjeta tarjeta_b;

// Writes the card's seven texts and waits for a key.
void portada(const Tarjeta& t);

}  // namespace mv
