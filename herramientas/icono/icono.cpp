// Makes the desktop icon from a trunk the programs themselves grow: a fixed run on the
// headless backend, a square round the centre that holds the trunk, scaled down by area
// averaging to each icon size.
//
//   morvela_icono CARPETA [PROGRAMA SEGUNDOS PASADAS]
//
// writes CARPETA/morvela-N.png for every size N. The same arguments give the same bytes.
//
//   morvela_icono --fuente ARCHIVO.cpp
//
// writes the 64-pixel icon as a C++ source instead, for the window to show.
#include "icono.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "color.h"
#include "grafico.h"
#include "imagen.h"
#include "programas.h"
#include "simulado.h"

namespace {

constexpr int tamanos[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int cx = 319, cy = 239;  // the seed: getmaxx()/2, getmaxy()/2

struct Rgba {
  double r, g, b, a;
};

// The lit pixels joined to the seed, so that the console text and a walker still on its way
// do not count as trunk.
std::vector<bool> tronco(int& alcance) {
  std::vector<bool> visto(static_cast<std::size_t>(mv::ANCHO) * mv::ALTO, false);
  std::vector<std::pair<int, int>> pila;
  alcance = 0;
  if (mv::simulado::pixel(cx, cy) == 0) return visto;
  pila.push_back({cx, cy});
  visto[static_cast<std::size_t>(cy) * mv::ANCHO + cx] = true;
  while (!pila.empty()) {
    const auto [x, y] = pila.back();
    pila.pop_back();
    alcance = std::max({alcance, std::abs(x - cx), std::abs(y - cy)});
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= mv::ANCHO || ny >= mv::ALTO) continue;
        const std::size_t i = static_cast<std::size_t>(ny) * mv::ANCHO + nx;
        if (visto[i] || mv::simulado::pixel(nx, ny) == 0) continue;
        visto[i] = true;
        pila.push_back({nx, ny});
      }
  }
  return visto;
}

bool escribir_png(const std::string& ruta, int n, const std::vector<std::uint8_t>& rgba) {
  mv::FormaPng forma;
  forma.tipo = mv::FormaPng::RGBA;
  forma.ancho = forma.alto = n;
  forma.compresion = 9;
  return mv::escribir_png(ruta, forma,
                          [&](int y) { return &rgba[static_cast<std::size_t>(y) * n * 4]; }) >= 0;
}

// Every output pixel is the mean of the source area it covers, fractions of pixels included.
// Colour is averaged with alpha as weight, so the transparent background does not darken it.
std::vector<std::uint8_t> reducir(const std::vector<Rgba>& fuente, int lado, int n) {
  std::vector<std::uint8_t> salida(static_cast<std::size_t>(n) * n * 4);
  const double paso = static_cast<double>(lado) / n;
  for (int oy = 0; oy < n; ++oy)
    for (int ox = 0; ox < n; ++ox) {
      const double x0 = ox * paso, x1 = x0 + paso, y0 = oy * paso, y1 = y0 + paso;
      Rgba s{0, 0, 0, 0};
      for (int sy = static_cast<int>(y0); sy < y1 && sy < lado; ++sy) {
        const double hy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = static_cast<int>(x0); sx < x1 && sx < lado; ++sx) {
          const double hx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
          const Rgba& p = fuente[static_cast<std::size_t>(sy) * lado + sx];
          const double w = hx * hy * p.a;
          s.r += p.r * w;
          s.g += p.g * w;
          s.b += p.b * w;
          s.a += w;
        }
      }
      std::uint8_t* o = &salida[(static_cast<std::size_t>(oy) * n + ox) * 4];
      const double area = paso * paso;
      if (s.a > 0) {
        o[0] = static_cast<std::uint8_t>(s.r / s.a + 0.5);
        o[1] = static_cast<std::uint8_t>(s.g / s.a + 0.5);
        o[2] = static_cast<std::uint8_t>(s.b / s.a + 0.5);
      }
      o[3] = static_cast<std::uint8_t>(std::min(255.0, 255.0 * s.a / area + 0.5));
    }
  return salida;
}

bool escribir_fuente(const std::string& ruta, const std::vector<std::uint8_t>& rgba) {
  const std::string temporal = ruta + ".tmp" + std::to_string(getpid());
  std::FILE* f = std::fopen(temporal.c_str(), "w");
  if (!f) return false;
  std::fprintf(f,
               "// Made by morvela_icono from the same picture as the installed icon.\n"
               "#include \"icono.h\"\n\nnamespace mv {\n\n"
               "const std::uint8_t icono_rgba[ICONO_LADO * ICONO_LADO * 4] = {\n");
  for (std::size_t i = 0; i < rgba.size(); ++i)
    std::fprintf(f, "%u,%s", rgba[i], i % 16 == 15 ? "\n" : "");
  std::fprintf(f, "};\n\n}  // namespace mv\n");
  bool ok = std::fclose(f) == 0;
  if (ok) ok = std::rename(temporal.c_str(), ruta.c_str()) == 0;
  if (!ok) std::remove(temporal.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fuente_cpp = argc == 3 && std::string(argv[1]) == "--fuente";
  if (argc != 2 && argc != 5 && !fuente_cpp) {
    std::fprintf(stderr,
                 "uso: %s CARPETA [PROGRAMA SEGUNDOS PASADAS]\n"
                 "     %s --fuente ARCHIVO.cpp\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::string carpeta = argv[1];
  // This morvela5 run has grown a blue trunk ringed in green and cyan, still under the
  // first palette: bright enough to read at 16 pixels.
  const char* nombre = argc == 5 ? argv[2] : "morvela5";
  mv::simulado::Guion guion;
  guion.segundos = argc == 5 ? std::atol(argv[3]) : 1999;
  const long pasos = argc == 5 ? std::atol(argv[4]) : 700000;
  guion.teclas = {0, pasos};
  guion.responder_esperas = true;
  const mv::Programa* p = mv::buscar_programa(nombre);
  if (!p) {
    std::fprintf(stderr, "%s: programa desconocido: %s\n", argv[0], nombre);
    return 2;
  }
  mv::simulado::correr(p->principal, guion);

  int alcance = 0;
  const std::vector<bool> es_tronco = tronco(alcance);
  // The trunk with a little margin, widened to 128 or 256 so that the larger icons take
  // whole screen pixels (the same, doubled, or halved) instead of smeared ones.
  int lado = 2 * (alcance + 4 + alcance / 16) + 1;
  lado = lado <= 128 ? 128 : lado <= 256 ? 256 : std::min(lado, mv::ALTO - 1);
  const int x0 = cx - (lado - 1) / 2, y0 = cy - (lado - 1) / 2;
  std::uint8_t rgb[16][3];
  mv::simulado::colores(rgb);
  // The picture on the programs' own black screen, a tile with rounded corners so that it
  // shows on light and dark desktops alike; transparent outside the tile.
  const double esquina = lado / 8.0;
  auto dentro = [&](int x, int y) {
    const double dx = std::max(0.0, std::max(esquina - (x + 0.5), (x + 0.5) - (lado - esquina)));
    const double dy = std::max(0.0, std::max(esquina - (y + 0.5), (y + 0.5) - (lado - esquina)));
    return dx * dx + dy * dy <= esquina * esquina;
  };
  auto nivel = [](std::uint8_t v) { return static_cast<double>(mv::ocho_bits(v)); };
  std::vector<Rgba> fuente(static_cast<std::size_t>(lado) * lado, Rgba{0, 0, 0, 0});
  for (int y = 0; y < lado; ++y)
    for (int x = 0; x < lado; ++x) {
      if (!dentro(x, y)) continue;
      const int px = x0 + x, py = y0 + y;
      const int c = es_tronco[static_cast<std::size_t>(py) * mv::ANCHO + px]
                        ? mv::simulado::pixel(px, py)
                        : 0;
      fuente[static_cast<std::size_t>(y) * lado + x] =
          Rgba{nivel(rgb[c][0]), nivel(rgb[c][1]), nivel(rgb[c][2]), 1.0};
    }

  if (fuente_cpp) {
    if (!escribir_fuente(argv[2], reducir(fuente, lado, mv::ICONO_LADO))) {
      std::fprintf(stderr, "%s: no se pudo escribir %s\n", argv[0], argv[2]);
      return 1;
    }
    return 0;
  }
  for (int n : tamanos) {
    const std::string ruta = carpeta + "/morvela-" + std::to_string(n) + ".png";
    if (!escribir_png(ruta, n, reducir(fuente, lado, n))) {
      std::fprintf(stderr, "%s: no se pudo escribir %s\n", argv[0], ruta.c_str());
      return 1;
    }
  }
  return 0;
}
