// One run, start to finish, in this process: the headless backend holds one run at a time.
#pragma once

#include "opciones.h"
#include "resumen.h"

namespace mv::foto {

struct Corrida {
  bool ok = true;  // every file was written; each failure has been reported
  Resumen resumen;
  double segundos = 0;  // in the program itself, hooks included
  double segundos_gif = 0;
};

Corrida correr(const Encargo& o, long reloj, bool con_avance);

}  // namespace mv::foto
