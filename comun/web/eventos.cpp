// What the page hands over, taken at the program's polls and waits.
#include "corrida.h"
#include "puente.h"

namespace mv::web {

void dejar() {
  corrida.dejada = true;
  if (corrida.fase != Fase::quieta) corrida.fase = Fase::dejando;
}

// Takes whatever the page has handed over since the last look; the next poll looks at it.
void atender() {
  if (!puente::hay_evento()) return;
  while (puente::hay_evento()) {
    int valor = 0;
    switch (puente::tomar_evento(valor)) {
      case TECLA:
        if (corrida.pausa_pedida) {
          corrida.pausa_pedida = false;  // the key that ends a pause is the program's no more
        } else if (corrida.escritas - corrida.leidas < CAPACIDAD) {
          corrida.cola[corrida.escritas++ % CAPACIDAD] = valor;
        }
        break;
      case PAUSA:
        corrida.pausa_pedida = !corrida.pausa_pedida;  // a second Pause ends it, as any key would
        break;
      case RITMO:
        corrida.ritmo = valor;
        mostrar_estado();
        break;
      case ABANDONAR:
        dejar();
        break;
      case FOTO:
        corrida.foto_pedida = true;
        break;
      case VISTO:
        corrida.visto = true;
        break;
      default:
        break;
    }
  }
  armar(1);
}

// The keys of the guion due by now go to the program as the page's would.
void dar_guion() {
  auto& g = corrida.guion;
  while (corrida.guion_dado < g.size() && g[corrida.guion_dado].pasos <= hechos() &&
         corrida.escritas - corrida.leidas < CAPACIDAD) {
    corrida.cola[corrida.escritas++ % CAPACIDAD] = g[corrida.guion_dado++].tecla;
  }
}

}  // namespace mv::web
