#include "titulo.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "compartido.h"

namespace mv::ventana {

void Titulo::poner() {
  constexpr double CADA_MS = 250;  // the passes, a few times a second
  EstadoMostrado e;
  e.ritmo = compartido.ritmo.actual.load(std::memory_order_relaxed);
  e.espera = static_cast<Espera>(compartido.programa.espera.load(std::memory_order_relaxed));
  e.espera_ms = compartido.programa.espera_ms.load(std::memory_order_relaxed);
  e.reloj = compartido.programa.reloj_sembrado.load(std::memory_order_relaxed);
  e.en_pausa = compartido.pausa.activa.load(std::memory_order_relaxed);
  // Passes that stand still are given whole: they are the recipe of what is shown. They are
  // read again each time, so the hold's own count shows once the program has stopped.
  e.exactos = e.espera != SIMULA || e.en_pausa;
  const double ahora = ms_desde_arranque();
  if (e.exactos || ahora - pasos_ms_ >= CADA_MS) {
    pasos_ = compartido.ritmo.pasos_vistos.load(std::memory_order_relaxed);
    pasos_ms_ = ahora;
  }
  e.pasos = pasos_;
  double aviso_hasta = 0;
  e.aviso = aviso_vigente(ahora, aviso_hasta);
  proxima_ms_ = e.aviso.empty() ? -1 : aviso_hasta;
  e.controles = controles_visibles(ahora);
  if (e.controles && (proxima_ms_ < 0 || CONTROLES_MS < proxima_ms_)) proxima_ms_ = CONTROLES_MS;
  const std::string t = texto_estado(nombre_, e);
  if (t == texto_) return;
  texto_ = t;
  escribir(t);
}

// In the C locale SDL cannot convert a title that is not ASCII for X (it keeps the old one and
// leaks the attempt), so on X the properties are set here: UTF-8 for today's window managers,
// Latin-1 for the old WM_NAME.
void Titulo::escribir(const std::string& t) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(ventana_, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_SetWindowTitle(ventana_, t.c_str());
    return;
  }
  Display* d = info.info.x11.display;
  const Window v = info.info.x11.window;
  XChangeProperty(d, v, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(t.data()),
                  static_cast<int>(t.size()));
  const std::string l = latin1(t);
  XChangeProperty(d, v, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(l.data()), static_cast<int>(l.size()));
  XFlush(d);
}

}  // namespace mv::ventana
