// The runs an atlas lacks, made in worker processes: each worker runs one clock and sends
// back its summary and its thumbnail, which the parent files as they come in.
#pragma once

#include "escritor.h"
#include "informe.h"
#include "opciones.h"

namespace mv::foto {

// What --medir tells of the atlas's work.
struct Cuentas {
  long nuevas = 0;          // runs made by this command
  double corridas_s = 0;    // in those runs, all workers together
  double miniaturas_s = 0;  // in their thumbnails
  double antes_s = 0;       // the atlas's own work before the runs
};

// cerrojo: the folder's lock, which no worker may keep; t0: when the command began.
bool hacer_corridas(const Encargo& o, Escritor& escritor, int cerrojo, bool con_avance,
                    Reloj::time_point t0, Cuentas& cuentas);

}  // namespace mv::foto
