// morvelafoto: runs any of the programs headless and keeps what it drew: the last screen, the
// screen before every restart, a time-lapse, and a one-line summary a script can read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "atlas.h"
#include "carpetas.h"
#include "corrida.h"
#include "descriptores.h"
#include "galeria.h"
#include "informe.h"
#include "interrupciones.h"
#include "opciones.h"

namespace {

using namespace mv::foto;

constexpr long AVANCE_DESDE = 1L << 23;  // runs shorter than this finish before it would help

int una_corrida(const Encargo& o) {
  const bool con_avance = isatty(STDERR_FILENO) && o.pasos >= AVANCE_DESDE;
  const Corrida c = correr(o, o.desde, con_avance);
  if (!c.ok) return 1;  // each failure has been reported, and a summary would hide it
  if (!resumen(linea(c.resumen))) {
    aviso("no se pudo escribir el resumen: " + mv::causa(errno));
    return 1;
  }
  if (o.medir) medida(o, 1, c.resumen.pasos, c.segundos, c.segundos_gif);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The rarer system reasons in the user's language where the C library has them; numbers
  // always with a point, as scripts read them.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  // Else the summary or a message could land inside a picture.
  mv::ocupar_cerrados();
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG, reported and cleaned up
  // after as a full disk is, rather than killing the tool without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  atender_senales();
  Encargo o;
  try {
    o = leer_encargo(argc, argv);
  } catch (const Invalido& e) {
    std::fprintf(stderr, "morvelafoto: %s (pruebe --help)\n", e.mensaje.c_str());
    return 2;
  }
  if (!o.atlas.empty()) return atlas(o);
  return o.galeria() ? galeria(o) : una_corrida(o);
}
