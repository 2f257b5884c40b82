#include "marco.h"

namespace mv {

namespace {
std::uint32_t estado = 1;
}

void srand(std::uint16_t semilla) {
  estado = semilla;
}

int rand() {
  estado = estado * 22695477u + 1u;
  return static_cast<int>((estado >> 16) & 0x7FFF);
}

void lanzarect(std::int16_t& x, std::int16_t& y, int k) {
  x = static_cast<std::int16_t>(azar(getmaxx() / k));
  y = static_cast<std::int16_t>(azar(getmaxy() / k));
}

Tarjeta tarjeta_a(const char* primera) {
  return {{primera, "programa que genera puntos y los agrega en forma aleatoria\n",
           "4 de Noviembre de 1999\n", "\n",
           "Proyecto Morvela - tel. 000 000 0000 - Ciudad de Ejemplo\n",
           "\n el programa termina con cualquier tecla\n", "\n oprime una tecla para continuar"}};
}

const Tarjeta tarjeta_b = {
    {"                   Morvela  troncos2.1\n\n",
     "programa que genera puntos y los agrega en forma aleatoria \n\n", "\n",
     "Proyecto Morvela - morvela@example.org - tel. 000 000 0000 - Ciudad de Ejemplo\n",
     "4 de Noviembre de 1999\n\n", "el programa termina con cualquier tecla\n\n",
     "oprime una tecla para continuar"}};

void portada(const Tarjeta& t) {
  for (const char* texto : t.textos) printf("%s", texto);
  getch();
}

}  // namespace mv
