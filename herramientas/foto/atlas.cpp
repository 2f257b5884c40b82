/*
 * Brings an atlas folder up to date under an exclusive lock and returns the exit status. The
 * folder is made ready and read into an inventory that the writer shares from then on; the lacking
 * runs are made or the parts merged in, and the writer finishes the journal, table and page. A
 * step that fails ends the work there, and what is already on disk serves the next start.
 */
#include "atlas.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "atlas/carpeta.h"
#include "atlas/escritor.h"
#include "atlas/trabajadores.h"
#include "atlas/union.h"
#include "carpetas.h"
#include "destinos.h"
#include "huecos.h"
#include "informe.h"

namespace mv::foto {

namespace {

void avisar_huecos(const Encargo& o, const std::set<long>& relojes,
                   const std::vector<Tramo>& tramos) {
  // Comes before the set is read, since rbegin on an empty set is undefined. Both ends count in
  // the total: clocks 10 to 19 make 10.
  if (tramos.empty()) return;
  const long total = *relojes.rbegin() - *relojes.begin() + 1;
  aviso("al atlas " + o.atlas + " le faltan " + std::to_string(cuantos(tramos)) + " de las " +
        std::to_string(total) + " corridas de los relojes " + std::to_string(*relojes.begin()) +
        " a " + std::to_string(*relojes.rbegin()) + ": " +
        (cuantos(tramos) == 1 ? "la del reloj " : "las de los relojes ") + decir_tramos(tramos));
}

// The runs the atlas lacks made, or the parts merged in; then its table and page.
int poner_al_dia(const Encargo& o, int cerrojo) {
  const auto t0 = Reloj::now();
  if (!crear_atlas(o)) return 1;
  Inventario destino;
  if (!cargar(o.atlas, o, true, destino)) return 1;
  Escritor escritor(o, destino);
  if (!escritor.abrir()) return 1;
  Cuentas cuentas;
  // What came before the runs is the atlas's own work too.
  cuentas.antes_s = std::chrono::duration<double>(Reloj::now() - t0).count();
  const bool con_avance = isatty(STDERR_FILENO);
  if (o.partes.empty()) {
    if (!hacer_corridas(o, escritor, cerrojo, con_avance, t0, cuentas)) return 1;
  } else if (const int r = unir_partes(o, destino, escritor, con_avance, t0); r != 0) {
    // Handed on unchanged; atlas adds its notice about resuming only to a status of 1.
    return r;
  }
  if (!escritor.rematar()) return 1;
  Progreso::borrar();
  // Has to follow rematar, which fills huecos_hallados; until then that list is empty.
  avisar_huecos(o, escritor.relojes(), escritor.huecos_hallados());
  if (con_avance) aviso("atlas listo: " + ruta_en(o.atlas, "index.html"));
  if (o.medir)
    medida(o, cuentas.nuevas, cuentas.nuevas * o.pasos,
           std::chrono::duration<double>(Reloj::now() - t0).count(), 0,
           " segundos_corridas=" + cifra(cuentas.corridas_s, 4) +
               " segundos_miniaturas=" + cifra(cuentas.miniaturas_s, 4) +
               " segundos_atlas=" + cifra(cuentas.antes_s + escritor.propios(), 4));
  return 0;
}

}  // namespace

int atlas(const Encargo& o) {
  // Two makers in one folder would write the same journals; the lock goes with the process.
  const int fd = open(o.atlas.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // With LOCK_NB a second maker fails at once instead of waiting.
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before close, which may change errno.
    const int e = errno;
    if (fd >= 0) close(fd);
    aviso(e == EWOULDBLOCK ? "el atlas " + o.atlas + " está en uso por otro morvelafoto"
                           : "no se puede abrir el atlas " + o.atlas + ": " + causa(e));
    return 1;
  }
  const int r = poner_al_dia(o, fd);
  if (r == 1) aviso("el atlas " + o.atlas + " queda a medias; la misma orden lo completa");
  close(fd);
  return r;
}

}  // namespace mv::foto
