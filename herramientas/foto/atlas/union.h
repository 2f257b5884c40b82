// Atlases made apart, of the same program and passes, merged into one: what the parts add to
// each sheet, checked first against all the rest.
#pragma once

#include "carpeta.h"
#include "escritor.h"
#include "informe.h"
#include "opciones.h"

namespace mv::foto {

// The parts of o merged into destino, the atlas that escritor writes; the exit status: 2 when
// two atlases give a clock different rows, as one of them is not the run of that clock.
int unir_partes(const Encargo& o, Inventario& destino, Escritor& escritor, bool con_avance,
                Reloj::time_point t0);

}  // namespace mv::foto
