/*
 * Holds the wording of the title cards and draws a card with the screen's own printf, so its text
 * becomes lit pixels.
 */
#include "marco.h"

namespace mv {

// Keeps the pointer, not a copy: primera must outlive the card.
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
  // Passed through "%s" so that a percent sign in a card is drawn as it stands.
  for (const char* texto : t.textos) printf("%s", texto);
  getch();
}

}  // namespace mv
