// The desktop icon's picture, made at build time by the icon generator from a trunk the
// programs themselves grow, so the window shows the same one the menus do.
#pragma once

#include <cstdint>

namespace mv {

constexpr int ICONO_LADO = 64;
extern const std::uint8_t icono_rgba[ICONO_LADO * ICONO_LADO * 4];  // row by row, r g b a

}  // namespace mv
