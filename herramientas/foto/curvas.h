// The growth of one run sampled as it goes: a CSV table, or an SVG plot a browser shows.
#pragma once

#include <string>
#include <vector>

#include "provisional.h"

namespace mv::foto {

struct Muestra {
  long pasos = 0;       // passes done
  long encendidos = 0;  // lit pixels
  int radio = -1;       // reach from the centre; -1 where there is none
  long reinicios = 0, paletas = 0;
};

class Curvas {
 public:
  // A .csv gets its rows as they come; an .svg is drawn at the end. Nothing shows under ruta
  // until cerrar succeeds. False with errno set.
  bool abrir(const std::string& ruta, const std::string& titulo);
  void anotar(const Muestra& m);
  // False with errno set; nothing is left behind then.
  bool cerrar();

 private:
  Provisional archivo_;
  bool svg_ = false;
  bool fallo_ = false;
  int error_ = 0;
  std::string titulo_;
  std::vector<Muestra> muestras_;
};

// The plot itself, for any samples in order of passes.
std::string dibujo(const std::string& titulo, const std::vector<Muestra>& muestras);

}  // namespace mv::foto
