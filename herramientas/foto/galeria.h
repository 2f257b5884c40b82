// A gallery: one worker process per clock value, at most o.trabajos at a time.
#pragma once

#include "opciones.h"

namespace mv::foto {

// Runs the gallery and prints its summaries in clock order; the exit status.
int galeria(const Encargo& o);

}  // namespace mv::foto
