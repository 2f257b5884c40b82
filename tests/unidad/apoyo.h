// What the unit tests share: running code on the headless backend, reaching any generator
// value through the real generator, and watching the screen change pass by pass.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "../pantalla.h"
#include "grafico.h"
#include "marco.h"
#include "simulado.h"

namespace prueba {

// Runs f as if it were a program, so printf, closegraph and the clears reach the backend.
inline std::function<void()>& cuerpo() {
  static std::function<void()> f;
  return f;
}
inline mv::simulado::Resultado dentro(std::function<void()> f, mv::simulado::Guion g = {}) {
  cuerpo() = std::move(f);
  return mv::simulado::correr(
      [] {
        cuerpo()();
        return 0;
      },
      g);
}

// A state from which the next rand() returns a given value: srand(semilla), then `saltos`
// draws. The generator takes only 16-bit seeds, so every value is found among the first
// draws after each seed.
struct EstadoGenerador {
  std::uint16_t semilla;
  int saltos;
  void poner() const {
    mv::srand(semilla);
    for (int i = 0; i < saltos; ++i) mv::rand();
  }
};

inline const std::vector<EstadoGenerador>& estados() {
  static const std::vector<EstadoGenerador> tabla = [] {
    std::vector<EstadoGenerador> t(32768, EstadoGenerador{0, -1});
    int faltan = 32768;
    for (int s = 0; s < 65536 && faltan > 0; ++s) {
      mv::srand(static_cast<std::uint16_t>(s));
      for (int j = 0; j < 32; ++j) {
        const int v = mv::rand();
        if (t[v].saltos < 0) {
          t[v] = {static_cast<std::uint16_t>(s), j};
          --faltan;
        }
      }
    }
    return t;
  }();
  return tabla;
}

// Puts the generator where its next rand() is v; fails the test if no state was found.
inline void antes_de_valor(int v) {
  const EstadoGenerador& e = estados().at(v);
  ASSERT_GE(e.saltos, 0) << "sin estado para el valor " << v;
  e.poner();
}

struct Cambio {
  int i;  // y * ANCHO + x
  std::uint8_t antes, ahora;
};

// The pixels that changed since `antes` within columns 0..ancho-1 and rows 0..alto-1,
// appended to `cambios`; `antes` is brought up to date.
inline void cambios(Foto& antes, std::vector<Cambio>& cambios, int ancho = mv::ANCHO,
                    int alto = mv::ALTO) {
  const std::uint8_t* ahora = mv::pixeles;
  for (int fila = 0; fila < alto; ++fila) {
    const int base = fila * mv::ANCHO;
    if (std::memcmp(antes.data() + base, ahora + base, ancho) == 0) continue;
    for (int i = base; i < base + ancho; ++i)
      if (antes[i] != ahora[i]) {
        cambios.push_back({i, antes[i], ahora[i]});
        antes[i] = ahora[i];
      }
  }
}

}  // namespace prueba
