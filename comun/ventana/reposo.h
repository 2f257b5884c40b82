// What the window thread sleeps on between frames: the display's connection and the backend's
// own wakeups (despertar).
#pragma once

#include <SDL.h>

struct _XDisplay;

namespace mv::ventana {

class Reposo {
 public:
  // Also takes over the display's loss, which Xlib would handle by exit().
  explicit Reposo(SDL_Window* w);

  // Sleeps until something happens or ms go by (-1: no limit).
  void dormir(int ms);

 private:
  _XDisplay* x_ = nullptr;
};

}  // namespace mv::ventana
