// What a person may ask of a program beyond the program itself: the machine's pace, a fixed
// clock, the full screen. The programs never see any of it; the backends do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ritmo.h"

namespace mv {

constexpr std::uint32_t RELOJ_MAXIMO = 4294967295u;

struct Ajustes {
  long ritmo = RITMO_1999;
  bool reloj_fijo = false;  // time() reports `reloj` for the whole run
  std::uint32_t reloj = 0;
  bool pantalla_completa = false;
};

enum class Orden { EJECUTAR, AYUDA, VERSION, INVALIDA };

struct LecturaOpciones {
  Orden orden = Orden::EJECUTAR;
  Ajustes ajustes;
  std::vector<std::string> ignorados;  // for one warning line
  std::string error;  // one line without the program's name, for INVALIDA, ending in PRUEBE_AYUDA
};

// How every complaint about the command line ends, a bad value or an unknown argument alike.
constexpr const char* PRUEBE_AYUDA = " (pruebe --help)";

// The name among `nombres` a slip of the keyboard would turn into `palabra` (a letter wrong,
// missing, extra or two swapped; two such slips in a longer name), the nearest if only one is;
// empty when none is near enough to be meant.
std::string_view cercana(std::string_view palabra, const std::vector<std::string_view>& nombres);

// The command line and then MORVELA_RELOJ (entorno_reloj, null when unset), which means
// the same as --reloj; the command line wins. The old programs ignored their arguments, so
// anything else is ignored too, and only named, except a long option (--...) that is none of
// ours: that is a mistyped one, refused with the one it was likely meant to be. --help and
// --version win over anything else.
LecturaOpciones leer_opciones(int argc, const char* const* argv, const char* entorno_reloj);

// "max" (or "máximo") for flat out, or whole passes per second in range; nothing else.
bool leer_ritmo(std::string_view texto, long& ritmo);
// Whole seconds from 0 to RELOJ_MAXIMO, digits only.
bool leer_reloj(std::string_view texto, std::uint32_t& segundos);
// A whole number in digits only: no sign, no spaces, no base prefixes, so every accepted text
// means one number. Past the largest std::uint64_t the value stays there, for a range check.
bool leer_cifras(std::string_view texto, std::uint64_t& v);

// The pace as a person reads it: "150 000 pasos/s", or "máximo".
std::string texto_ritmo(long ritmo);

// What the program is doing, for the window's title and the web page's status line.
enum Espera : int { SIMULA, ESPERA_TECLA, ESPERA_TIEMPO };

// Everything the title and the status line say.
struct EstadoMostrado {
  long ritmo = RITMO_1999;
  Espera espera = SIMULA;
  int espera_ms = 0;        // the length of a timed wait
  std::int64_t reloj = -1;  // the clock the program was seeded with; negative: not yet
  std::uint64_t pasos = 0;  // loop passes made, with the clock
  bool exactos = false;     // the passes stand still: all their digits, not rounded
  bool en_pausa = false;    // held by the Pause key
  std::string aviso;        // for a few seconds: where a picture went, or why not
  bool controles = false;   // the first seconds of the card: the controls, named
};
// The controls beyond the program's keys, as the window names them at first.
constexpr const char* TEXTO_CONTROLES =
    "rueda ritmo · Impr Pant o Ctrl+F5 guardar · Pausa o clic derecho pausa · F11 pantalla "
    "completa";
// "morvela41 — 150 000 pasos/s — reloj 1234 — 5 120 000 pasos — pausa: oprime una tecla".
std::string texto_estado(const std::string& nombre, const EstadoMostrado& e);
// Thousands apart by a space, as Spanish writes them: "12 345 678"; or by another separator.
std::string con_miles(std::uint64_t n, const char* separador = " ");
// Three significant figures and zeros, so a count that grows fast reads still: 12 300 000.
std::uint64_t redondear_pasos(std::uint64_t n);

// The whole --help text of the named program.
std::string ayuda(const char* nombre);

}  // namespace mv
