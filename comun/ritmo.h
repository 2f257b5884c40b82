// The machine's pace. The programs run flat out and poll the keyboard once a pass, so a
// backend that shows them to a person holds that poll to a number of passes per second, as
// an emulator holds an old program to the speed of the machine it was written for.
#pragma once

#include <cstdint>

namespace mv {

// Passes per second of the 1999 machine: an estimate, not a measurement.
constexpr long RITMO_1999 = 150000;
constexpr long RITMO_MINIMO = 1000;
constexpr long RITMO_MAXIMO = 1000000000;
constexpr long RITMO_LIBRE = 0;  // flat out

// The wheel's steps: double or halve, from the slowest pace up to flat out. Doubling past
// the largest pace goes flat out; halving from flat out starts from what the loop really did.
inline long ritmo_doble(long r) {
  if (r == RITMO_LIBRE) return RITMO_LIBRE;
  return r > RITMO_MAXIMO / 2 ? RITMO_LIBRE : r * 2;
}
inline long ritmo_mitad(long r, double medido) {
  const double base = r == RITMO_LIBRE ? medido : static_cast<double>(r);
  const long m = static_cast<long>(base / 2);
  if (m > RITMO_MAXIMO) return RITMO_MAXIMO;
  return m < RITMO_MINIMO ? RITMO_MINIMO : m;
}

// When each pass is due. Times are milliseconds on a monotonic clock. The count restarts
// after every wait and every change of pace, so a wait keeps its real length instead of
// being made up for by a burst of passes, and a loop that fell behind (a slow machine, a
// suspended process) does not race to catch up either.
class Compas {
 public:
  // How many passes may go by before the next look at the clock: about one look a
  // millisecond, which costs nothing next to the passes it paces.
  static long tramo(long ritmo) {
    // Flat out, a few milliseconds of passes: enough for the window's frames and a change of
    // pace, and nothing next to the passes themselves.
    if (ritmo == RITMO_LIBRE) return 1L << 18;
    return ritmo < 1000 ? 1 : ritmo / 1000;
  }

  void empezar(double ahora_ms, std::uint64_t pasos) {
    base_ms_ = ahora_ms;
    base_pasos_ = pasos;
  }

  // After `pasos` passes in all: how long to sleep so they keep to `ritmo`; 0 when due.
  double espera(long ritmo, double ahora_ms, std::uint64_t pasos) {
    if (ritmo != ritmo_) {
      ritmo_ = ritmo;
      empezar(ahora_ms, pasos);
      return 0;
    }
    if (ritmo == RITMO_LIBRE) return 0;
    const double debido =
        base_ms_ + static_cast<double>(pasos - base_pasos_) * 1000.0 / static_cast<double>(ritmo);
    if (debido > ahora_ms) return debido - ahora_ms;
    if (ahora_ms - debido > RETRASO_MS) empezar(ahora_ms, pasos);
    return 0;
  }

 private:
  static constexpr double RETRASO_MS = 50;
  long ritmo_ = -1;
  double base_ms_ = 0;
  std::uint64_t base_pasos_ = 0;
};

// The passes per second the loop really makes, over the last half second or so, for halving
// the pace from flat out.
class Medidor {
 public:
  void mirar(double ahora_ms, std::uint64_t pasos) {
    if (ahora_ms - ms_ < 500) return;
    if (visto_) ritmo_ = static_cast<double>(pasos - pasos_) * 1000.0 / (ahora_ms - ms_);
    visto_ = true;
    ms_ = ahora_ms;
    pasos_ = pasos;
  }
  double ritmo() const { return ritmo_; }

 private:
  bool visto_ = false;
  double ms_ = -1e9;
  std::uint64_t pasos_ = 0;
  double ritmo_ = RITMO_MAXIMO;
};

}  // namespace mv
