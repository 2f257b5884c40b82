// A run's summary: the numbers of its one line of key=value fields, the line printed from
// them and read back into them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace mv::foto {

struct Resumen {
  std::string programa;
  long reloj = 0;
  long pasos = 0;                     // passes of the loop done
  long encendidos = 0;                // pixels of a colour other than 0 on the final screen
  std::optional<long> radio;          // of a trunk program whose centre is lit
  std::optional<long> radio_impreso;  // the last number the program wrote after its card
  long reinicios = 0;
  long paletas = 0;                 // whole palettes written to the DAC
  std::optional<double> dimension;  // box-counting, when any pixel is lit

  bool operator==(const Resumen&) const = default;
};

// The fields' names in the order the line and the table give them.
constexpr std::size_t CAMPOS = 9;
extern const std::array<const char*, CAMPOS> NOMBRES_CAMPOS;

// Each field's value as the line writes it, «-» where there is none, in that order.
std::array<std::string, CAMPOS> valores(const Resumen& r);

// "programa=morvela3 reloj=7 ... dimension=1.712\n".
std::string linea(const Resumen& r);

// A line as linea writes it, read back; nothing when it is any other text, another spelling
// of a number included, so that a line read prints again as the very same line.
std::optional<Resumen> leer_resumen(const std::string& linea);

}  // namespace mv::foto
