#include "compartido.h"

#include "ritmo.h"

namespace mv::ventana {

const char* nombre_programa = "morvela";
Ajustes ajustes;
bool eco = false;

std::atomic<long> ritmo{RITMO_1999};
std::atomic<std::uint64_t> pasos_vistos{0};
std::atomic<int> estado_programa{SIMULA};
std::atomic<int> espera_programa_ms{0};

namespace {
const reloj::time_point arranque = reloj::now();
}

double ms_desde_arranque() {
  return std::chrono::duration<double, std::milli>(reloj::now() - arranque).count();
}

}  // namespace mv::ventana
