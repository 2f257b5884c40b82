// The window's title: the program, the pace, the recipe (clock and passes), while the program
// waits what for, and for a few seconds where a picture went. The picture itself stays
// exactly what the program draws.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace mv::ventana {

class Titulo {
 public:
  Titulo(SDL_Window* w, const char* nombre) : ventana_(w), nombre_(nombre) {}

  // Sets the title again if what it says has changed.
  void poner();
  // When the title must be looked at again though nothing else happens (ms_desde_arranque),
  // or a negative number.
  double proxima_ms() const { return proxima_ms_; }

 private:
  void escribir(const std::string& t);

  SDL_Window* ventana_;
  std::string nombre_;
  std::string texto_;
  std::uint64_t pasos_ = 0;
  double pasos_ms_ = -1e9;  // when the passes shown were read
  double proxima_ms_ = -1;
};

}  // namespace mv::ventana
