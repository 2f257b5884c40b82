// The bridge between the module and JavaScript, all of it in puente.cpp. The program's side
// calls the Worker's script (web/obrero.js, its Module.canal) through the calls below; the
// page and the Worker call the module through these exports, and no others:
//   on the Worker   morvela_ejecutar
//   on the page     morvela_leer_ritmo, morvela_leer_reloj, morvela_leer_pasos, morvela_rueda,
//                   morvela_cuadro, morvela_convertir, morvela_reducido, morvela_pixeles,
//                   morvela_paleta, morvela_version, and morvela_punto_del_circulo for the tests
#pragma once

#include <cstdint>

namespace mv::web {

// What the page hands over, as web/pagina.js and web/obrero.js number it.
enum Evento { NINGUNO = 0, TECLA = 1, PAUSA = 2, RITMO = 3, ABANDONAR = 4, FOTO = 5, VISTO = 6 };

namespace puente {

// Whether the page has handed over something not yet taken; taking it: its kind, and its
// value in valor.
bool hay_evento();
int tomar_evento(int& valor);
// A real wait of up to ms, which anything the page hands over ends at once.
void esperar(double ms);
// A frame for the page: the indexed picture, the palette shown (rgba words), the DAC in
// force (6-bit levels r g b) and the passes it is the picture of.
void publicar(const std::uint8_t* pixeles, const std::uint32_t* lut, const std::uint8_t* dac,
              double pasos);
// The run's counts, which the page reads whenever it likes.
void cifras(double pasos, double ritmo, double reloj, double escrituras_dac, double medido);
void estado(const char* texto, int espera);
void pausa(bool quieto);
void alcanzado();  // the first frame of ?pasos= is published: the page shows it, then VISTO
void sonar(int hz);
void callar();
// A picture to save: indices, the palette in force in 8-bit levels, and its recipe.
void foto(const char* programa, const char* version, const std::uint8_t* indices,
          const std::uint8_t* rgb, double reloj, double pasos);

}  // namespace puente

}  // namespace mv::web
