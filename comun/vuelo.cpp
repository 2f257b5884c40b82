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

// Every so many passes, how many flew is looked at: where fewer than half did, as when most
// walkers stick at once, the program's loop is as quick, and takes the next PAUSA.
constexpr long TRAMO = 1L << 16;
constexpr long PAUSA = 16 * TRAMO;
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
  // vecino's draws: pairs until one is not (1, 1). The first pair and the one after it are
  // worked out side by side and the right one picked without a branch: a branch on the null
  // move, taken one time in nine at random, is mispredicted about as often. Only a second null
  // move in a row (one in 81) branches.
  void vecino(int& ax, int& ay) {
    const std::uint32_t s1 = s * saltos.a[1] + saltos.c[1], s2 = s * saltos.a[2] + saltos.c[2];
    const std::uint32_t s3 = s * saltos.a[3] + saltos.c[3], s4 = s * saltos.a[4] + saltos.c[4];
    const bool nulo = medio(s1) & medio(s2);
    const std::uint32_t a = nulo ? s3 : s1, b = nulo ? s4 : s2;
    s = b;
    if (nulo & medio(a) & medio(b)) [[unlikely]] {
      do {
        ax = azar(3);
        ay = azar(3);
      } while ((ax & ay) == 1);
      return;
    }
    ax = azar_de(a, 3);
    ay = azar_de(b, 3);
  }
};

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

// A free run: up to k passes, each a move (never the null one) and one further draw, stopped
// before a pass whose further draw falls in `raro`: the passes made, the sum of their moves
// and the generator after the last of them. Everything by value, so the caller's state never
// has its address taken and stays in a register.
struct Vuelo {
  std::uint32_t s;
  int dx, dy;
  long pasadas;
};

Vuelo volar_llano(std::uint32_t t, long k, Rango raro) {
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
  return {t, sx, sy, j};
}

#if defined(__x86_64__)

// The same free run, many passes side by side: lane p works out the pass that starts 3p draws
// on, as it would be if no pass before it in the group drew its move again. The first lane
// that draws again or whose further draw is rare ends the group: the passes before it are
// made at once; one drawing again goes on from its second pair in the next group, which is a
// pass like any other; a rare one ends the run. A group's end is picked without a branch.
template <int L>
struct Carriles {
  std::uint32_t ma[L], ca[L], mb[L], cb[L], mc[L], cc[L];
  constexpr Carriles() : ma{}, ca{}, mb{}, cb{}, mc{}, cc{} {
    for (int p = 0; p < L; ++p) {
      ma[p] = saltos.a[3 * p + 1], ca[p] = saltos.c[3 * p + 1];
      mb[p] = saltos.a[3 * p + 2], cb[p] = saltos.c[3 * p + 2];
      mc[p] = saltos.a[3 * p + 3], cc[p] = saltos.c[3 * p + 3];
    }
  }
};
constexpr Carriles<8> carriles8;
constexpr Carriles<16> carriles16;

[[gnu::target("avx2")]] Vuelo volar_avx2(std::uint32_t t, long k, Rango raro) {
#define CARGAR(v) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v))
  const __m256i ma = CARGAR(carriles8.ma), ca = CARGAR(carriles8.ca);
  const __m256i mb = CARGAR(carriles8.mb), cb = CARGAR(carriles8.cb);
  const __m256i mc = CARGAR(carriles8.mc), cc = CARGAR(carriles8.cc);
#undef CARGAR
  const __m256i bits = _mm256_set1_epi32(0x7FFF0000);
  // The values are below 2^31, so signed compares do.
  const __m256i uno_1 = _mm256_set1_epi32(static_cast<int>(tercios.uno) - 1);
  const __m256i uno = _mm256_set1_epi32(static_cast<int>(tercios.uno));
  const __m256i dos_1 = _mm256_set1_epi32(static_cast<int>(tercios.dos) - 1);
  const __m256i dos = _mm256_set1_epi32(static_cast<int>(tercios.dos));
  const __m256i raro_1 = _mm256_set1_epi32(static_cast<int>(raro.bajo << 16) - 1);
  const __m256i raro_fin = _mm256_set1_epi32(static_cast<int>((raro.bajo + raro.ancho + 1) << 16));
  const __m256i orden = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i sx = _mm256_setzero_si256(), sy = _mm256_setzero_si256();
  long j = 0;
  for (;;) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(t));
    const __m256i a = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(s, ma), ca), bits);
    const __m256i b = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(s, mb), cb), bits);
    const __m256i c = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(s, mc), cc), bits);
    const __m256i medio_a =
        _mm256_and_si256(_mm256_cmpgt_epi32(a, uno_1), _mm256_cmpgt_epi32(dos, a));
    const __m256i medio_b =
        _mm256_and_si256(_mm256_cmpgt_epi32(b, uno_1), _mm256_cmpgt_epi32(dos, b));
    const __m256i nulo = _mm256_and_si256(medio_a, medio_b);
    const __m256i es_raro =
        _mm256_and_si256(_mm256_cmpgt_epi32(c, raro_1), _mm256_cmpgt_epi32(raro_fin, c));
    const long limite = std::min(8L, k - j);
    const unsigned dentro = (1u << limite) - 1;
    const unsigned m_nulo =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(nulo))) & dentro;
    const unsigned m_raro =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(es_raro))) & dentro;
    const unsigned f = static_cast<unsigned>(__builtin_ctz(m_nulo | m_raro | (1u << limite)));
    const __m256i hechos = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(f)), orden);
    const __m256i dx = _mm256_sub_epi32(_mm256_cmpgt_epi32(a, dos_1), _mm256_cmpgt_epi32(uno, a));
    const __m256i dy = _mm256_sub_epi32(_mm256_cmpgt_epi32(b, dos_1), _mm256_cmpgt_epi32(uno, b));
    sx = _mm256_add_epi32(sx, _mm256_and_si256(dx, hechos));
    sy = _mm256_add_epi32(sy, _mm256_and_si256(dy, hechos));
    j += f;
    const unsigned otra = m_nulo >> f & 1u;  // lane f draws again: its pass goes on
    const unsigned salto = 3 * f + 2 * otra;
    t = t * saltos.a[salto] + saltos.c[salto];
    if (f < 8 && !otra) break;  // a rare draw, or the passes allowed, reached
  }
  alignas(32) int vx[8], vy[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(vx), sx);
  _mm256_store_si256(reinterpret_cast<__m256i*>(vy), sy);
  int dx = 0, dy = 0;
  for (int p = 0; p < 8; ++p) dx += vx[p], dy += vy[p];
  return {t, dx, dy, j};
}

// With AVX-512, three sets of 16 lanes: the passes as they start with no redraw before them
// in the group, with one, and with two. A lane that draws again goes on in the next set from
// the same lane, so a group ends only at a third redraw, a rare draw or the passes allowed.
struct Juegos {
  std::uint32_t m[3][3][16], c[3][3][16];  // set, draw of the pass (a, b, further), lane
  constexpr Juegos() : m{}, c{} {
    for (int q = 0; q < 3; ++q)
      for (int d = 0; d < 3; ++d)
        for (int p = 0; p < 16; ++p) {
          m[q][d][p] = saltos.a[3 * p + 2 * q + d + 1];
          c[q][d][p] = saltos.c[3 * p + 2 * q + d + 1];
        }
  }
};
constexpr Juegos juegos;

[[gnu::target("avx512f")]] Vuelo volar_avx512(std::uint32_t t, long k, Rango raro) {
  __m512i m[3][3], c[3][3];
  for (int q = 0; q < 3; ++q)
    for (int d = 0; d < 3; ++d) {
      m[q][d] = _mm512_loadu_si512(juegos.m[q][d]);
      c[q][d] = _mm512_loadu_si512(juegos.c[q][d]);
    }
  const __m512i bits = _mm512_set1_epi32(0x7FFF0000);
  const __m512i uno = _mm512_set1_epi32(static_cast<int>(tercios.uno));
  const __m512i dos = _mm512_set1_epi32(static_cast<int>(tercios.dos));
  const __m512i raro_bajo = _mm512_set1_epi32(static_cast<int>(raro.bajo << 16));
  const __m512i raro_fin = _mm512_set1_epi32(static_cast<int>((raro.bajo + raro.ancho + 1) << 16));
  const __m512i mas = _mm512_set1_epi32(1), menos = _mm512_set1_epi32(-1);
  __m512i sx = _mm512_setzero_si512(), sy = _mm512_setzero_si512();
  long j = 0;
  for (;;) {
    const __m512i s = _mm512_set1_epi32(static_cast<int>(t));
    __mmask16 bajo_a[3], alto_a[3], bajo_b[3], alto_b[3];
    unsigned nulo[3], especial[3];
    for (int q = 0; q < 3; ++q) {
      const __m512i a =
          _mm512_and_si512(_mm512_add_epi32(_mm512_mullo_epi32(s, m[q][0]), c[q][0]), bits);
      const __m512i b =
          _mm512_and_si512(_mm512_add_epi32(_mm512_mullo_epi32(s, m[q][1]), c[q][1]), bits);
      const __m512i e =
          _mm512_and_si512(_mm512_add_epi32(_mm512_mullo_epi32(s, m[q][2]), c[q][2]), bits);
      bajo_a[q] = _mm512_cmplt_epi32_mask(a, uno);
      alto_a[q] = _mm512_cmpge_epi32_mask(a, dos);
      bajo_b[q] = _mm512_cmplt_epi32_mask(b, uno);
      alto_b[q] = _mm512_cmpge_epi32_mask(b, dos);
      nulo[q] =
          static_cast<unsigned>(~(bajo_a[q] | alto_a[q]) & ~(bajo_b[q] | alto_b[q])) & 0xFFFFu;
      especial[q] =
          nulo[q] | (_mm512_cmpge_epi32_mask(e, raro_bajo) & _mm512_cmplt_epi32_mask(e, raro_fin));
    }
    const long limite = std::min(16L, k - j);
    const unsigned dentro = (1u << limite) - 1, tope = 1u << limite;
    // Set q covers lanes f[q] to f[q + 1]; a lane past the passes allowed ends the group.
    const unsigned f0 = static_cast<unsigned>(__builtin_ctz((especial[0] & dentro) | tope));
    const unsigned r0 = (nulo[0] & dentro) >> f0 & 1u;
    const unsigned desde1 = ~((1u << f0) - 1);
    const unsigned g1 =
        static_cast<unsigned>(__builtin_ctz((especial[1] & dentro & desde1) | tope));
    const unsigned f1 = r0 ? g1 : f0;
    const unsigned r1 = r0 & (nulo[1] & dentro) >> f1;
    const unsigned desde2 = ~((1u << f1) - 1);
    const unsigned g2 =
        static_cast<unsigned>(__builtin_ctz((especial[2] & dentro & desde2) | tope));
    const unsigned f2 = (r1 & 1u) ? g2 : f1;
    const unsigned r2 = r1 & (nulo[2] & dentro) >> f2 & 1u;
    const unsigned en0 = (1u << f0) - 1, en1 = ((1u << f1) - 1) & desde1,
                   en2 = ((1u << f2) - 1) & desde2;
    const __mmask16 en[3] = {static_cast<__mmask16>(en0), static_cast<__mmask16>(en1),
                             static_cast<__mmask16>(en2)};
    for (int q = 0; q < 3; ++q) {
      sx = _mm512_mask_add_epi32(sx, en[q] & bajo_a[q], sx, mas);
      sx = _mm512_mask_add_epi32(sx, en[q] & alto_a[q], sx, menos);
      sy = _mm512_mask_add_epi32(sy, en[q] & bajo_b[q], sy, mas);
      sy = _mm512_mask_add_epi32(sy, en[q] & alto_b[q], sy, menos);
    }
    j += f2;
    const unsigned redibujos = r0 + (r1 & 1u) + r2;
    const unsigned salto = 3 * f2 + 2 * redibujos;
    t = t * saltos.a[salto] + saltos.c[salto];
    if (f2 < 16 && !r2) break;  // a rare draw, or the passes allowed, reached
  }
  alignas(64) int vx[16], vy[16];
  _mm512_store_si512(vx, sx);
  _mm512_store_si512(vy, sy);
  int dx = 0, dy = 0;
  for (int p = 0; p < 16; ++p) dx += vx[p], dy += vy[p];
  return {t, dx, dy, j};
}

#endif

using Volar = Vuelo (*)(std::uint32_t, long, Rango);

Volar via_de(vuelo::Via v) {
#if defined(__x86_64__)
  if (v == vuelo::AVX512) return volar_avx512;
  if (v == vuelo::AVX2) return volar_avx2;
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

// pasada: counted from the call's first pass, which is the countdown's desde-th (from 0).
inline void anotar_corte(long desde, long pasada) {
  if (vuelo::cortes) vuelo::cortes->push_back(desde + pasada);
}

// This pass and those the countdown lets by after it.
long pasadas_permitidas() {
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
  const long n = pasadas_permitidas();
  std::int16_t x1 = 0, y1 = 0;
  static const Rango crece = rango(35000, 17);
  mapa.construir(x, y);
  Generador g{estado_rand};
  // The walker stands on a pixel lit before it came, so marked: it can neither fly from there
  // nor leave anything new by sticking. Most sticks are such, early in a run.
  bool fijo = false;
  const long primera = plataforma::pasos_fijados - plataforma::pasos_libres - 1;
  long hechas = 0, desde = 0, volados = 0;
  while (hechas < n) {
    if (ceder(desde, volados, hechas)) [[unlikely]]
      break;
    long k = fijo ? 0 : mapa.libres(x, y);
    if (k >= VUELO_MINIMO) {
      const long caja = inc - std::max(std::abs(x - basex), std::abs(y - basey));
      k = std::min({k, caja, n - hechas});
    }
    if (k >= VUELO_MINIMO) {
      const Vuelo v = volar(g.s, k, crece);
      g.s = v.s;
      if (v.pasadas > 0) trasladar(x, y, x1, y1, v.dx, v.dy);
      hechas += v.pasadas;
      volados += v.pasadas;
      if (v.pasadas == k) continue;
      anotar_corte(primera, hechas);
    }
    // One pass as the program makes it.
    int ax, ay;
    g.vecino(ax, ay);
    x1 = static_cast<std::int16_t>(x + 1 - ax);
    y1 = static_cast<std::int16_t>(y + 1 - ay);
    if (getpixel(x1, y1) != 0) {
      if (!fijo) mapa.quedar(x, y);
      an = static_cast<std::int16_t>(g.azar(360));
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
      an = static_cast<std::int16_t>(g.azar(360));
      const Punto& p = punto_del_circulo(an, basex, basey, inc, GRADOS);
      x = p.x;
      y = p.y;
      fijo = getpixel(x, y) != 0;
    }
    if (g.azar(35000) == 17 && getmaxx() > inc) {
      if (g.azar(14) == 3) inc = static_cast<std::int16_t>(inc + 7);
    }
    ++hechas;
  }
  estado_rand = g.s;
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

}  // namespace vuelo

}  // namespace mv
