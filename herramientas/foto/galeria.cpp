/*
 * Runs one clock value per task and prints the summaries in clock order, whatever order they
 * finish in. repartir gets trabajo, which does a run and returns its line as text, and al_llegar,
 * which stores each result and prints what is ready. A failed run is counted and makes the exit
 * status 1.
 */
#include "galeria.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "carpetas.h"
#include "corrida.h"
#include "informe.h"
#include "reparto.h"

namespace mv::foto {

int galeria(const Encargo& o) {
  const long n = o.hasta - o.desde + 1;
  std::vector<std::string> lineas(n);
  std::vector<char> hecha(n, 0);
  long impresas = 0, terminadas = 0, fallos = 0;
  const bool con_avance = isatty(STDERR_FILENO);
  const auto t0 = Reloj::now();
  // Text still buffered here would be copied into a forked worker and could come out twice.
  std::fflush(stdout);
  std::fflush(stderr);

  const auto trabajo = [&](long i, std::string& datos) {
    const Corrida c = correr(o, o.desde + i, false);
    if (c.ok) datos = linea(c.resumen);
    return c.ok;
  };
  const auto al_llegar = [&](Entrega&& e) {
    lineas[e.tarea] = std::move(e.datos);
    if (!e.ok) ++fallos;
    hecha[e.tarea] = 1;
    ++terminadas;
    std::string listas;
    // If tasks arrive as 2, 0, 1, the first prints nothing, the second prints 0 and the third
    // prints 1 and 2. Failed tasks are marked too, so they do not hold back later ones.
    while (impresas < n && hecha[impresas]) {
      listas += lineas[impresas];
      std::string().swap(lineas[impresas]);
      ++impresas;
    }
    if (!listas.empty() && !resumen(listas)) {
      aviso(std::string("no se pudo escribir el resumen: ") + causa(errno));
      return false;
    }
    if (con_avance)
      Progreso::galeria(o.programa->nombre, terminadas, n,
                        std::chrono::duration<double>(Reloj::now() - t0).count());
    return true;
  };
  if (!repartir(n, o.trabajos, trabajo, al_llegar)) return 1;
  Progreso::borrar();
  if (o.medir)
    medida(o, n, n * o.pasos, std::chrono::duration<double>(Reloj::now() - t0).count(), 0);
  if (fallos) {
    aviso("fallaron " + std::to_string(fallos) + " de " + std::to_string(n) + " corridas");
    return 1;
  }
  return 0;
}

}  // namespace mv::foto
