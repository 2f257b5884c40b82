// The screen shared by every backend: pixels, the DAC model and the console text.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "grafico.h"
#include "plataforma.h"

namespace mv {

extern const std::uint8_t fuente8x16[256][16];

std::uint8_t pixeles[ALTO * ANCHO];

namespace {

// Attribute controller: which DAC register shows each colour index.
constexpr std::uint8_t attr[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

std::uint8_t dac[256][3];
std::uint64_t ndac = 0;
int dac_indice = 0;
int dac_componente = 0;
std::uint8_t dac_nivel[3];

constexpr int COLUMNAS = ANCHO / 8;
constexpr int FILAS = ALTO / 16;
int columna = 0;
int fila = 0;

void borrar() {
  plataforma::antes_de_borrar();
  std::memset(pixeles, 0, sizeof pixeles);
}

void caracter(unsigned char c) {
  if (c == '\n') {
    columna = 0;
    if (++fila == FILAS) fila = 0;
    return;
  }
  const std::uint8_t* g = fuente8x16[c];
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b)
      putpixel(columna * 8 + b, fila * 16 + r, (g[r] & (0x80 >> b)) ? 15 : 0);
  if (++columna == COLUMNAS) caracter('\n');
}

}  // namespace

namespace plataforma {

void reiniciar_dac() {
  // Registers 0-63 hold the 64 EGA colours (bits 0-2: blue, green, red at 2/3; bits 3-5 the
  // same at 1/3), which is how the standard 16 colours come out of attr[] above.
  for (int i = 0; i < 256; ++i) {
    const int v = i & 63;
    const int r = ((v >> 2) & 1) * 42 + ((v >> 5) & 1) * 21;
    const int g = ((v >> 1) & 1) * 42 + ((v >> 4) & 1) * 21;
    const int b = (v & 1) * 42 + ((v >> 3) & 1) * 21;
    dac[i][0] = static_cast<std::uint8_t>(r);
    dac[i][1] = static_cast<std::uint8_t>(g);
    dac[i][2] = static_cast<std::uint8_t>(b);
  }
  dac_indice = 0;
  dac_componente = 0;
  ++ndac;
}

void colores(std::uint8_t rgb[16][3]) {
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) rgb[c][k] = dac[attr[c]][k];
}

Paleta paleta() {
  Paleta p;
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) p[c][k] = dac[attr[c]][k];
  return p;
}

std::uint64_t escrituras_dac() {
  return ndac;
}

}  // namespace plataforma

void outportb(int puerto, int valor) {
  if (puerto == 0x3C8) {
    dac_indice = valor & 0xFF;
    dac_componente = 0;
  } else if (puerto == 0x3C9) {
    // Like the real DAC, the three levels are latched and land together.
    dac_nivel[dac_componente] = static_cast<std::uint8_t>(valor & 63);
    if (++dac_componente == 3) {
      for (int k = 0; k < 3; ++k) dac[dac_indice][k] = dac_nivel[k];
      dac_componente = 0;
      dac_indice = (dac_indice + 1) & 0xFF;
      ++ndac;
    }
  }
}

void initgraph(std::int16_t* gd, std::int16_t* gm, const char*) {
  plataforma::entrar();
  *gd = VGA;
  *gm = VGAHI;
  setgraphmode(VGAHI);
}

int getgraphmode() {
  return VGAHI;
}

void setgraphmode(int) {
  borrar();
  plataforma::reiniciar_dac();
  columna = 0;
  fila = 0;
}

void cleardevice() {
  borrar();
}

void closegraph() {
  plataforma::salir();
}

int printf(const char* formato, ...) {
  char texto[512];
  va_list args;
  va_start(args, formato);
  const int n = std::vsnprintf(texto, sizeof texto, formato, args);
  va_end(args);
  if (n < 0) return n;
  const std::size_t largo = static_cast<std::size_t>(n) < sizeof texto ? n : sizeof texto - 1;
  for (std::size_t i = 0; i < largo; ++i) caracter(static_cast<unsigned char>(texto[i]));
  plataforma::texto_escrito(texto, largo);
  return n;
}

}  // namespace mv
