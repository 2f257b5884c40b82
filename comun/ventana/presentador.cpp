#include "presentador.h"

#include <algorithm>
#include <cstring>

#include "color.h"
#include "compartido.h"
#include "grafico.h"

namespace mv {
extern const std::uint8_t fuente8x16[256][16];
}

namespace mv::ventana {

namespace {

std::uint32_t* fila(SDL_Surface* s, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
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

void Presentador::presentar(const Cuadro& c, bool forzar, const std::string& aviso,
                            double opacidad) {
  const Paleta rgb = congelada_ ? mostrada_ : parpadeo_.mostrar(c.paleta, ms_desde_arranque());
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
  const bool otro_aviso = opacidad != opacidad_ || (opacidad > 0 && aviso != aviso_);
  if (!forzar && !otra_ventana && rgb == mostrada_ && c.numero == numero_ && !otro_aviso) return;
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
  const Encaje e = encajar(d->w, d->h);
  // The whole window when it, the palette or the scale says so; otherwise only the picture's
  // rectangles that changed, and the notice's box while there is a notice.
  const bool todo =
      forzar || otra_ventana || rgb != mostrada_ || d != s || e.factor == 0 || previo_.empty();
  superficie_ = s;
  ancho_ = s->w;
  alto_ = s->h;
  mostrada_ = rgb;
  zonas_.clear();
  if (todo)
    zonas_.push_back({0, 0, ANCHO, ALTO});
  else if (c.numero != numero_)
    cambios(c.pixeles);
  numero_ = c.numero;
  previo_.assign(c.pixeles, c.pixeles + sizeof c.pixeles);
  const SDL_Rect nueva = opacidad > 0 ? caja(d, e, aviso) : SDL_Rect{0, 0, 0, 0};
  if (!todo && (opacidad > 0 || opacidad_ > 0)) {
    SDL_Rect u = nueva;
    if (opacidad_ > 0) SDL_UnionRect(&caja_, &nueva, &u);
    if (opacidad <= 0) u = caja_;
    const int k = e.factor;
    zonas_.push_back({(u.x - e.x) / k, (u.y - e.y) / k,
                      std::min(ANCHO, (u.x + u.w - e.x + k - 1) / k),
                      std::min(ALTO, (u.y + u.h - e.y + k - 1) / k)});
  }
  aviso_ = aviso;
  opacidad_ = opacidad;
  caja_ = nueva;
  if (zonas_.empty()) return;

  if (todo) SDL_FillRect(d, nullptr, SDL_MapRGB(d->format, 0, 0, 0));
  Uint32 lut[16];
  for (int i = 0; i < 16; ++i)
    lut[i] =
        SDL_MapRGB(d->format, ocho_bits(rgb[i][0]), ocho_bits(rgb[i][1]), ocho_bits(rgb[i][2]));
  SDL_LockSurface(d);
  if (e.factor > 0)
    for (const Zona& z : zonas_) ampliar(d, e, c.pixeles, lut, z);
  else
    reducir(d, e, c.pixeles, rgb);
  if (opacidad > 0) rotular(d, nueva, opacidad);
  SDL_UnlockSurface(d);
  if (d != s) SDL_BlitSurface(d, nullptr, s, nullptr);
  if (todo) {
    SDL_UpdateWindowSurface(ventana_);
    parpadeo_.llegada(ms_desde_arranque());
    return;
  }
  rects_.clear();
  for (const Zona& z : zonas_)
    rects_.push_back({e.x + z.x0 * e.factor, e.y + z.y0 * e.factor, (z.x1 - z.x0) * e.factor,
                      (z.y1 - z.y0) * e.factor});
  SDL_UpdateWindowSurfaceRects(ventana_, rects_.data(), static_cast<int>(rects_.size()));
}

// The rectangles of the picture that differ from the one shown: rows that changed, side by
// side ones joined, each as wide as its changes. Too many become one that holds them all.
void Presentador::cambios(const std::uint8_t* px) {
  constexpr std::size_t MUCHAS = 32;
  for (int y = 0; y < ALTO; ++y) {
    const std::uint8_t* n = px + y * ANCHO;
    const std::uint8_t* v = previo_.data() + y * ANCHO;
    if (std::memcmp(n, v, ANCHO) == 0) continue;
    int x0 = 0, x1 = ANCHO;
    while (n[x0] == v[x0]) ++x0;
    while (n[x1 - 1] == v[x1 - 1]) --x1;
    if (!zonas_.empty() && zonas_.back().y1 == y) {
      Zona& z = zonas_.back();
      z.y1 = y + 1;
      z.x0 = std::min(z.x0, x0);
      z.x1 = std::max(z.x1, x1);
    } else {
      zonas_.push_back({x0, y, x1, y + 1});
    }
  }
  if (zonas_.size() <= MUCHAS) return;
  Zona t = zonas_.front();
  for (const Zona& z : zonas_) t = {std::min(t.x0, z.x0), t.y0, std::max(t.x1, z.x1), z.y1};
  zonas_.assign(1, t);
}

// Every pixel of the zone a k x k block: one row is drawn and copied k - 1 times.
void Presentador::ampliar(SDL_Surface* s, const Encaje& e, const std::uint8_t* px,
                          const Uint32 lut[16], const Zona& z) {
  const int k = e.factor;
  const int x = e.x + z.x0 * k, ancho = (z.x1 - z.x0) * k;
  for (int y = z.y0; y < z.y1; ++y) {
    std::uint32_t* d = fila(s, e.y + y * k) + x;
    const std::uint8_t* o = px + y * ANCHO;
    for (int i = z.x0; i < z.x1; ++i)
      for (int j = 0; j < k; ++j) *d++ = lut[o[i]];
    for (int j = 1; j < k; ++j)
      std::memcpy(fila(s, e.y + y * k + j) + x, fila(s, e.y + y * k) + x,
                  sizeof(std::uint32_t) * ancho);
  }
}

// Smaller than the picture: each pixel the mean of the picture's pixels it covers, so a
// lone walker dims rather than vanishes.
void Presentador::reducir(SDL_Surface* s, const Encaje& e, const std::uint8_t* px,
                          const Paleta& rgb) {
  unsigned niveles[16][3];
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) niveles[c][k] = rgb[c][k];
  reducir_media(px, ANCHO, ALTO, e.ancho, e.alto, niveles,
                [s, &e](int ox, int oy, unsigned r, unsigned g, unsigned b) {
                  fila(s, e.y + oy)[e.x + ox] =
                      SDL_MapRGB(s->format, ocho_bits(r), ocho_bits(g), ocho_bits(b));
                });
}

namespace {

// The letters' size in screen pixels: the console's own, a whole multiple on a larger screen,
// so a line is at least a fortieth of the screen's height.
int letra(const SDL_Surface* s) {
  return std::max(1, (s->h + 639) / 640);
}

// The text's lines, each cut to at most `ancho` letters (Latin-1, one byte a letter): between
// the parts of a list (" · ") where one ends past half the line, else at a space; a word
// longer than a line is cut where the line ends.
std::vector<std::string> renglones(const std::string& texto, std::size_t ancho) {
  std::vector<std::string> r;
  if (ancho == 0) return r;
  const std::string l = latin1(texto);
  std::size_t i = 0;
  while (i <= l.size()) {
    std::size_t fin = l.find('\n', i);
    if (fin == std::string::npos) fin = l.size();
    std::string_view linea(l.data() + i, fin - i);
    do {
      std::size_t corte = linea.size();
      if (corte > ancho) {
        const std::size_t parte = linea.rfind(" \xB7 ", ancho);
        corte =
            parte != std::string_view::npos && parte >= ancho / 2 ? parte : linea.rfind(' ', ancho);
        if (corte == std::string_view::npos || corte == 0) corte = ancho;
      }
      r.emplace_back(linea.substr(0, corte));
      linea.remove_prefix(corte);
      // The next line starts at the next word: no space or list mark left before it.
      if (linea.substr(0, 3) == " \xB7 ") linea.remove_prefix(3);
      while (!linea.empty() && linea.front() == ' ') linea.remove_prefix(1);
    } while (!linea.empty());
    i = fin + 1;
  }
  return r;
}

}  // namespace

// The notice's box: the bottom-left corner of the picture, its lines cut to the picture's
// width.
SDL_Rect Presentador::caja(const SDL_Surface* s, const Encaje& e, const std::string& texto) {
  const int f = letra(s), margen = 8 * f, borde = 4 * f;
  const int caben = (e.ancho - 2 * margen - 2 * borde) / (8 * f);
  lineas_ = renglones(texto, static_cast<std::size_t>(std::max(caben, 0)));
  std::size_t letras = 0;
  for (const std::string& l : lineas_) letras = std::max(letras, l.size());
  const int n = static_cast<int>(lineas_.size());
  const int an = std::min(static_cast<int>(letras) * 8 * f + 2 * borde, e.ancho - 2 * margen);
  const int al = std::min(n * 16 * f + 2 * borde, e.alto - 2 * margen);
  if (an <= 0 || al <= 0 || n == 0) return {0, 0, 0, 0};
  return {e.x + margen, e.y + e.alto - margen - al, an, al};
}

// Darkens the box and writes its lines in light grey, both in proportion to the opacity,
// over what is already drawn there.
void Presentador::rotular(SDL_Surface* s, const SDL_Rect& r, double opacidad) {
  if (r.w <= 0 || r.h <= 0) return;
  const int f = letra(s), borde = 4 * f;
  const unsigned sombra = static_cast<unsigned>(256 * (1 - 0.7 * opacidad));
  const unsigned tinta = static_cast<unsigned>(256 * opacidad);
  for (int y = 0; y < r.h; ++y) {
    std::uint32_t* p = fila(s, r.y + y) + r.x;
    const int gy = y >= borde ? (y - borde) / f : -1;
    const std::size_t renglon = gy >= 0 ? static_cast<std::size_t>(gy / 16) : lineas_.size();
    const std::string* l = renglon < lineas_.size() ? &lineas_[renglon] : nullptr;
    for (int x = 0; x < r.w; ++x) {
      Uint8 c[3];
      SDL_GetRGB(p[x], s->format, &c[0], &c[1], &c[2]);
      const int gx = (x - borde) / f;
      const std::size_t n = static_cast<std::size_t>(gx / 8);
      const bool punto =
          l && x >= borde && n < l->size() &&
          (fuente8x16[static_cast<unsigned char>((*l)[n])][gy % 16] & (0x80 >> gx % 8));
      for (Uint8& v : c)
        v = static_cast<Uint8>(punto ? (v * (256 - tinta) + 230 * tinta) >> 8 : (v * sombra) >> 8);
      p[x] = SDL_MapRGB(s->format, c[0], c[1], c[2]);
    }
  }
}

}  // namespace mv::ventana
