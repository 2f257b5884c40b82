// kbhit's heartbeat: the armed poll looks at the clock, keeps the pace, takes what the page
// handed over, shows frames, and catches up ?pasos= flat out and unseen.
#include <emscripten.h>

#include <algorithm>

#include "corrida.h"
#include "grafico.h"
#include "puente.h"

namespace mv::web {

namespace {

void en_el_sondeo();

// Flat out, drawing nothing. The picture is shown at the poll after the Nth (`pasos` is N
// there), which is where morvelafoto takes it: the program has done all it does after its
// Nth poll (one in the middle of a pass sends it on to the next, `pasos` N + 1, with the same
// picture).
void adelantar() {
  atender();
  if (calentando() && emscripten_get_now() >= corrida.fin_calentar) {
    corrida.fin_de_ronda = true;  // every poll finds a key from here, so the program ends at once
    armar(0);
    return;
  }
  if (sin_esperas()) return armar(0);
  const double ahora = emscripten_get_now();
  if (!calentando() && ahora - corrida.cifras_ms >= CIFRAS_MS) {
    publicar_cifras(ahora);
    if (ahora - corrida.estado_ms >= 250) mostrar_estado();
  }
  if (!calentando()) {
    dar_guion();
    if (hay_tecla()) return armar(0);
  }
  if (corrida.pasos < corrida.adelanto) {
    std::uint64_t hasta = corrida.adelanto;
    const auto& g = corrida.guion;
    if (corrida.guion_dado < g.size()) hasta = std::min(hasta, g[corrida.guion_dado].pasos);
    armar(static_cast<long>(std::min<std::uint64_t>(hasta - corrida.pasos, TRAMO_ADELANTO)));
    return;
  }
  alcanzar();
  armar(1);
}

}  // namespace

// The catch-up is over: its picture goes up, and the pace counts from when the page has it.
void alcanzar() {
  corrida.fase = Fase::corriendo;
  dar_guion();
  pintar();
  estado(SIMULA);
  puente::alcanzado();
  esperar_a_la_pagina();
  tras_esperar();
}

namespace {

[[gnu::noinline]] void mirar_reloj() {
  if (!plataforma::foto_al_dia())
    return armar(1);  // the picture of these passes is the next poll's
  if (alcanzando()) return adelantar();
  corrida.en_sondeo = true;
  en_el_sondeo();
  corrida.en_sondeo = false;
}

// Called between passes: `pasos` polls made, the next not yet.
void en_el_sondeo() {
  atender();
  if (corrida.foto_pedida && corrida.sembrado) entregar_foto();
  if (corrida.pausa_pedida) {
    pintar();  // what is held is what is shown
    retener();
    corrida.compas.empezar(emscripten_get_now(), corrida.pasos);
  }
  armar(std::min(Compas::tramo(corrida.ritmo), PASOS_POR_MIRADA));
  if (sin_esperas() || hay_tecla()) return;
  const double ahora = emscripten_get_now();
  const double falta = corrida.compas.espera(corrida.ritmo, ahora, corrida.pasos);
  // A frame's worth ahead of the pace: show it and sleep, woken by whatever the page hands
  // over meanwhile.
  if (falta >= PERIODO_MS) {
    pintar();
    puente::esperar(falta);
    return;
  }
  if (ahora - corrida.ultimo_cuadro >= PERIODO_MS) {
    pintar();
  } else if (ahora - corrida.cifras_ms >= CIFRAS_MS) {
    publicar_cifras(ahora);
  }
}

}  // namespace

}  // namespace mv::web

namespace mv {

using namespace web;

// The armed poll: the countdown went one past, so this poll is none of the ones it counted.
int plataforma::sondear() {
  corrida.pasos += static_cast<std::uint64_t>(plataforma::tomar_pasos());
  if (hay_tecla() || sin_esperas()) return 1;
  // The clock is looked at before this poll counts, so that a picture taken there has the
  // passes of its recipe.
  mirar_reloj();
  ++corrida.pasos;
  return 0;
}

}  // namespace mv
