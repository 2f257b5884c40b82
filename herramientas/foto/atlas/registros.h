// The records of an atlas's journals, as they are on disk: a sheet's in the atlas's journal,
// a finished run's in the journal of the sheet it is waiting for.
#pragma once

#include <map>
#include <string>

#include "opciones.h"
#include "resumen.h"

namespace mv::foto {

struct Pendiente {
  Resumen resumen;
  std::string comprimida;  // the thumbnail, deflated
};

struct Hoja {
  long bytes = -1;                       // of its PNG, as recorded; -1: never written
  long suma = -1;                        // the CRC-32 of those bytes; -1: not recorded
  std::map<long, Resumen> en_png;        // clock -> summary: the runs the PNG shows
  std::map<long, Pendiente> pendientes;  // runs finished since, not yet in the PNG
};

// "hoja S BYTES SUMA", then the summary lines of its runs. SUMA, the CRC-32 of the PNG, tells
// a damaged sheet from a whole one of the same size.
std::string registro_hoja(long numero, const Hoja& h);
// False when it does not parse, with the clock of the line at fault in mal (-1 if none can be
// told). Only numbers reach the table and the page, whatever a journal was made to hold: a
// record rewritten with its check recomputed is refused here.
bool leer_registro_hoja(const std::string& r, const Encargo& o, long& numero, Hoja& h, long& mal);

// A finished run: clock, summary line, deflated thumbnail.
std::string registro_corrida(long reloj, const Resumen& resumen, const std::string& comprimida);
bool leer_registro_corrida(const std::string& r, const Encargo& o, long& reloj, Pendiente& p);

// That ruta holds a record it cannot take, of that clock (-1 if none can be told).
void mal_registro(const std::string& ruta, long reloj);

// Up to 18 decimal digits and nothing else.
bool solo_cifras(const std::string& s);

// The value of a key=value field of a line; "" when it is not there.
std::string valor_de(const std::string& linea, const char* clave);

}  // namespace mv::foto
