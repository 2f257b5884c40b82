/*
 * Turns the runs of an atlas into journal records and reads them back. A sheet's record is text, a
 * heading and a summary line for each run in its PNG; a finished run's is a binary head, its
 * summary line and the deflated thumbnail. Both readers parse rows through leer_fila, and one bad
 * row refuses the whole record. After false the outputs may be half filled.
 */
#include "registros.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "atlas.h"
#include "diario.h"
#include "informe.h"

namespace mv::foto {

namespace {

// The summary of a run of this atlas's program, or nothing.
std::optional<Resumen> leer_fila(const std::string& linea, const Encargo& o) {
  std::optional<Resumen> r = leer_resumen(linea);
  // A row of another program is dropped as if it had not parsed.
  if (r && r->programa != o.programa->nombre) r.reset();
  return r;
}

// The clock a line names, or -1: said when the line is no summary.
long reloj_de(const std::string& linea) {
  const std::string r = valor_de(linea, "reloj");
  return solo_cifras(r) ? std::atol(r.c_str()) : -1;
}

}  // namespace

bool solo_cifras(const std::string& s) {
  // Eighteen digits stay below 2^63, so atol cannot overflow a 64-bit long.
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string valor_de(const std::string& linea, const char* clave) {
  const std::string buscada = std::string(clave) + "=";
  for (std::size_t i = 0; i < linea.size();) {
    // Keys match only at the start of a field. For "reloj" in "a=1 reloj=25\n", the field at 4
    // ends at 12, which gives the 2 characters from 10, "25". With no separator left, fin is the
    // line's size and the loop ends.
    const std::size_t fin = std::min(linea.find_first_of(" \n", i), linea.size());
    if (linea.compare(i, buscada.size(), buscada) == 0)
      return linea.substr(i + buscada.size(), fin - i - buscada.size());
    i = fin + 1;
  }
  return "";
}

std::string registro_hoja(long numero, const Hoja& h) {
  std::string r = "hoja " + std::to_string(numero) + " " + std::to_string(h.bytes) + " " +
                  std::to_string(h.suma) + "\n";
  for (const auto& [reloj, resumen] : h.en_png) r += linea(resumen);
  return r;
}

bool leer_registro_hoja(const std::string& r, const Encargo& o, long& numero, Hoja& h, long& mal) {
  mal = -1;
  const auto salto = r.find('\n');
  if (salto == std::string::npos || r.compare(0, 5, "hoja ") != 0) return false;
  // "S BYTES SUMA", or "S BYTES" as journals had it before the sum.
  const std::vector<std::string> cifras = [&] {
    // Two spaces together leave an empty piece, which solo_cifras refuses below.
    std::vector<std::string> v(1);
    for (std::size_t i = 5; i < salto; ++i)
      if (r[i] == ' ')
        v.emplace_back();
      else
        v.back() += r[i];
    return v;
  }();
  if (cifras.size() < 2 || cifras.size() > 3) return false;
  for (const std::string& c : cifras)
    if (!solo_cifras(c)) return false;
  numero = std::atol(cifras[0].c_str());
  h.bytes = std::atol(cifras[1].c_str());
  h.suma = cifras.size() == 3 ? std::atol(cifras[2].c_str()) : -1;
  if (h.suma > 0xffffffffL) return false;
  h.en_png.clear();
  for (std::size_t i = salto + 1; i < r.size();) {
    const auto fin = r.find('\n', i);
    if (fin == std::string::npos) return false;
    const std::string texto = r.substr(i, fin + 1 - i);
    const std::optional<Resumen> fila = leer_fila(texto, o);
    // Taken before the row is judged, so that a refused line can still be named by its clock.
    mal = reloj_de(texto);
    // A row must belong to this sheet: at 64 clocks a sheet, clock 130 fits only sheet 2.
    if (!fila || fila->reloj / POR_HOJA != numero) return false;
    h.en_png[fila->reloj] = *fila;
    i = fin + 1;
  }
  return true;
}

std::string registro_corrida(long reloj, const Resumen& resumen, const std::string& comprimida) {
  const std::string texto = linea(resumen);
  std::string r;
  diario::poner(r, static_cast<std::uint64_t>(reloj), 8);
  diario::poner(r, texto.size(), 4);
  return r + texto + comprimida;
}

bool leer_registro_corrida(const std::string& r, const Encargo& o, long& reloj, Pendiente& p) {
  std::size_t i = 0;
  reloj = -1;
  // The head is 8 bytes of clock and 4 of text length.
  if (r.size() < 12) return false;
  reloj = static_cast<long>(diario::tomar(r, i, 8));
  const std::uint64_t n = diario::tomar(r, i, 4);
  // Compared with what is left, as a sum i + n could wrap.
  if (n > r.size() - i) return false;
  const std::optional<Resumen> fila = leer_fila(r.substr(i, n), o);
  if (!fila || fila->reloj != reloj) return false;
  p.resumen = *fila;
  p.comprimida = r.substr(i + n);
  return true;
}

void mal_registro(const std::string& ruta, long reloj) {
  aviso(reloj < 0 ? ruta + " tiene un registro que no se entiende"
                  : "el registro del reloj " + std::to_string(reloj) + " en " + ruta +
                        " no se entiende: no son los números de una corrida");
}

}  // namespace mv::foto
