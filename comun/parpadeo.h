// What a person sees of the palette. morvela5 can change all sixteen colours, background
// included, hundreds of times a second at today's speed: a full-screen strobe. The screen
// shows a new palette at most three times in any second (the usual limit for photosensitive
// viewers) and always the newest one once that is allowed, so the picture ends in the palette
// in force. Pixels are shown as often as ever; the DAC and the program are untouched.
#pragma once

#include <algorithm>

#include "plataforma.h"

namespace mv {

using plataforma::Paleta;

class Parpadeo {
 public:
  // More than a third of a second between two shown changes: never four in one second.
  static constexpr double INTERVALO_MS = 350;

  explicit Parpadeo(const Paleta& inicial) : mostrada_(inicial) {}
  // inicial was itself a change, shown at desde_ms.
  Parpadeo(const Paleta& inicial, double desde_ms)
      : mostrada_(inicial), cambiada_(true), ultimo_ms_(desde_ms) {}

  // The palette to show now, given the one in force; a change waits its turn.
  const Paleta& mostrar(const Paleta& vigente, double ahora_ms) {
    pendiente_ = vigente != mostrada_;
    if (pendiente_ && (!cambiada_ || ahora_ms - ultimo_ms_ >= INTERVALO_MS)) {
      mostrada_ = vigente;
      ultimo_ms_ = ahora_ms;
      cambiada_ = true;
      pendiente_ = false;
      en_camino_ = true;
    }
    return mostrada_;
  }

  // The change mostrar just let through reached the screen at ahora_ms. The interval counts
  // from there: drawing a whole window can take a while on a busy machine, and a change slow
  // to arrive must not bring the next one closer to it.
  void llegada(double ahora_ms) {
    if (en_camino_) ultimo_ms_ = std::max(ultimo_ms_, ahora_ms);
    en_camino_ = false;
  }

  // Whether a newer palette is being held back, and from when it may be shown.
  bool pendiente() const { return pendiente_; }
  double libre_desde_ms() const { return ultimo_ms_ + INTERVALO_MS; }
  const Paleta& mostrada() const { return mostrada_; }

 private:
  Paleta mostrada_;
  bool cambiada_ = false;
  bool pendiente_ = false;
  bool en_camino_ = false;
  double ultimo_ms_ = 0;
};

}  // namespace mv
