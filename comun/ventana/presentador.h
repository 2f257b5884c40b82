// Shows the program's picture in the window: through the palette, scaled to fit, with palette
// changes held to the flash limit.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cuadros.h"
#include "parpadeo.h"

namespace mv::ventana {

// Where the picture goes in a window of w x h: the largest whole factor that fits, centred;
// in a window smaller than the picture, the largest fraction that fits, never cropped.
struct Encaje {
  int x, y, ancho, alto;
  int factor;  // 0: a fraction
};
Encaje encajar(int w, int h);

// The largest side of a window the picture is drawn in. SDL's framebuffer is the window's size
// in 32-bit pixels, counted in ints: 8192 x 8192 takes 256 MB and an 8K screen still fits.
constexpr int LADO_MAXIMO = 8192;

class Presentador {
 public:
  explicit Presentador(SDL_Window* w);
  ~Presentador();
  Presentador(const Presentador&) = delete;
  Presentador& operator=(const Presentador&) = delete;

  bool paleta_pendiente() const { return parpadeo_.pendiente(); }
  double paleta_libre_desde_ms() const { return parpadeo_.libre_desde_ms(); }

  // Shows the frame if it, the palette shown, the notice or the window changed (or when
  // forced), with the notice (lines apart by '\n') over it at that opacity (0: none). Only the
  // parts that changed are drawn and sent to the screen.
  void presentar(const Cuadro& c, bool forzar, const std::string& aviso = {}, double opacidad = 0);
  // While frozen, the palette shown stays as it is, whatever the frames bring.
  void congelar(bool si) { congelada_ = si; }

 private:
  // A rectangle of the picture's pixels, from x0, y0 up to x1, y1.
  struct Zona {
    int x0, y0, x1, y1;
  };
  void ampliar(SDL_Surface* s, const Encaje& e, const std::uint8_t* px, const std::uint32_t lut[16],
               const Zona& z);
  void reducir(SDL_Surface* s, const Encaje& e, const std::uint8_t* px, const Paleta& rgb);
  void cambios(const std::uint8_t* px);
  SDL_Rect caja(const SDL_Surface* s, const Encaje& e, const std::string& texto);
  void rotular(SDL_Surface* s, const SDL_Rect& r, double opacidad);

  SDL_Window* ventana_;
  bool congelada_ = false;
  Parpadeo parpadeo_;
  Paleta mostrada_{};
  std::uint64_t numero_ = ~0ull;  // the frame shown
  SDL_Point demasiado_{-1, -1};   // a size too large, already asked to shrink
  SDL_Surface* superficie_ = nullptr;
  SDL_Surface* copia_ = nullptr;
  int ancho_ = -1;
  int alto_ = -1;
  std::vector<std::uint8_t> previo_;  // the picture shown, to tell what changed
  std::vector<Zona> zonas_;
  std::vector<SDL_Rect> rects_;
  std::string aviso_;  // the notice shown, where and how strongly
  double opacidad_ = 0;
  SDL_Rect caja_{0, 0, 0, 0};
  std::vector<std::string> lineas_;  // the notice's, as cut to fit, in Latin-1
};

}  // namespace mv::ventana
