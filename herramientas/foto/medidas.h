// Measures of a picture of lit pixels (any non-zero byte), for the run summary.
#pragma once

#include <cstdint>

namespace mv::foto {

// Box-counting dimension: the least-squares slope of log N(s) against log(1/s) for box sizes
// s = 2, 4, ..., 64, where N(s) counts the s x s boxes of a grid anchored at (0, 0) that hold a
// lit pixel. NaN when nothing is lit.
double dimension_cajas(const std::uint8_t* pixeles, int ancho, int alto);

// How far the lit pixels 8-connected to (cx, cy) reach from it: the largest Euclidean distance,
// rounded down. -1 when (cx, cy) itself is not lit.
int alcance(const std::uint8_t* pixeles, int ancho, int alto, int cx, int cy);

}  // namespace mv::foto
