// The keyboard: keystrokes from the window thread to the program thread, and the request to end.
#include <SDL.h>

#include "compartido.h"

namespace mv::ventana {

void empujar_tecla(int codigo) {
  const unsigned e = compartido.teclas.escritas.load(std::memory_order_relaxed);
  // The unsigned difference counts the unread keys even after escritas wraps: 2 written less
  // 4294967295 read gives 3. When full, the new key is dropped.
  if (e - compartido.teclas.leidas.load(std::memory_order_acquire) >= CAPACIDAD)
    return;  // typed far ahead
  compartido.teclas.cola[e % CAPACIDAD] = codigo;
  {
    std::lock_guard<std::mutex> l(compartido.espera.m);
    // Raised under the mutex, so a waiter between its check and its sleep cannot miss the notify;
    // release publishes the slot filled above.
    compartido.teclas.escritas.store(e + 1, std::memory_order_release);
  }
  compartido.espera.cv.notify_all();
}

void pedir_fin() {
  {
    std::lock_guard<std::mutex> l(compartido.espera.m);
    compartido.fin.pedido.store(true, std::memory_order_relaxed);
  }
  compartido.espera.cv.notify_all();
  // The first sound() waits on its own condition variable and tests fin.pedido, so this must
  // follow the store.
  soltar_audio();
}

// Lock keys count too, not just those held down.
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
