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

std::string latin1(const std::string& t) {
  std::string l;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      l += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < t.size()) {
      l += static_cast<char>((c & 3) << 6 | (static_cast<unsigned char>(t[++i]) & 0x3F));
    } else {
      l += '-';
      while (i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return l;
}

}  // namespace mv::ventana
