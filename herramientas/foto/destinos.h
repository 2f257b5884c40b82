// Where a run's files go: their names, and every check that can be made before the run.
#pragma once

#include <string>

#include "opciones.h"

namespace mv::foto {

// The path of nombre inside carpeta.
std::string ruta_en(const std::string& carpeta, const std::string& nombre);

// PROGRAMA-RELOJ, the clock padded as the gallery asks.
std::string base(const Encargo& o, long reloj);
// The final picture of a run ("" with --sin-imagen), and the picture before its n-th restart.
std::string imagen_final(const Encargo& o, long reloj);
std::string imagen_reinicio(const Encargo& o, long reloj, long n);

// Refuses, with Invalido, what would fail or do harm only after the run: empty, over-long or
// repeated names, wrong extensions, targets that are not regular files, folders that cannot
// be made or written, a folder for an atlas that holds something else. Creates the missing
// folders; when it refuses, it removes those again.
void preparar_destinos(const Encargo& o, bool salida_dada, bool gif_dado, bool curvas_dadas);

}  // namespace mv::foto
