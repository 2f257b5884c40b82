#include "titulo.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "compartido.h"

namespace mv::ventana {

namespace {

// The title's letters (á, ó...) are all in Latin-1; a dash that is not becomes "-".
std::string latin1(const std::string& t) {
  std::string l;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      l += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < t.size()) {
      l += static_cast<char>((c & 3) << 6 | (static_cast<unsigned char>(t[++i]) & 0x3F));
    } else {
      l += '-';
      while (i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return l;
}

}  // namespace

void Titulo::poner() {
  const long r = ritmo.load(std::memory_order_relaxed);
  const int e = estado_programa.load(std::memory_order_relaxed);
  const int ms = espera_programa_ms.load(std::memory_order_relaxed);
  if (r == ritmo_ && e == estado_ && ms == ms_) return;
  ritmo_ = r;
  estado_ = e;
  ms_ = ms;
  escribir(texto_estado(nombre_, r, static_cast<Espera>(e), ms));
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
