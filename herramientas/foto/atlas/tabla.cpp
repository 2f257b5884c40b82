/*
 * Writes the runs of an inventory twice over, as CSV with every field and as a script that sets
 * one global object for the page. Both walk the sheets and take the rows of en_png, so runs still
 * pending appear in neither.
 */
#include "tabla.h"

#include <array>

#include "atlas.h"
#include "resumen.h"

namespace mv::foto {

std::string tabla_csv(const Inventario& c) {
  std::string csv;
  for (std::size_t i = 0; i < CAMPOS; ++i) {
    if (i) csv += ',';
    csv += NOMBRES_CAMPOS[i];
  }
  csv += '\n';
  for (const auto& [numero, h] : c.hojas) {
    // A sheet never written has no PNG to show its runs.
    if (h.bytes < 0) continue;
    for (const auto& [reloj, resumen] : h.en_png) {
      const std::array<std::string, CAMPOS> v = valores(resumen);
      for (std::size_t i = 0; i < CAMPOS; ++i) {
        if (i) csv += ',';
        csv += v[i];
      }
      csv += '\n';
    }
  }
  return csv;
}

std::string datos_js(const Encargo& o, const Inventario& c, const std::vector<Tramo>& faltan) {
  // The fields the page shows: not the program nor the passes, which are the atlas's own.
  constexpr std::size_t EN_LA_PAGINA[] = {1, 3, 4, 5, 6, 7, 8};
  std::string campos;
  // The same indices pick the names here and the values below, so each column keeps its name.
  for (std::size_t i : EN_LA_PAGINA)
    campos += std::string(campos.empty() ? "" : ", ") + "\"" + NOMBRES_CAMPOS[i] + "\"";
  std::string filas;
  long n = 0;
  for (const auto& [numero, h] : c.hojas) {
    if (h.bytes < 0) continue;
    for (const auto& [reloj, resumen] : h.en_png) {
      const std::array<std::string, CAMPOS> v = valores(resumen);
      // n runs on across sheets, so only the very first row goes without a separator.
      if (n++) filas += ",\n";
      filas += '[';
      for (std::size_t i : EN_LA_PAGINA) {
        if (i != EN_LA_PAGINA[0]) filas += ',';
        // A bare "-" is no JavaScript value; the rest go in unquoted.
        filas += v[i] == "-" ? "null" : v[i];
      }
      filas += ']';
    }
  }
  return "// Las corridas del atlas, hechas por morvelafoto; las lee index.html.\n"
         "window.atlasMorvela = {\n\"programa\": \"" +
         std::string(o.programa->nombre) + "\",\n\"pasos\": " + std::to_string(o.pasos) +
         ",\n\"miniatura\": [" + std::to_string(MINI_ANCHO) + ", " + std::to_string(MINI_ALTO) +
         "],\n\"hoja\": [" + std::to_string(HOJA_COLUMNAS) + ", " + std::to_string(HOJA_FILAS) +
         "],\n\"campos\": [" + campos + "],\n\"faltan\": " + tramos_js(faltan) +
         ",\n\"filas\": [\n" + filas + "\n]};\n";
}

}  // namespace mv::foto
