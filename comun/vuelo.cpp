#include "vuelo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "caminante.h"
#include "grafico.h"
#include "marco.h"
#include "plataforma.h"
#include "saltos.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mv {

namespace {

// Every so many passes, how many flew is looked at: where fewer than half did, as when most
// walkers stick at once, the program's loop is as quick, and takes the next PAUSA.
constexpr long TRAMO = 1L << 16;
constexpr long PAUSA = 16 * TRAMO;
// Free runs shorter than this are made as ordinary passes.
constexpr long VUELO_MINIMO = 4;

using salto::saltos;

// The state k draws after s. Past the table, in steps along it: only a long run of null moves
// in a row (one in 9^60) goes that far.
inline std::uint32_t saltar(std::uint32_t s, int k) {
  while (k >= salto::TABLA) [[unlikely]] {
      s = s * saltos.a[salto::TABLA - 1] + saltos.c[salto::TABLA - 1];
      k -= salto::TABLA - 1;
    }
  return s * saltos.a[k] + saltos.c[k];
}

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
  constexpr Tercios() : uno(0), dos(0) {
    for (std::uint32_t r = 32767; r > 0; --r) {
      const int v = azar_de(r << 16, 3);
      if (v >= 1) uno = r << 16;
      if (v >= 2) dos = r << 16;
    }
  }
};
constexpr Tercios tercios;

inline int paso(std::uint32_t estado) {
  const std::uint32_t v = estado & 0x7FFF0000u;
  return (v < tercios.uno) - (v >= tercios.dos);
}
// Whether the pair (a, b) is the null move, azar(3) 1 in both, in one test: the compiler makes
// two branches of two tests, the first of them right a third of the time.
inline bool nulo(std::uint32_t a, std::uint32_t b) {
  return std::max((a & 0x7FFF0000u) - tercios.uno, (b & 0x7FFF0000u) - tercios.uno) <
         tercios.dos - tercios.uno;
}

// What is lit, coarsely, for telling how far a walker is from it: cells of 8 x 8 pixels, each
// marked once something in it is lit, and each cell's Chebyshev distance in cells to the
// nearest marked one (up to TOPE). Marks are never taken back, so the map holds at least every
// lit pixel: a walker far from every mark is far from every lit pixel.
constexpr int LADO = 8;
constexpr int CW = ANCHO / LADO, CH = ALTO / LADO;
constexpr int TOPE = CW;  // no cap: no two cells are that far apart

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

  // A walker left for good where it stands: marked if it is lit there (one relaunched unlit
  // leaves nothing).
  void quedar(int x, int y) {
    const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
    if (ux < ANCHO && uy < ALTO && pixeles[uy * ANCHO + ux] != 0 && !marcada[uy / LADO][ux / LADO])
        [[unlikely]]
      marcar_celda(static_cast<int>(ux / LADO), static_cast<int>(uy / LADO));
  }
  // Out of line: few cells are ever marked, and the walk's registers stay its own.
  [[gnu::noinline, gnu::cold]] void marcar_celda(int cx, int cy) {
    marcada[cy][cx] = 1;
    dist[cy][cx] = 0;
    // Ring by ring outward. The distances change by at most 1 from a cell to its neighbour, so
    // once a whole ring gains nothing, no ring beyond it can.
    for (int r = 1; r < TOPE; ++r) {
      bool gana = false;
      const auto ver = [&](int ex, int ey) {
        if (ex < 0 || ex >= CW || ey < 0 || ey >= CH || dist[ey][ex] <= r) return;
        dist[ey][ex] = static_cast<std::uint8_t>(r);
        gana = true;
      };
      for (int e = -r; e <= r; ++e) {
        ver(cx + e, cy - r);
        ver(cx + e, cy + r);
      }
      for (int e = -r + 1; e <= r - 1; ++e) {
        ver(cx - r, cy + e);
        ver(cx + r, cy + e);
      }
      if (!gana) break;
    }
  }

  // How many passes a walker at (x, y) can make before any candidate of its could be lit: every
  // lit pixel lies further than that. Off the screen the screen's own distance counts too, and
  // the cell looked at is the nearest on the screen, which is no further from any lit pixel.
  long libres(int x, int y) const {
    const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
    if (ux < ANCHO && uy < ALTO) [[likely]] {
      const int d = dist[uy / LADO][ux / LADO];
      return d > 0 ? static_cast<long>(d - 1) * LADO : 0;
    }
    const int qx = std::clamp(x, 0, ANCHO - 1), qy = std::clamp(y, 0, ALTO - 1);
    const int d = dist[qy / LADO][qx / LADO];
    const long por_mapa = d > 0 ? static_cast<long>(d - 1) * LADO : 0;
    // Capped well short of half the 16-bit range: a walker that far out may come back round
    // the other way, as its coordinates wrap.
    const long fuera = std::min(std::max(std::abs(x - qx), std::abs(y - qy)), 30000);
    return std::max(por_mapa, fuera - 1);
  }
};

Mapa mapa;

// The launch circle's points as places on the screen, and -1 for those on its edge or off it,
// whose neighbours are not all on it.
struct Circulo {
  std::int16_t inc = -1;
  int punto[360];
  void construir(std::int16_t basex, std::int16_t basey, std::int16_t r) {
    inc = r;
    for (int an = 0; an < 360; ++an) {
      const Punto& p = punto_del_circulo(an, basex, basey, r, GRADOS);
      punto[an] = interior(p.x, p.y);
    }
  }
  static int interior(int x, int y) {
    return x > 0 && x < ANCHO - 1 && y > 0 && y < ALTO - 1 ? y * ANCHO + x : -1;
  }
};

Circulo circulo;

// A free run: up to k passes, each a move (never the null one) and one further draw, stopped
// before a pass whose further draw falls in `raro`: the passes made, the sum of their moves
// and the generator after the last of them. Everything by value, so the caller's state never
// has its address taken and stays in a register.
struct Vuelo {
  std::uint32_t s;
  int dx, dy;
  long pasos;
};

Vuelo volar_llano(std::uint32_t t, long k, Rango raro) {
  int sx = 0, sy = 0;
  long j = 0;
  for (; j < k; ++j) {
    std::uint32_t a = t * saltos.a[1] + saltos.c[1];
    std::uint32_t b = t * saltos.a[2] + saltos.c[2];
    std::uint32_t c = t * saltos.a[3] + saltos.c[3];
    if (nulo(a, b)) [[unlikely]] {
      // The null move is drawn again: the pair after it, and the further draw after that.
      std::uint32_t u = b;
      do {
        a = u * saltos.a[1] + saltos.c[1];
        b = u * saltos.a[2] + saltos.c[2];
        u = b;
      } while (nulo(a, b));
      c = b * saltos.a[1] + saltos.c[1];
    }
    if (raro.contiene(c)) [[unlikely]]
      break;
    sx += paso(a);
    sy += paso(b);
    t = c;
  }
  return {t, sx, sy, j};
}

#if defined(__x86_64__)

// The same free run, from the draws as a stream. A pass is a move pair, again while the pair is
// null, then its further draw: where the passes start depends on the draws, but the draws
// themselves do not, so they are classed in blocks of a fixed GRUPO draws straight from the
// state, each block from the one before by a single jump, and the passes are found in the
// classes with bit masks. The walk along the state no longer waits for where a pass ends.
// A block's draws; its classes cover 8 more, where the passes that start in it end.
constexpr int GRUPO = 56;
constexpr int MAX_EN_GRUPO = GRUPO / 3 + 1;  // passes that can start in a block

// For each draw of a block's window (bit i, draw i + 1 from the block's state): azar(3) is 0,
// or 2, and the further draw's value is rare.
struct Clases {
  std::uint64_t cero, dos, raro;
};

// Where the tokens of 8 draws start, a pair null (two draws, the pass draws again) or not
// (three: the pair and the further draw), for each byte of "the pair from here is null" bits
// and each of the three places the first token can start: the starts (8 bits) and where the
// next byte's first starts, 16 times it (the shift that picks its entry), in 16 bits each.
struct Troceo {
  std::uint64_t t[256];
  constexpr Troceo() : t{} {
    for (int n = 0; n < 256; ++n)
      for (int e = 0; e < 3; ++e) {
        int p = e;
        std::uint64_t inicios = 0;
        while (p < 8) {
          inicios |= 1u << p;
          p += (n >> p & 1) ? 2 : 3;
        }
        t[n] |= (inicios | std::uint64_t(16 * (p - 8)) << 8) << (16 * e);
      }
  }
};
constexpr Troceo troceo;

// The window's multipliers, draw i + 1 in lane i.
struct Ventana {
  std::uint32_t m[64], c[64];
  constexpr Ventana() : m{}, c{} {
    for (int i = 0; i < 64; ++i) m[i] = saltos.a[i + 1], c[i] = saltos.c[i + 1];
  }
};
constexpr Ventana ventana;

// Classes `grupos` blocks, the first from the state s, in c: each CPU's way of its own, called
// once for several blocks.
[[gnu::target("avx2")]] void clasificar_avx2(std::uint32_t s, int grupos, Rango raro, Clases* c) {
  // The values are below 2^31, so signed compares do.
  const __m256i bits = _mm256_set1_epi32(0x7FFF0000);
  const __m256i uno = _mm256_set1_epi32(static_cast<int>(tercios.uno));
  const __m256i dos_1 = _mm256_set1_epi32(static_cast<int>(tercios.dos) - 1);
  const __m256i raro_1 = _mm256_set1_epi32(static_cast<int>(raro.bajo << 16) - 1);
  const __m256i raro_fin = _mm256_set1_epi32(static_cast<int>((raro.bajo + raro.ancho + 1) << 16));
  for (int g = 0; g < grupos; ++g) {
    const __m256i e = _mm256_set1_epi32(static_cast<int>(s));
    Clases r{0, 0, 0};
    for (int v = 0; v < 8; ++v) {
      const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ventana.m + 8 * v));
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ventana.c + 8 * v));
      const __m256i x = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(e, m), a), bits);
      const __m256i raros =
          _mm256_and_si256(_mm256_cmpgt_epi32(x, raro_1), _mm256_cmpgt_epi32(raro_fin, x));
      r.cero |= std::uint64_t{static_cast<std::uint8_t>(
                    _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(uno, x))))}
                << (8 * v);
      r.dos |= std::uint64_t{static_cast<std::uint8_t>(
                   _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(x, dos_1))))}
               << (8 * v);
      r.raro |=
          std::uint64_t{static_cast<std::uint8_t>(_mm256_movemask_ps(_mm256_castsi256_ps(raros)))}
          << (8 * v);
    }
    c[g] = r;
    s = s * saltos.a[GRUPO] + saltos.c[GRUPO];
  }
}

[[gnu::target("avx512f")]] void clasificar_avx512(std::uint32_t s, int grupos, Rango raro,
                                                  Clases* c) {
  __m512i m[4], a[4];
  for (int v = 0; v < 4; ++v) {
    m[v] = _mm512_loadu_si512(ventana.m + 16 * v);
    a[v] = _mm512_loadu_si512(ventana.c + 16 * v);
  }
  const __m512i bits = _mm512_set1_epi32(0x7FFF0000);
  const __m512i uno = _mm512_set1_epi32(static_cast<int>(tercios.uno));
  const __m512i dos = _mm512_set1_epi32(static_cast<int>(tercios.dos));
  const __m512i raro_bajo = _mm512_set1_epi32(static_cast<int>(raro.bajo << 16));
  const __m512i raro_fin = _mm512_set1_epi32(static_cast<int>((raro.bajo + raro.ancho + 1) << 16));
  for (int g = 0; g < grupos; ++g) {
    const __m512i e = _mm512_set1_epi32(static_cast<int>(s));
    Clases r{0, 0, 0};
    for (int v = 0; v < 4; ++v) {
      const __m512i x = _mm512_and_si512(_mm512_add_epi32(_mm512_mullo_epi32(e, m[v]), a[v]), bits);
      r.cero |= std::uint64_t{_mm512_cmplt_epi32_mask(x, uno)} << (16 * v);
      r.dos |= std::uint64_t{_mm512_cmpge_epi32_mask(x, dos)} << (16 * v);
      r.raro |= std::uint64_t{static_cast<std::uint16_t>(_mm512_cmpge_epi32_mask(x, raro_bajo) &
                                                         _mm512_cmplt_epi32_mask(x, raro_fin))}
                << (16 * v);
    }
    c[g] = r;
    s = s * saltos.a[GRUPO] + saltos.c[GRUPO];
  }
}

// Up to k passes of a free run from blocks the CPU's own way classes.
template <void (*clasificar)(std::uint32_t, int, Rango, Clases*)>
[[gnu::target("popcnt,bmi,bmi2")]] Vuelo volar_por_grupos(std::uint32_t t, long k, Rango raro) {
  Clases clases[8];
  long hechas = 0;
  int sx = 0, sy = 0;
  unsigned entrada = 0;   // 16 times where the block's first token starts
  std::uint32_t fin = t;  // the state after the last pass made: fin advanced by tras draws
  int tras = 0;
  for (;;) {
    const int grupos = static_cast<int>(std::min<long>(8, (k - hechas) / MAX_EN_GRUPO + 1));
    clasificar(t, grupos, raro, clases);
    for (int g = 0; g < grupos; ++g) {
      const Clases& c = clases[g];
      const std::uint64_t medio = ~(c.cero | c.dos);
      const std::uint64_t nulo = medio & medio >> 1;
      std::uint64_t inicios = 0;
      for (int b = 0; b < GRUPO / 8; ++b) {
        const std::uint64_t r = troceo.t[nulo >> (8 * b) & 0xFF] >> entrada;
        inicios |= (r & 0xFF) << (8 * b);
        entrada = static_cast<unsigned>(r >> 8 & 0xFF);
      }
      std::uint64_t pares = inicios & ~nulo;  // the passes' moves, by their first draw
      long n = __builtin_popcountll(pares);
      const bool ultimo = hechas + n >= k || ((pares << 2) & c.raro);
      if (ultimo) [[unlikely]] {
        if (hechas + n >= k) {
          std::uint64_t p = pares;
          for (long i = 1; i < k - hechas; ++i) p &= p - 1;
          pares &= (p & -p) * 2 - 1;
        }
        // A pass whose further draw is rare is not made, nor any after it.
        const std::uint64_t raros = (pares << 2) & c.raro;
        if (raros) pares &= (raros & -raros) / 4 - 1;
        n = __builtin_popcountll(pares);
      }
      const std::uint64_t segundos = pares << 1;
      sx += __builtin_popcountll(pares & c.cero) - __builtin_popcountll(pares & c.dos);
      sy += __builtin_popcountll(segundos & c.cero) - __builtin_popcountll(segundos & c.dos);
      hechas += n;
      if (pares) {
        fin = t;
        tras = 66 - __builtin_clzll(pares);  // past the last pass's further draw
      }
      if (ultimo) {
        fin = fin * saltos.a[tras] + saltos.c[tras];
        return {fin, sx, sy, hechas};
      }
      t = t * saltos.a[GRUPO] + saltos.c[GRUPO];
    }
  }
}

#endif

using Volar = Vuelo (*)(std::uint32_t, long, Rango);

Volar via_de(vuelo::Via v) {
#if defined(__x86_64__)
  if (v == vuelo::AVX512) return volar_por_grupos<clasificar_avx512>;
  if (v == vuelo::AVX2) return volar_por_grupos<clasificar_avx2>;
#endif
  (void)v;
  return volar_llano;
}

Volar volar = via_de(vuelo::mejor());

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

// paso: counted from the call's first pass, which is the countdown's desde-th (from 0).
inline void anotar_corte(long desde, long paso) {
  if (vuelo::cortes) vuelo::cortes->push_back(desde + paso);
}

// This pass and those the countdown lets by after it.
long pasos_permitidos() {
  return 1 + std::max(plataforma::pasos_libres, 0L);
}

// Whether the stretch just made flew too little to go on; then the program's loop takes the
// next passes.
bool ceder(long& hechas_antes, long& volados, long hechas) {
  if (hechas - hechas_antes < TRAMO) return false;
  const bool poco = volados * 2 < hechas - hechas_antes;
  hechas_antes = hechas;
  volados = 0;
  return poco;
}

// The polls of the passes made after the first, as kbhit would have counted them down.
void consumir(long n) {
  plataforma::pasos_libres -= n - 1;
}

// Made n passes, or fewer than allowed and hands the next ones to the program's loop.
void terminar(long n, long permitidas) {
  consumir(n);
  if (n < permitidas) vuelo::hasta = plataforma::pasos_libres - PAUSA;
}

}  // namespace

vuelo::Troco vuelo::troco(std::int16_t x, std::int16_t y, std::int16_t an, std::int16_t inc,
                          std::int16_t basex, std::int16_t basey) {
  const long n = pasos_permitidos();
  std::int16_t x1 = 0, y1 = 0;
  static const Rango crece = rango(35000, 17);
  mapa.construir(x, y);
  circulo.construir(basex, basey, inc);
  std::uint32_t estado = estado_rand;
  // The walker stands on a pixel lit before it came, so marked: it can neither fly from there
  // nor leave anything new by sticking. Most sticks are such, early in a run.
  bool fijo = false;
  const long primera = plataforma::pasos_fijados - plataforma::pasos_libres - 1;
  long hechas = 0, desde = 0, volados = 0;
  while (hechas < n) {
    if (ceder(desde, volados, hechas)) [[unlikely]]
      break;
    // Worked out whole and tested once: near the cluster, where most passes are, each test
    // on the way was a guess.
    const long caja = inc - std::max(std::abs(x - basex), std::abs(y - basey));
    const long k = std::min({fijo ? 0 : mapa.libres(x, y), caja, n - hechas});
    if (k >= VUELO_MINIMO) {
      const Vuelo v = volar(estado, k, crece);
      estado = v.s;
      if (v.pasos > 0) trasladar(x, y, x1, y1, v.dx, v.dy);
      hechas += v.pasos;
      volados += v.pasos;
      if (v.pasos == k) continue;
      anotar_corte(primera, hechas);
    } else if (!fijo) {
      // Moves near the cluster, where the walker cannot fly, in a loop of their own while it
      // stays in its cell, as far from the cluster as it was: two screen writes each. A stick,
      // the box's edge, the screen's or a rare draw is left to the pass below; a new cell, to
      // the test for a flight.
      const long antes = hechas;
      const int celda_x = x / LADO, celda_y = y / LADO;
      int px = x, py = y;
      std::uint32_t s = estado;
      if (Circulo::interior(px, py) >= 0) {
        int pos = py * ANCHO + px;
        while (hechas < n) {
          std::uint32_t a = s * saltos.a[1] + saltos.c[1], b = s * saltos.a[2] + saltos.c[2];
          int sigue = 3;
          if (nulo(a, b)) [[unlikely]] {
            a = s * saltos.a[3] + saltos.c[3], b = s * saltos.a[4] + saltos.c[4];
            if (nulo(a, b)) break;
            sigue = 5;
          }
          const int cx = px + 1 - azar_de(a, 3), cy = py + 1 - azar_de(b, 3);
          const int c = cy * ANCHO + cx;
          if (pixeles[c] != 0) break;
          const std::uint32_t ultimo = s * saltos.a[sigue] + saltos.c[sigue];
          if (crece.contiene(ultimo)) [[unlikely]] {
            anotar_corte(primera, hechas);
            break;
          }
          if (fueracaja(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy), basex, basey,
                        inc) ||
              Circulo::interior(cx, cy) < 0)
            break;
          pixeles[pos] = 0;
          pixeles[c] = 15;
          pos = c;
          px = cx;
          py = cy;
          s = ultimo;
          ++hechas;
          if (px / LADO != celda_x || py / LADO != celda_y) break;
        }
      }
      if (hechas > antes) {
        estado = s;
        x = x1 = static_cast<std::int16_t>(px);
        y = y1 = static_cast<std::int16_t>(py);
        if (hechas == n) break;
        continue;
      }
    }
    if (fijo && circulo.inc != inc) [[unlikely]]
      circulo.construir(basex, basey, inc);
    const int donde = fijo ? circulo.interior(x, y) : -1;
    if (donde >= 0) {
      // Sticks where the walker stands, on a pixel lit before it came, each launching it onto
      // another such away from the screen's edge: they change nothing but the generator and
      // where it stands, and need only the screen read. Any other pass, or a rare draw, is left
      // to the pass below.
      const long antes = hechas;
      int pos = donde, candidato = -1, angulo = an;
      std::uint32_t s = estado;
      while (hechas < n) {
        std::uint32_t a = s * saltos.a[1] + saltos.c[1], b = s * saltos.a[2] + saltos.c[2];
        int sigue = 3;  // the draw after the pair
        if (nulo(a, b)) [[unlikely]] {
          a = s * saltos.a[3] + saltos.c[3], b = s * saltos.a[4] + saltos.c[4];
          if (nulo(a, b)) break;
          sigue = 5;
        }
        const int c = pos + ANCHO + 1 - azar_de(a, 3) - ANCHO * azar_de(b, 3);
        if (pixeles[c] == 0) break;
        const std::uint32_t u = s * saltos.a[sigue] + saltos.c[sigue];
        const std::uint32_t ultimo = s * saltos.a[sigue + 1] + saltos.c[sigue + 1];
        if (crece.contiene(ultimo)) [[unlikely]] {
          anotar_corte(primera, hechas);
          break;
        }
        const int nuevo = azar_de(u, 360), q = circulo.punto[nuevo];
        if (q < 0 || pixeles[q] == 0) break;
        pos = q;
        candidato = c;
        angulo = nuevo;
        s = ultimo;
        ++hechas;
      }
      if (hechas > antes) {
        estado = s;
        an = static_cast<std::int16_t>(angulo);
        x = static_cast<std::int16_t>(pos % ANCHO);
        y = static_cast<std::int16_t>(pos / ANCHO);
        x1 = static_cast<std::int16_t>(candidato % ANCHO);
        y1 = static_cast<std::int16_t>(candidato / ANCHO);
        volados += hechas - antes;
        if (hechas == n) break;
      }
    }
    // One pass as the program makes it, each draw worked out from the pass's first state, so
    // that the next pass's waits for one jump rather than for each draw in turn.
    const std::uint32_t s = estado;
    int d = 0;  // draws made in the pass
    const auto sacar = [&](int n_) { return azar_de(saltar(s, ++d), n_); };
    std::uint32_t a = saltar(s, 1), b = saltar(s, 2);
    d = 2;
    while (nulo(a, b)) [[unlikely]] {
        a = saltar(s, d + 1), b = saltar(s, d + 2);
        d += 2;
      }
    x1 = static_cast<std::int16_t>(x + 1 - azar_de(a, 3));
    y1 = static_cast<std::int16_t>(y + 1 - azar_de(b, 3));
    if (getpixel(x1, y1) != 0) {
      if (!fijo) mapa.quedar(x, y);
      an = static_cast<std::int16_t>(sacar(360));
      const Punto& p = punto_del_circulo(an, basex, basey, inc, GRADOS);
      x = p.x;
      y = p.y;
      fijo = getpixel(x, y) != 0;
    } else {
      putpixel(x, y, 0);
      x = x1;
      y = y1;
      fijo = false;
    }
    putpixel(x, y, 15);
    if (fueracaja(x, y, basex, basey, inc)) {
      putpixel(x, y, 0);
      an = static_cast<std::int16_t>(sacar(360));
      const Punto& p = punto_del_circulo(an, basex, basey, inc, GRADOS);
      x = p.x;
      y = p.y;
      fijo = getpixel(x, y) != 0;
    }
    if (sacar(35000) == 17 && getmaxx() > inc) {
      if (sacar(14) == 3) inc = static_cast<std::int16_t>(inc + 7);
    }
    estado = saltar(s, d);
    ++hechas;
  }
  estado_rand = estado;
  terminar(hechas, n);
  return {x, y, x1, y1, an, inc};
}

namespace vuelo {

bool disponible(Via v) {
  switch (v) {
    case LLANA:
      return true;
#if defined(__x86_64__)
    case AVX2:
      return __builtin_cpu_supports("avx2");
    case AVX512:
      return __builtin_cpu_supports("avx512f");
#endif
    default:
      return false;
  }
}

Via mejor() {
  if (disponible(AVX512)) return AVX512;
  if (disponible(AVX2)) return AVX2;
  return LLANA;
}

void elegir(Via v) {
  if (disponible(v)) volar = via_de(v);
}

Tramo tramo(Via v, std::uint32_t s, long k, int n, int valor) {
  // Worked out once for each rare draw the tests ask for in turn.
  static int visto_n = -1, visto_valor = -1;
  static Rango raro;
  if (n != visto_n || valor != visto_valor)
    raro = rango(n, valor), visto_n = n, visto_valor = valor;
  const Vuelo r = via_de(v)(s, k, raro);
  return {r.s, r.dx, r.dy, r.pasos};
}

}  // namespace vuelo

}  // namespace mv
