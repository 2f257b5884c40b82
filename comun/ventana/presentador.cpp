#include "presentador.h"

#include <algorithm>
#include <cstring>

#include "compartido.h"
#include "grafico.h"

namespace mv::ventana {

namespace {

std::uint32_t* fila(SDL_Surface* s, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

// 6-bit DAC levels to 8 bits, so 63 becomes 255.
Uint8 ocho(unsigned v) {
  return static_cast<Uint8>(v << 2 | v >> 4);
}

}  // namespace

Encaje encajar(int w, int h) {
  const int k = std::min(w / ANCHO, h / ALTO);
  if (k >= 1) return {(w - ANCHO * k) / 2, (h - ALTO * k) / 2, ANCHO * k, ALTO * k, k};
  // Fit by the tighter side and round the other down.
  int an = w, al = h;
  if (static_cast<long>(w) * ALTO <= static_cast<long>(h) * ANCHO)
    al = std::max(1, static_cast<int>(static_cast<long>(w) * ALTO / ANCHO));
  else
    an = std::max(1, static_cast<int>(static_cast<long>(h) * ANCHO / ALTO));
  an = std::max(1, an);
  return {(w - an) / 2, (h - al) / 2, an, al, 0};
}

Presentador::Presentador(SDL_Window* w)
    : ventana_(w), parpadeo_(Paleta{}) {}  // the blank frame before the first one

Presentador::~Presentador() {
  SDL_FreeSurface(copia_);
}

void Presentador::presentar(const Cuadro& c, bool forzar) {
  const Paleta& rgb = parpadeo_.mostrar(c.paleta, ms_desde_arranque());
  // A window too large for a framebuffer (an X server wraps a request for 100000 to 34464) is
  // asked back to what fits, and nothing is drawn until it is.
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(ventana_, &w, &h);
  if (w > LADO_MAXIMO || h > LADO_MAXIMO) {
    if (demasiado_.x != w || demasiado_.y != h)
      SDL_SetWindowSize(ventana_, std::min(w, LADO_MAXIMO), std::min(h, LADO_MAXIMO));
    demasiado_ = {w, h};
    return;
  }
  demasiado_ = {-1, -1};
  SDL_Surface* s = SDL_GetWindowSurface(ventana_);
  if (!s) return;
  const bool otra_ventana = s != superficie_ || s->w != ancho_ || s->h != alto_;
  if (!forzar && !otra_ventana && rgb == mostrada_ && c.numero == numero_) return;
  superficie_ = s;
  ancho_ = s->w;
  alto_ = s->h;
  mostrada_ = rgb;
  numero_ = c.numero;
  // Drawn straight into a window of 32-bit pixels; any other kind gets a copy converted.
  SDL_Surface* d = s;
  if (s->format->BytesPerPixel != 4) {
    if (!copia_ || copia_->w != s->w || copia_->h != s->h) {
      SDL_FreeSurface(copia_);
      copia_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!copia_) return;
    }
    d = copia_;
  }
  if (otra_ventana || d != s) SDL_FillRect(d, nullptr, SDL_MapRGB(d->format, 0, 0, 0));
  Uint32 lut[16];
  for (int c = 0; c < 16; ++c)
    lut[c] = SDL_MapRGB(d->format, ocho(rgb[c][0]), ocho(rgb[c][1]), ocho(rgb[c][2]));
  const Encaje e = encajar(d->w, d->h);
  SDL_LockSurface(d);
  if (e.factor > 0)
    ampliar(d, e, c.pixeles, lut);
  else
    reducir(d, e, c.pixeles, rgb);
  SDL_UnlockSurface(d);
  if (d != s) SDL_BlitSurface(d, nullptr, s, nullptr);
  SDL_UpdateWindowSurface(ventana_);
}

// Every pixel a k x k block: one row is drawn and copied k - 1 times.
void Presentador::ampliar(SDL_Surface* s, const Encaje& e, const std::uint8_t* px,
                          const Uint32 lut[16]) {
  const int k = e.factor;
  for (int y = 0; y < ALTO; ++y) {
    std::uint32_t* d = fila(s, e.y + y * k) + e.x;
    const std::uint8_t* o = px + y * ANCHO;
    for (int x = 0; x < ANCHO; ++x)
      for (int j = 0; j < k; ++j) *d++ = lut[o[x]];
    for (int j = 1; j < k; ++j)
      std::memcpy(fila(s, e.y + y * k + j) + e.x, fila(s, e.y + y * k) + e.x,
                  sizeof(std::uint32_t) * ANCHO * k);
  }
}

// Smaller than the picture: each pixel the mean of the picture's pixels it covers, so a
// lone walker dims rather than vanishes.
void Presentador::reducir(SDL_Surface* s, const Encaje& e, const std::uint8_t* px,
                          const Paleta& rgb) {
  for (int oy = 0; oy < e.alto; ++oy) {
    const int y0 = oy * ALTO / e.alto, y1 = std::max(y0 + 1, (oy + 1) * ALTO / e.alto);
    std::uint32_t* d = fila(s, e.y + oy) + e.x;
    for (int ox = 0; ox < e.ancho; ++ox) {
      const int x0 = ox * ANCHO / e.ancho, x1 = std::max(x0 + 1, (ox + 1) * ANCHO / e.ancho);
      unsigned suma[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          for (int c = 0; c < 3; ++c) suma[c] += rgb[px[y * ANCHO + x]][c];
      const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      auto media = [n](unsigned v) { return ocho((v + n / 2) / n); };
      *d++ = SDL_MapRGB(s->format, media(suma[0]), media(suma[1]), media(suma[2]));
    }
  }
}

}  // namespace mv::ventana
