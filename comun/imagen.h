// Indexed PNG pictures of the screen, shared by the picture tool and the window's PrtSc, so a
// picture saved from a window and the tool's picture of the same recipe are the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plataforma.h"

namespace mv {

// A tEXt chunk: keyword and value, both Latin-1.
struct TextoPng {
  std::string clave;
  std::string valor;
};

// What makes the picture again: program, clock and passes (negative: none), and the version.
std::vector<TextoPng> receta_png(const std::string& programa, long long reloj, long long pasos);

// "PROGRAMA-relojS-pasosN.png": the name of the picture after N passes of a run seeded with S.
std::string nombre_receta(const std::string& programa, long long reloj, long long pasos);

// Writes ALTO x ANCHO indexed pixels with their palette (6-bit levels), each pixel scale x scale,
// through a temporary file beside ruta. With reemplazar false, a file that appears at ruta
// meanwhile is kept and the write fails with EEXIST. False with errno set; nothing is left
// behind on failure.
bool guardar_png(const std::string& ruta, const std::uint8_t* pixeles,
                 const plataforma::Paleta& paleta, int escala, const std::vector<TextoPng>& textos,
                 bool reemplazar = true);

}  // namespace mv
