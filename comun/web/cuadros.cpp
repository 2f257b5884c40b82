// What the program publishes for the page: its frames, counts and pictures to save.
#include <emscripten.h>

#include "color.h"
#include "corrida.h"
#include "grafico.h"
#include "puente.h"

namespace mv::web {

// What rgba shows of the palette now, and the counts the page reads.
void publicar_cifras(double ahora) {
  corrida.cifras_ms = ahora;
  puente::cifras(static_cast<double>(calentando() ? 0 : hechos()),
                 static_cast<double>(corrida.ritmo),
                 corrida.sembrado && !calentando() ? static_cast<double>(corrida.semilla) : -1,
                 static_cast<double>(plataforma::escrituras_dac()), corrida.medidor.ritmo());
}

void pintar() {
  if (calentando()) return;
  const double ahora = emscripten_get_now();
  const Paleta& rgb = corrida.parpadeo->mostrar(plataforma::paleta(), ahora);
  std::uint32_t lut[16];
  for (int k = 0; k < 16; ++k) {
    auto nivel = [](std::uint8_t v) { return std::uint32_t{ocho_bits(v)}; };
    lut[k] = 0xFF000000u | nivel(rgb[k][2]) << 16 | nivel(rgb[k][1]) << 8 | nivel(rgb[k][0]);
  }
  std::uint8_t dac[16][3];
  plataforma::colores(dac);
  puente::publicar(pixeles, lut, &dac[0][0], static_cast<double>(hechos()));
  corrida.parpadeo->llegada(ahora);
  corrida.ultimo_cuadro = ahora;
  corrida.medidor.mirar(ahora, hechos());
  publicar_cifras(ahora);
  if (ahora - corrida.estado_ms >= 250) mostrar_estado();  // the passes, a few times a second
}

// The picture, the palette in force (6-bit levels to 8 bits as in the PNG files) and the
// recipe.
void entregar_foto() {
  corrida.foto_pedida = false;
  std::uint8_t dac[16][3];
  plataforma::colores(dac);
  std::uint8_t rgb[48];
  for (int i = 0; i < 48; ++i) {
    rgb[i] = ocho_bits(dac[i / 3][i % 3]);
  }
  puente::foto(corrida.nombre, MORVELA_VERSION, pixeles, rgb, corrida.semilla,
               static_cast<double>(hechos()));
}

}  // namespace mv::web
