// morvelafoto's command line: what a run was asked to do.
#pragma once

#include <string>
#include <vector>

#include "programas.h"

namespace mv::foto {

struct Encargo {
  const Programa* programa = nullptr;
  long desde = 0, hasta = 0;  // the clock; a gallery when hasta > desde
  long pasos = 1000000;
  std::string salida, reinicios, gif, curvas;
  std::string carpeta = ".";
  long cada = 10000;
  bool cada_dado = false;
  int escala = 1;
  int trabajos = 1;
  bool sin_imagen = false;
  bool medir = false;
  bool tiempo_fijo = false;         // the GIF's frames all last the same, flash limit or not
  int cifras_reloj = 0;             // a gallery's file names pad the clock to this many digits
  std::string atlas;                // the atlas's folder
  std::vector<std::string> partes;  // the atlases --unir merges into it

  bool galeria() const { return hasta > desde; }
};

// Anything wrong with the command line or its files; main turns it into exit status 2.
struct Invalido {
  std::string mensaje;
};

// Reads the command line and checks every file and folder it names, creating the folders
// that are missing. Throws Invalido; --help and --version print and exit.
Encargo leer_encargo(int argc, char** argv);

}  // namespace mv::foto
