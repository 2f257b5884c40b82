// The status where there is no title bar to carry it (the full screen): a small notice over
// the shown picture, for a while after any change of what the status says and for as long as
// the program waits. It only ever fades in or out, a little each frame, so it never flashes,
// and it lives in what is shown, never in the program's screen.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

namespace mv {

class Aviso {
 public:
  static constexpr double DURA_MS = 2000;  // after a change, waits aside
  static constexpr double ENTRA_MS = 250;  // from nothing to full
  static constexpr double SALE_MS = 600;   // from full to nothing

  // Called each time the window looks, with what the status says now, whether the program
  // waits for a key or for time (or anything else keeps the notice up), and whether there is
  // no title bar to say it. Only a change of `clave` (the text itself when empty) shows the
  // notice again: the passes in the text run all the time.
  void mirar(const std::string& texto, bool espera, bool sin_titulo, double ahora_ms,
             const std::string& clave = {}) {
    const std::string& c = clave.empty() ? texto : clave;
    const double dt = visto_ms_ < 0 ? 0 : std::max(0.0, ahora_ms - visto_ms_);
    visto_ms_ = ahora_ms;
    if (!sin_titulo) {
      // A title says it all; coming back to the full screen shows the status again.
      opacidad_ = 0;
      sin_titulo_ = false;
      texto_ = texto;
      clave_ = c;
      return;
    }
    if (!sin_titulo_ || c != clave_) {
      hasta_ms_ = ahora_ms + DURA_MS;
      clave_ = c;
    }
    texto_ = texto;
    sin_titulo_ = true;
    espera_ = espera;
    if (visible(ahora_ms))
      opacidad_ = std::min(1.0, opacidad_ + dt / ENTRA_MS);
    else
      opacidad_ = std::max(0.0, opacidad_ - dt / SALE_MS);
  }

  // 0 (nothing shown) to 1.
  double opacidad() const { return opacidad_; }
  const std::string& texto() const { return texto_; }

  // Milliseconds until the notice wants to be looked at again; -1 when it stands still.
  int proximo_ms(double ahora_ms) const {
    const bool v = sin_titulo_ && visible(ahora_ms);
    if ((v && opacidad_ < 1) || (!v && opacidad_ > 0)) return 16;  // fading: each frame
    if (v && !espera_) return static_cast<int>(std::ceil(hasta_ms_ - ahora_ms));
    return -1;
  }

 private:
  bool visible(double ahora_ms) const { return espera_ || ahora_ms < hasta_ms_; }

  std::string texto_;
  std::string clave_;
  bool espera_ = false;
  bool sin_titulo_ = false;
  double hasta_ms_ = -1;
  double visto_ms_ = -1;
  double opacidad_ = 0;
};

}  // namespace mv
