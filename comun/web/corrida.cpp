// A run's life: its start, the warming rounds of a program's first run, its end.
#include "corrida.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "puente.h"
#include "web.h"

namespace mv::web {

Ejecucion corrida;

namespace {

// A run's own counts, clock and pace, as at its start.
void preparar(Fase fase) {
  corrida.fase = fase;
  corrida.fin_de_ronda = false;
  corrida.reloj_visto = corrida.ajustes.reloj_fijo ? std::int64_t{corrida.ajustes.reloj} : -1;
  corrida.pasos = 0;
  plataforma::fijar_pasos(0);
  corrida.sembrado = false;
  corrida.adelanto_desde_ms = emscripten_get_now();
  corrida.guion_dado = 0;
  std::uint64_t hasta = corrida.adelanto;
  if (!corrida.guion.empty()) hasta = std::min(hasta, corrida.guion.front().pasos);
  armar(alcanzando() ? static_cast<long>(std::min<std::uint64_t>(hasta + 1, TRAMO_ADELANTO))
                     : PASOS_POR_MIRADA);
  corrida.ultimo_cuadro = emscripten_get_now();
  corrida.compas = Compas();
  corrida.medidor = Medidor();
}

// The programs already run unseen on this Worker.
int (*calentados[16])();
int n_calentados = 0;

bool calentado(int (*programa)()) {
  return std::find(calentados, calentados + n_calentados, programa) != calentados + n_calentados;
}

// The program unseen, flat out, in short rounds from its start until a round runs clearly
// faster than the first, its optimized code then in place, or for a second at most, as
// a browser may have optimized it from the start. The run itself starts from the standard
// palette.
void calentar(int (*programa)()) {
  Parpadeo p(plataforma::paleta());
  corrida.parpadeo = &p;
  const std::uint64_t pedido = corrida.adelanto;
  corrida.adelanto = std::uint64_t{1} << 62;  // never reached: the clock ends each round
  const double desde = emscripten_get_now();
  double primera = 0;  // passes a millisecond in the first round
  for (;;) {
    preparar(Fase::calentando);
    const double t0 = emscripten_get_now();
    corrida.fin_calentar = t0 + RONDA_MS;
    programa();
    const double ahora = emscripten_get_now();
    const double ritmo = static_cast<double>(hechos()) / std::max(ahora - t0, 1.0);
    if (corrida.dejada) break;
    if (primera == 0) {
      primera = ritmo;
    } else if (ritmo >= 1.5 * primera || ahora - desde >= TOPE_MS) {
      if (n_calentados < 16) calentados[n_calentados++] = programa;
      break;
    }
  }
  corrida.fin_de_ronda = false;
  corrida.adelanto = pedido;
  plataforma::reiniciar_dac();
  corrida.parpadeo = nullptr;
}

}  // namespace

int ejecutar(const char* nombre, int (*programa)(), const Ajustes& a, std::uint64_t adelanto,
             std::vector<Dada> guion) {
  if (corrida.fase != Fase::quieta) return -1;
  corrida.nombre = nombre;
  corrida.ajustes = a;
  corrida.ritmo = a.ritmo;
  corrida.adelanto = adelanto;
  corrida.guion = std::move(guion);
  corrida.leidas = corrida.escritas = 0;
  corrida.dejada = false;
  corrida.pausa_pedida = corrida.foto_pedida = false;
  corrida.estado_visto.clear();
  corrida.espera = SIMULA;
  if (!calentado(programa)) calentar(programa);
  int r = 0;
  if (!corrida.dejada) {
    Parpadeo p(plataforma::paleta());
    corrida.parpadeo = &p;
    preparar(adelanto > 0 || !corrida.guion.empty() ? Fase::alcanzando : Fase::corriendo);
    estado(SIMULA);
    r = programa();
    publicar_cifras(emscripten_get_now());
    corrida.parpadeo = nullptr;
  }
  corrida.fase = Fase::quieta;
  return r;
}

}  // namespace mv::web
