// The atlas as it is written: each finished run into the journal of its sheet, each sheet
// once its runs are all in, and at the end the journal in order, the table and the page.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "carpeta.h"
#include "hojas.h"
#include "huecos.h"
#include "informe.h"
#include "opciones.h"

namespace mv::foto {

class Escritor {
 public:
  // Writes into the folder that c was read from, and keeps c up to date with it.
  Escritor(const Encargo& o, Inventario& c) : o_(o), c_(c) {}
  ~Escritor();
  Escritor(const Escritor&) = delete;
  Escritor& operator=(const Escritor&) = delete;

  bool abrir();  // the atlas's journal, for its sheets' records

  // The runs of the range that the atlas lacks, in order.
  std::vector<long> faltan();
  // Sheets whose runs all came in before an interruption, though the sheet was not written.
  bool completar_listas();
  // A run finished: into its sheet's journal, and the sheet written when it was the last.
  bool llegada(const Resumen& resumen, std::string comprimida);

  // Writes the sheet from the pieces held for it, then its record, then drops its journal:
  // in that order, so that an interruption anywhere leaves each run in one place at least.
  bool escribir_hoja(long numero, const std::map<long, Pieza>& piezas);

  // Once every run asked for is in: the journal in order, the table and the page.
  bool rematar();

  double propios() const { return propios_; }  // seconds in the atlas's own work
  // The clocks of the runs the sheets show.
  std::set<long> relojes() const;
  // What rematar found missing between the first clock and the last.
  const std::vector<Tramo>& huecos_hallados() const { return huecos_; }

 private:
  // Time in the atlas's own work, counted once however the calls nest.
  class Cronometro {
   public:
    explicit Cronometro(Escritor& e) : e_(e), t0_(Reloj::now()) { ++e_.anidado_; }
    ~Cronometro() {
      if (--e_.anidado_ == 0)
        e_.propios_ += std::chrono::duration<double>(Reloj::now() - t0_).count();
    }

   private:
    Escritor& e_;
    Reloj::time_point t0_;
  };

  bool completar(long numero);  // the sheet from all it holds
  // The journal of a sheet in the making, opened or started as needed.
  int pendiente(long numero);

  const Encargo& o_;
  Inventario& c_;
  int diario_ = -1;
  std::map<long, long> quedan_;   // sheet -> runs asked for that it still lacks
  std::map<long, int> abiertos_;  // sheet -> its journal
  Reloj::time_point sincronia_ = Reloj::now();
  double propios_ = 0;
  int anidado_ = 0;
  std::vector<Tramo> huecos_;
};

}  // namespace mv::foto
