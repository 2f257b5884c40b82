// The keyboard: keystrokes from the window thread to the program thread, and the request to end.
#include <SDL.h>

#include "compartido.h"

namespace mv::ventana {

int cola[CAPACIDAD];
std::atomic<unsigned> escritas{0};
std::atomic<unsigned> leidas{0};
std::atomic<bool> terminar{false};
std::mutex espera_m;
std::condition_variable espera_cv;

void empujar_tecla(int codigo) {
  const unsigned e = escritas.load(std::memory_order_relaxed);
  if (e - leidas.load(std::memory_order_acquire) >= CAPACIDAD) return;  // typed far ahead
  cola[e % CAPACIDAD] = codigo;
  {
    std::lock_guard<std::mutex> l(espera_m);
    escritas.store(e + 1, std::memory_order_release);
  }
  espera_cv.notify_all();
}

void pedir_fin() {
  {
    std::lock_guard<std::mutex> l(espera_m);
    terminar.store(true, std::memory_order_relaxed);
  }
  espera_cv.notify_all();
  soltar_audio();
}

bool es_modificador(int tecla) {
  switch (tecla) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace mv::ventana
