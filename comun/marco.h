// What every program's frame shares: the 15-bit generator, the scaled draws and the title
// cards. The generator keeps its classic names inside mv, apart from the C library's.
#pragma once

#include <cstdint>

#include "grafico.h"

namespace mv {

void srand(std::uint16_t semilla);
int rand();

// rand() * n / 32768 in 32-bit arithmetic: 0 to n - 1 for n up to 32768.
inline int azar(int n) {
  return static_cast<std::int32_t>(rand()) * n / 32768;
}

// A point in the top-left rectangle that is 1/k of the screen each way; x is drawn first.
void lanzarect(std::int16_t& x, std::int16_t& y, int k);

struct Tarjeta {
  const char* textos[7];
};

// Card A with the program's own first line, and card B.
Tarjeta tarjeta_a(const char* primera);
extern const Tarjeta tarjeta_b;

// Writes the card's seven texts and waits for a key.
void portada(const Tarjeta& t);

}  // namespace mv
