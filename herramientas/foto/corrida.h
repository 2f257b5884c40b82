// One run, start to finish, in this process: the headless backend holds one run at a time.
#pragma once

#include <string>

#include "opciones.h"

namespace mv::foto {

struct Corrida {
  bool ok = true;       // every file was written; each failure has been reported
  std::string linea;    // the summary, with its line feed
  double segundos = 0;  // in the program itself, hooks included
  double segundos_gif = 0;
  long pasos = 0;
};

Corrida correr(const Opciones& o, long reloj, bool con_avance);

}  // namespace mv::foto
