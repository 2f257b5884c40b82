#include "union.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "destinos.h"
#include "hojas.h"

namespace mv::foto {

namespace {

// Before anything is written: a clock that two atlases hold with different rows cannot be
// merged, as one of them is not the run of that clock.
bool coinciden(const Encargo& o, const Inventario& destino, const std::vector<Inventario>& partes) {
  std::map<long, std::pair<const Resumen*, const std::string*>> vistos;  // row, where
  const auto ver = [&](const Inventario& c, const std::string& donde) {
    for (const auto& [numero, h] : c.hojas) {
      std::vector<std::pair<long, const Resumen*>> filas;
      for (const auto& [reloj, resumen] : h.en_png) filas.emplace_back(reloj, &resumen);
      for (const auto& [reloj, p] : h.pendientes) filas.emplace_back(reloj, &p.resumen);
      for (const auto& [reloj, fila] : filas) {
        const auto [ya, nuevo] = vistos.try_emplace(reloj, fila, &donde);
        if (nuevo || *ya->second.first == *fila) continue;
        aviso("el reloj " + std::to_string(reloj) + " tiene filas distintas en " +
              *ya->second.second + " y en " + donde + "; no se unen: una de las dos no es la " +
              "corrida de ese reloj con " + o.programa->nombre + " a " + std::to_string(o.pasos) +
              " pasadas");
        return false;
      }
    }
    return true;
  };
  if (!ver(destino, o.atlas)) return false;
  for (std::size_t k = 0; k < partes.size(); ++k)
    if (!ver(partes[k], o.partes[k])) return false;
  return true;
}

// A part whose own command did not finish may lack runs at the end of its range, where no
// other part shows the gap.
void avisar_partes_a_medias(const Encargo& o, const std::vector<Inventario>& partes) {
  for (std::size_t k = 0; k < partes.size(); ++k) {
    bool a_medias = tamano(ruta_en(o.partes[k], "corridas.csv")) < 0;
    for (const auto& [numero, h] : partes[k].hojas) a_medias = a_medias || !h.pendientes.empty();
    if (a_medias)
      aviso("la parte " + o.partes[k] +
            " está a medias (la orden que la hacía no terminó): se une lo que tiene; esa " +
            "orden, repetida, la completa");
  }
}

// The pieces of one sheet: the destination's own, then what each part adds; false, told,
// when a part gives a clock another row.
bool juntar(const Encargo& o, long numero, const Hoja& propia, const std::string& png,
            const std::vector<Inventario>& partes, std::vector<std::string>& pngs,
            std::map<long, Pieza>& piezas) {
  for (const auto& [reloj, resumen] : propia.en_png) piezas[reloj] = {resumen, &png, nullptr};
  for (const auto& [reloj, p] : propia.pendientes)
    piezas[reloj] = {p.resumen, nullptr, &p.comprimida};
  for (std::size_t k = 0; k < partes.size(); ++k) {
    const auto h = partes[k].hojas.find(numero);
    if (h == partes[k].hojas.end()) continue;
    pngs.push_back(ruta_hoja(o.partes[k], numero));
    auto poner = [&](long reloj, const Resumen& resumen, const std::string* en_png,
                     const std::string* z) {
      const auto ya = piezas.find(reloj);
      if (ya == piezas.end()) {
        piezas[reloj] = {resumen, en_png, z};
        return true;
      }
      if (ya->second.resumen == resumen) return true;
      aviso("los atlas no coinciden en el reloj " + std::to_string(reloj) + ": " + o.partes[k]);
      return false;
    };
    for (const auto& [reloj, resumen] : h->second.en_png)
      if (!poner(reloj, resumen, &pngs.back(), nullptr)) return false;
    for (const auto& [reloj, p] : h->second.pendientes)
      if (!poner(reloj, p.resumen, nullptr, &p.comprimida)) return false;
  }
  return true;
}

}  // namespace

int unir_partes(const Encargo& o, Inventario& destino, Escritor& escritor, bool con_avance,
                Reloj::time_point t0) {
  // Every part read first, each whole; then sheet by sheet, what the parts add.
  std::vector<Inventario> partes(o.partes.size());
  for (std::size_t k = 0; k < o.partes.size(); ++k)
    if (!cargar(o.partes[k], o, false, partes[k])) return 1;
  if (!coinciden(o, destino, partes)) return 2;
  avisar_partes_a_medias(o, partes);
  std::set<long> numeros;
  for (const auto& [numero, h] : destino.hojas)
    if (!h.pendientes.empty()) numeros.insert(numero);
  for (const Inventario& p : partes)
    for (const auto& [numero, h] : p.hojas) numeros.insert(numero);
  // The paths the pieces point at: reserved, so that none moves while a sheet is put together.
  std::vector<std::string> pngs;
  pngs.reserve(partes.size() + 1);
  long vistas = 0;
  for (long numero : numeros) {
    std::map<long, Pieza> piezas;
    const Hoja& propia = destino.hojas[numero];
    const std::string png = ruta_hoja(o.atlas, numero);
    pngs.clear();
    if (!juntar(o, numero, propia, png, partes, pngs, piezas)) return 1;
    // Written again only when a part adds to it, or runs of its own wait for it.
    const std::size_t antes = propia.pendientes.empty() ? propia.en_png.size() : 0;
    if (piezas.size() != antes && !escritor.escribir_hoja(numero, piezas)) return 1;
    ++vistas;
    if (con_avance)
      Progreso::cuenta("uniendo", vistas, static_cast<long>(numeros.size()), "hojas", vistas,
                       std::chrono::duration<double>(Reloj::now() - t0).count());
  }
  return 0;
}

}  // namespace mv::foto
