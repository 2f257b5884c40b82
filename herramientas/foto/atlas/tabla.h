// The table of an atlas's runs, as corridas.csv for anyone and datos.js for its page: one row
// for each run its sheets show, in the order of the clocks.
#pragma once

#include <string>
#include <vector>

#include "carpeta.h"
#include "huecos.h"
#include "opciones.h"

namespace mv::foto {

std::string tabla_csv(const Inventario& c);

// faltan: the clocks the page shows as a gap.
std::string datos_js(const Encargo& o, const Inventario& c, const std::vector<Tramo>& faltan);

}  // namespace mv::foto
