// The seven programs, for whatever runs them by name (tests, tools).
#pragma once

#include <string_view>

namespace mv {

int morvela0();
int morvela1();
int morvela2();
int morvela3();
int morvela4();
int morvela41();
int morvela5();

struct Programa {
  const char* nombre;
  int (*principal)();
};

inline constexpr Programa programas[] = {
    {"morvela0", morvela0}, {"morvela1", morvela1}, {"morvela2", morvela2},
    {"morvela3", morvela3}, {"morvela4", morvela4}, {"morvela41", morvela41},
    {"morvela5", morvela5},
};

inline const Programa* buscar_programa(std::string_view nombre) {
  for (const Programa& p : programas)
    if (nombre == p.nombre) return &p;
  return nullptr;
}

}  // namespace mv
