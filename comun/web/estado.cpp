// The line under the canvas: the program, the pace, the recipe and, while it waits, what for.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "corrida.h"
#include "puente.h"

namespace mv::web {

// "3 000 000 pasadas".
std::string texto_pasadas(std::uint64_t n) {
  return con_miles(n) + (n == 1 ? " pasada" : " pasadas");
}

// A long catch-up says how far it is and, once its pace is known, what is left:
// "adelantando 1 230 000 000 de 4 000 000 000 pasadas — quedan unos 17 s".
std::string texto_adelanto(double ahora) {
  const std::uint64_t hechas = std::min(hechos(), corrida.adelanto);
  std::string t = "adelantando " + con_miles(redondear_pasos(hechas)) + " de " +
                  texto_pasadas(corrida.adelanto);
  const double ms = ahora - corrida.adelanto_desde_ms;
  if (ms < 1000 || hechas == 0) return t;
  const double quedan =
      static_cast<double>(corrida.adelanto - hechas) * ms / static_cast<double>(hechas);
  const long s = std::lround(quedan / 1000);
  return t + (s < 1 ? " — queda menos de 1 s" : " — quedan unos " + std::to_string(s) + " s");
}

void mostrar_estado() {
  if (calentando() || corrida.fase == Fase::quieta) return;
  EstadoMostrado e;
  e.ritmo = corrida.ritmo;
  e.espera = corrida.espera;
  e.espera_ms = corrida.espera_ms;
  e.reloj = corrida.reloj_visto;
  e.pasos = hechos();
  e.en_pausa = corrida.fase == Fase::retenida;
  e.exactos = corrida.espera != SIMULA || e.en_pausa;
  corrida.estado_ms = emscripten_get_now();
  const std::string t = corrida.fase == Fase::alcanzando ? std::string(corrida.nombre) + " — " +
                                                               texto_adelanto(corrida.estado_ms)
                                                         : texto_estado(corrida.nombre, e);
  if (t == corrida.estado_visto) return;
  corrida.estado_visto = t;
  puente::estado(t.c_str(), corrida.espera);
}

void estado(Espera e, int ms) {
  corrida.espera = e;
  corrida.espera_ms = ms;
  mostrar_estado();
}

}  // namespace mv::web
