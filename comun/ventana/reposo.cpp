#include "reposo.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "compartido.h"

namespace mv::ventana {

void despertar() {
  const std::uint64_t uno = 1;
  if (compartido.despertador >= 0 && write(compartido.despertador, &uno, sizeof uno) < 0) {
    // Full or gone: the window thread is awake or ending either way.
  }
}

namespace {

// Xlib ends the process when the connection to the display is lost, through exit(), which
// would tear down what the program thread may be waiting on; this says why in one line, lets
// the program stop at its next poll so its recipe is exact, and ends everything at once
// instead. Texts to a pipe are already out: each is flushed.
int pantalla_perdida(Display*) {
  char linea[256];
  const int n = std::snprintf(linea, sizeof linea, "%s: se perdió la conexión con la pantalla\n",
                              compartido.arranque.nombre);
  if (n > 0 && write(STDERR_FILENO, linea, std::min<std::size_t>(n, sizeof linea - 1)) < 0) {
    // Nowhere left to say it.
  }
  pedir_fin();
  // The program thread needs nothing from the display to end: a poll, a wait or the beep's
  // device each give way to the end at once.
  if (recoger_programa(500)) {
    despedirse();
  } else if (compartido.arranque.receta_al_salir) {
    const long long s = compartido.programa.reloj_sembrado.load(std::memory_order_relaxed);
    std::fprintf(stderr,
                 "%s: reloj %lld, unos %s pasos (no se detuvo a tiempo para dar los exactos)\n",
                 compartido.arranque.nombre, s,
                 con_miles(compartido.ritmo.pasos_vistos.load(std::memory_order_relaxed)).c_str());
  }
  _exit(1);
}

}  // namespace

Reposo::Reposo(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
    x_ = info.info.x11.display;
    XSetIOErrorHandler(pantalla_perdida);
  }
}

void Reposo::dormir(int ms) {
  if (!x_) ms = ms < 0 ? 10 : std::min(ms, 10);  // no descriptor to wait on: poll
  // Events Xlib has already read would not wake poll; let them be handled first.
  if (x_ && XEventsQueued(x_, QueuedAlready) > 0) return;
  pollfd f[2] = {{compartido.despertador, POLLIN, 0}, {x_ ? ConnectionNumber(x_) : -1, POLLIN, 0}};
  if (poll(f, 2, ms) > 0 && (f[0].revents & POLLIN)) {
    std::uint64_t n;
    if (read(compartido.despertador, &n, sizeof n) < 0) {
      // Nothing was pending after all.
    }
  }
}

}  // namespace mv::ventana
