#include "vuelo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "caminante.h"
#include "grafico.h"
#include "marco.h"
#include "plataforma.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mv {

namespace {

// Fewer passes than this at once and the map's set-up costs more than it saves.
constexpr long UMBRAL = 1L << 15;
// Free runs shorter than this are made as ordinary passes.
constexpr long VUELO_MINIMO = 4;

// The generator after k draws from s is A[k]·s + C[k] (mod 2^32).
struct Saltos {
  std::uint32_t a[64], c[64];
  constexpr Saltos() : a{}, c{} {
    a[0] = 1;
    c[0] = 0;
    for (int k = 1; k < 64; ++k) {
      a[k] = a[k - 1] * RAND_MUL;
      c[k] = c[k - 1] * RAND_MUL + 1u;
    }
  }
};
constexpr Saltos saltos;

// The 15-bit values (state bits 16 to 30) for which azar(n) == k: a range, as azar grows with
// the value. Worked out with azar_de itself, so it cannot differ from the draw.
struct Rango {
  std::uint32_t bajo, ancho;  // bajo to bajo + ancho
  bool contiene(std::uint32_t estado) const { return ((estado >> 16 & 0x7FFFu) - bajo) <= ancho; }
};

Rango rango(int n, int k) {
  int bajo = -1, alto = -1;
  for (int r = 0; r < 32768; ++r)
    if (azar_de(static_cast<std::uint32_t>(r) << 16, n) == k) {
      if (bajo < 0) bajo = r;
      alto = r;
    }
  if (bajo < 0) return {1u << 16, 0};  // never: no 15-bit value reaches it
  return {static_cast<std::uint32_t>(bajo), static_cast<std::uint32_t>(alto - bajo)};
}

// Where azar(3) turns 1 and 2: the move 1 - azar(3) is +1 below the first, -1 from the second.
struct Tercios {
  std::uint32_t uno, dos;  // as states' bits 16 to 30, shifted in place
  Tercios() : uno(0), dos(0) {
    for (std::uint32_t r = 32767; r > 0; --r) {
      const int v = azar_de(r << 16, 3);
      if (v >= 1) uno = r << 16;
      if (v >= 2) dos = r << 16;
    }
  }
};
const Tercios tercios;

inline int paso(std::uint32_t estado) {
  const std::uint32_t v = estado & 0x7FFF0000u;
  return (v < tercios.uno) - (v >= tercios.dos);
}
// 1 where azar(3) is 1, as a number rather than a branch: a branch on it, right a third of
// the time, would be mispredicted on every pass or so.
inline unsigned medio(std::uint32_t estado) {
  return (estado & 0x7FFF0000u) - tercios.uno < tercios.dos - tercios.uno;
}

// The generator kept in a register through a call.
struct Generador {
  std::uint32_t s;
  int azar(int n) {
    s = s * RAND_MUL + 1u;
    return azar_de(s, n);
  }
  // vecino's draws: pairs until one is not (1, 1).
  void vecino(int& ax, int& ay) {
    do {
      ax = azar(3);
      ay = azar(3);
    } while ((ax & ay) == 1);
  }
};

// What is lit, coarsely, for telling how far a walker is from it: cells of 8 x 8 pixels, each
// marked once something in it is lit, and each cell's Chebyshev distance in cells to the
// nearest marked one (up to TOPE). Marks are never taken back, so the map holds at least every
// lit pixel: a walker far from every mark is far from every lit pixel.
constexpr int LADO = 8;
constexpr int CW = ANCHO / LADO, CH = ALTO / LADO;
constexpr int TOPE = 40;

struct Mapa {
  std::uint8_t marcada[CH][CW];
  std::uint8_t dist[CH][CW];

  // From the screen, leaving out the walker's own pixel, which moves with it.
  void construir(int wx, int wy) {
    const bool en_pantalla = static_cast<unsigned>(wx) < ANCHO && static_cast<unsigned>(wy) < ALTO;
    std::uint8_t guardado = 0;
    if (en_pantalla) {
      guardado = pixeles[wy * ANCHO + wx];
      pixeles[wy * ANCHO + wx] = 0;
    }
    for (int cy = 0; cy < CH; ++cy)
      for (int cx = 0; cx < CW; ++cx) {
        std::uint64_t o = 0;
        for (int f = 0; f < LADO; ++f) {
          std::uint64_t fila;
          std::memcpy(&fila, &pixeles[(cy * LADO + f) * ANCHO + cx * LADO], sizeof fila);
          o |= fila;
        }
        marcada[cy][cx] = o != 0;
      }
    if (en_pantalla) pixeles[wy * ANCHO + wx] = guardado;
    // Two sweeps over the eight neighbours give the exact Chebyshev distance.
    for (int cy = 0; cy < CH; ++cy)
      for (int cx = 0; cx < CW; ++cx) {
        int d = marcada[cy][cx] ? 0 : TOPE;
        if (cx > 0) d = std::min(d, dist[cy][cx - 1] + 1);
        if (cy > 0) {
          for (int ex = std::max(cx - 1, 0); ex <= std::min(cx + 1, CW - 1); ++ex)
            d = std::min(d, dist[cy - 1][ex] + 1);
        }
        dist[cy][cx] = static_cast<std::uint8_t>(d);
      }
    for (int cy = CH - 1; cy >= 0; --cy)
      for (int cx = CW - 1; cx >= 0; --cx) {
        int d = dist[cy][cx];
        if (cx < CW - 1) d = std::min(d, dist[cy][cx + 1] + 1);
        if (cy < CH - 1) {
          for (int ex = std::max(cx - 1, 0); ex <= std::min(cx + 1, CW - 1); ++ex)
            d = std::min(d, dist[cy + 1][ex] + 1);
        }
        dist[cy][cx] = static_cast<std::uint8_t>(d);
      }
  }

  // A pixel lit for good (a walker stuck there).
  void marcar(int x, int y) {
    if (static_cast<unsigned>(x) >= ANCHO || static_cast<unsigned>(y) >= ALTO) return;
    const int cx = x / LADO, cy = y / LADO;
    if (marcada[cy][cx]) return;
    marcada[cy][cx] = 1;
    for (int ey = std::max(cy - TOPE, 0); ey <= std::min(cy + TOPE, CH - 1); ++ey)
      for (int ex = std::max(cx - TOPE, 0); ex <= std::min(cx + TOPE, CW - 1); ++ex) {
        const int d = std::max(std::abs(ex - cx), std::abs(ey - cy));
        if (d < dist[ey][ex]) dist[ey][ex] = static_cast<std::uint8_t>(d);
      }
  }

  // How many passes a walker at (x, y) can make before any candidate of its could be lit: every
  // lit pixel lies further than that. Off the screen the screen's own distance counts too, and
  // the cell looked at is the nearest on the screen, which is no further from any lit pixel.
  long libres(int x, int y) const {
    const int qx = std::clamp(x, 0, ANCHO - 1), qy = std::clamp(y, 0, ALTO - 1);
    const int d = dist[qy / LADO][qx / LADO];
    const long por_mapa = d > 0 ? static_cast<long>(d - 1) * LADO : 0;
    const long fuera = std::max(std::abs(x - qx), std::abs(y - qy));
    return std::max(por_mapa, fuera - 1);
  }
};

Mapa mapa;

// A free run: up to k passes, each a move (never the null one) and one further draw, stopped
// before a pass whose further draw falls in `raro`. Adds the moves up and returns the passes made;
// s is left after the last of them.
long volar_llano(std::uint32_t& s, int& dx, int& dy, long k, Rango raro) {
  std::uint32_t t = s;
  int sx = 0, sy = 0;
  long j = 0;
  for (; j < k; ++j) {
    std::uint32_t a = t * saltos.a[1] + saltos.c[1];
    std::uint32_t b = t * saltos.a[2] + saltos.c[2];
    std::uint32_t c = t * saltos.a[3] + saltos.c[3];
    if (medio(a) & medio(b)) [[unlikely]] {
      // The null move is drawn again: the pair after it, and the further draw after that.
      std::uint32_t u = b;
      do {
        a = u * saltos.a[1] + saltos.c[1];
        b = u * saltos.a[2] + saltos.c[2];
        u = b;
      } while (medio(a) & medio(b));
      c = b * saltos.a[1] + saltos.c[1];
    }
    if (raro.contiene(c)) [[unlikely]]
      break;
    sx += paso(a);
    sy += paso(b);
    t = c;
  }
  s = t;
  dx = sx;
  dy = sy;
  return j;
}

using Volar = long (*)(std::uint32_t&, int&, int&, long, Rango);
Volar volar = volar_llano;

// Moves the walker by a free run: its pixel goes dark and lights at the end, as the passes
// in between would have left it.
inline void trasladar(std::int16_t& x, std::int16_t& y, std::int16_t& x1, std::int16_t& y1, int dx,
                      int dy) {
  putpixel(x, y, 0);
  x = static_cast<std::int16_t>(x + dx);
  y = static_cast<std::int16_t>(y + dy);
  putpixel(x, y, 15);
  x1 = x;
  y1 = y;
}

inline void anotar_corte(long pasada) {
  if (vuelo::cortes) vuelo::cortes->push_back(pasada);
}

// This pass and those the countdown lets by after it, or 0 when they are too few.
long pasadas_permitidas() {
  const long n = 1 + std::max(plataforma::sondeos_libres, 0L);
  return atajos && n >= UMBRAL ? n : 0;
}

// The polls of the passes made after the first, as kbhit would have counted them down.
void consumir(long n) {
  plataforma::sondeos_libres -= n - 1;
}

}  // namespace

bool adelanta_troco(std::int16_t& x_, std::int16_t& y_, std::int16_t& x1_, std::int16_t& y1_,
                    std::int16_t& an_, std::int16_t basex, std::int16_t basey, std::int16_t& inc_) {
  const long n = pasadas_permitidas();
  if (n == 0) return false;
  // Copies, kept in registers, written back at the end.
  std::int16_t x = x_, y = y_, x1 = x1_, y1 = y1_, an = an_, inc = inc_;
  static const Rango crece = rango(35000, 17);
  mapa.construir(x, y);
  Generador g{estado_rand};
  long hechas = 0;
  while (hechas < n) {
    const long caja = inc - std::max(std::abs(x - basex), std::abs(y - basey));
    const long k = std::min({mapa.libres(x, y), caja, n - hechas});
    if (k >= VUELO_MINIMO) {
      int dx, dy;
      const long j = volar(g.s, dx, dy, k, crece);
      if (j > 0) trasladar(x, y, x1, y1, dx, dy);
      hechas += j;
      if (j == k) continue;
      anotar_corte(hechas);
    }
    // One pass as the program makes it.
    int ax, ay;
    g.vecino(ax, ay);
    x1 = static_cast<std::int16_t>(x + 1 - ax);
    y1 = static_cast<std::int16_t>(y + 1 - ay);
    if (getpixel(x1, y1) != 0) {
      if (getpixel(x, y) != 0) mapa.marcar(x, y);
      an = static_cast<std::int16_t>(g.azar(360));
      const Punto& p = punto_del_circulo(an, basex, basey, inc, GRADOS);
      x = p.x;
      y = p.y;
    } else {
      putpixel(x, y, 0);
      x = x1;
      y = y1;
    }
    putpixel(x, y, 15);
    if (fueracaja(x, y, basex, basey, inc)) {
      putpixel(x, y, 0);
      an = static_cast<std::int16_t>(g.azar(360));
      const Punto& p = punto_del_circulo(an, basex, basey, inc, GRADOS);
      x = p.x;
      y = p.y;
    }
    if (g.azar(35000) == 17 && getmaxx() > inc) {
      if (g.azar(14) == 3) inc = static_cast<std::int16_t>(inc + 7);
    }
    ++hechas;
  }
  estado_rand = g.s;
  x_ = x, y_ = y, x1_ = x1, y1_ = y1, an_ = an, inc_ = inc;
  consumir(n);
  return true;
}

bool adelanta_dispersos(std::int16_t& x_, std::int16_t& y_, std::int16_t& x1_, std::int16_t& y1_) {
  const long n = pasadas_permitidas();
  if (n == 0) return false;
  std::int16_t x = x_, y = y_, x1 = x1_, y1 = y1_;
  static const Rango salto = rango(5000, 35);
  mapa.construir(x, y);
  Generador g{estado_rand};
  const int ancho = getmaxx() / 3, alto = getmaxy() / 3;
  long hechas = 0;
  while (hechas < n) {
    const long k = std::min(mapa.libres(x, y), n - hechas);
    if (k >= VUELO_MINIMO) {
      int dx, dy;
      const long j = volar(g.s, dx, dy, k, salto);
      if (j > 0) trasladar(x, y, x1, y1, dx, dy);
      hechas += j;
      if (j == k) continue;
      anotar_corte(hechas);
    }
    int ax, ay;
    g.vecino(ax, ay);
    x1 = static_cast<std::int16_t>(x + 1 - ax);
    y1 = static_cast<std::int16_t>(y + 1 - ay);
    if (getpixel(x1, y1) != 0) {
      if (getpixel(x, y) != 0) mapa.marcar(x, y);
      x = static_cast<std::int16_t>(g.azar(ancho));
      y = static_cast<std::int16_t>(g.azar(alto));
    } else {
      putpixel(x, y, 0);
      x = x1;
      y = y1;
    }
    putpixel(x, y, 15);
    if (g.azar(5000) == 35) {
      // The walker is left where it stands, lit for good.
      if (getpixel(x, y) != 0) mapa.marcar(x, y);
      x = static_cast<std::int16_t>(g.azar(ancho));
      y = static_cast<std::int16_t>(g.azar(alto));
    }
    ++hechas;
  }
  estado_rand = g.s;
  x_ = x, y_ = y, x1_ = x1, y1_ = y1;
  consumir(n);
  return true;
}

namespace vuelo {

bool disponible(Via v) {
  return v == LLANA;
}

Via mejor() {
  return LLANA;
}

void elegir(Via v) {
  if (!disponible(v)) return;
  volar = volar_llano;
}

}  // namespace vuelo

}  // namespace mv
