// The atlas: every run of a clock range, measured and pictured, in a folder a browser opens.
//
// CARPETA/atlas.diario  the journal: a header naming the program and the passes, then one
//                       record per sheet of thumbnails written, with the summary lines of its
//                       runs; rewritten in order once the atlas is whole
// CARPETA/hojas/S.png   sheet S: the thumbnails of clocks 64 S to 64 S + 63, 8 x 8 of them
// CARPETA/.pendientes/S.diario  while sheet S is being made, a journal of its finished runs,
//                       each with its thumbnail, gone once the sheet is written
// CARPETA/corridas.csv, datos.js, index.html  the table, the same for the page, the page
//
// Every file is whole at every moment, and what a finished atlas holds depends only on which
// runs it holds, never on the order they came in or how often the work was interrupted.
#pragma once

#include "opciones.h"

namespace mv::foto {

constexpr int MINI_ANCHO = 160, MINI_ALTO = 120;  // a thumbnail: 4 x 4 pixels to a point
constexpr int HOJA_COLUMNAS = 8, HOJA_FILAS = 8;  // thumbnails in a sheet
constexpr long POR_HOJA = HOJA_COLUMNAS * HOJA_FILAS;

// Refuses, with Invalido, a folder for --atlas that holds anything but an atlas of the same
// program and passes (an empty one, or none, is fine), and parts for --unir that are not such
// atlases. Reads, never writes.
void comprobar_atlas(const Encargo& o);

// Makes the atlas, or merges the parts into it; the exit status.
int atlas(const Encargo& o);

}  // namespace mv::foto
