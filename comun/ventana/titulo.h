// The window's title: the program, the pace and, while the program waits, what for. The
// picture itself stays exactly what the program draws.
#pragma once

#include <SDL.h>

#include <string>

namespace mv::ventana {

class Titulo {
 public:
  Titulo(SDL_Window* w, const char* nombre) : ventana_(w), nombre_(nombre) {}

  // Sets the title again if what it says has changed.
  void poner();

 private:
  void escribir(const std::string& t);

  SDL_Window* ventana_;
  std::string nombre_;
  long ritmo_ = -2;
  int estado_ = -1;
  int ms_ = -1;
};

}  // namespace mv::ventana
