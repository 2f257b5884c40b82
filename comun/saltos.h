// The generator's jump-ahead, for the kit's loops that take many passes at once: the state after
// k draws worked out straight from the present one, so the draws of a pass come side by side
// instead of each waiting for the one before it.
#pragma once

#include <cstdint>

#include "marco.h"

namespace mv::salto {

// The generator after k draws from s is a[k]·s + c[k] (mod 2^32), for k below TABLA.
constexpr int TABLA = 128;
struct Saltos {
  std::uint32_t a[TABLA], c[TABLA];
  constexpr Saltos() : a{}, c{} {
    a[0] = 1;
    c[0] = 0;
    for (int k = 1; k < TABLA; ++k) {
      a[k] = a[k - 1] * RAND_MUL;
      c[k] = c[k - 1] * RAND_MUL + 1u;
    }
  }
};
inline constexpr Saltos saltos;

constexpr std::uint32_t tras(std::uint32_t s, int k) {
  return s * saltos.a[k] + saltos.c[k];
}

}  // namespace mv::salto
