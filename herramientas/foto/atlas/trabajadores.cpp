/*
 * Makes the missing runs in worker processes and files them in the parent. repartir hands out task
 * numbers, which are indices into faltan; in the worker, trabajar runs that clock and packs the
 * result into bytes. Back in the parent, al_llegar unpacks and checks them, adds up the times and
 * passes the run to escritor. empaquetar and desempaquetar must keep the same field order and
 * widths.
 */
#include "trabajadores.h"

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corrida.h"
#include "diario.h"
#include "hojas.h"
#include "reparto.h"

namespace mv::foto {

namespace {

// What a worker sends back: clock, summary line, seconds in the run and in the thumbnail,
// the thumbnail deflated.
std::string empaquetar(long reloj, const Corrida& c, double mini_s, const std::string& z) {
  const std::string texto = linea(c.resumen);
  std::string s;
  diario::poner(s, static_cast<std::uint64_t>(reloj), 8);
  diario::poner(s, texto.size(), 4);
  s += texto;
  // Times travel as whole nanoseconds: 1.5 s is sent as 1500000000 and divided by 1e9 on arrival.
  diario::poner(s, static_cast<std::uint64_t>(std::llround(c.segundos * 1e9)), 8);
  diario::poner(s, static_cast<std::uint64_t>(std::llround(mini_s * 1e9)), 8);
  return s + z;
}

struct Paquete {
  long reloj = 0;
  Resumen resumen;
  double corrida_s = 0, mini_s = 0;
  std::string comprimida;
};

std::optional<Paquete> desempaquetar(const std::string& s) {
  // The fixed fields alone take 8 + 4 + 8 + 8 = 28 bytes.
  if (s.size() < 28) return std::nullopt;
  Paquete p;
  std::size_t i = 0;
  p.reloj = static_cast<long>(diario::tomar(s, i, 8));
  const std::uint64_t n = diario::tomar(s, i, 4);
  // Leaves room for the two times after the text. The subtraction cannot wrap, as i is 12 here and
  // the size at least 28: a packet of 100 bytes allows a text of up to 72.
  if (n > s.size() - i - 16) return std::nullopt;
  const std::optional<Resumen> r = leer_resumen(s.substr(i, n));
  if (!r || r->reloj != p.reloj) return std::nullopt;
  p.resumen = *r;
  i += n;
  p.corrida_s = static_cast<double>(diario::tomar(s, i, 8)) / 1e9;
  p.mini_s = static_cast<double>(diario::tomar(s, i, 8)) / 1e9;
  p.comprimida = s.substr(i);
  return p;
}

// In a worker: the run of that clock, its thumbnail deflated, all of it packed to send.
bool trabajar(const Encargo& o, long reloj, std::string& datos) {
  const Corrida c = correr(o, reloj, false);
  const auto m0 = Reloj::now();
  // Reads the screen that correr has just left in this process, so nothing may draw in between.
  const std::vector<std::uint8_t> mini = miniatura();
  // compressBound gives the worst case; n goes in as the room available and comes out as the size
  // used, to which z is then cut.
  std::string z(compressBound(mini.size()), '\0');
  uLongf n = z.size();
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &n, mini.data(), mini.size(), 1) != Z_OK)
    return false;
  z.resize(n);
  const double mini_s = std::chrono::duration<double>(Reloj::now() - m0).count();
  datos = empaquetar(reloj, c, mini_s, z);
  return c.ok;
}

}  // namespace

bool hacer_corridas(const Encargo& o, Escritor& escritor, int cerrojo, bool con_avance,
                    Reloj::time_point t0, Cuentas& cuentas) {
  const auto f0 = Reloj::now();
  const std::vector<long> faltan = escritor.faltan();
  cuentas.antes_s += std::chrono::duration<double>(Reloj::now() - f0).count();
  const long total = o.hasta - o.desde + 1;
  const long hechas = total - static_cast<long>(faltan.size());
  if (!escritor.completar_listas()) return false;
  // Emptied before the workers start, as a forked child would inherit unwritten output and could
  // print it again.
  std::fflush(stdout);
  std::fflush(stderr);
  const auto trabajo = [&](long i, std::string& datos) {
    // A worker that outlived a killed parent would keep the folder locked against a rerun.
    close(cerrojo);
    return trabajar(o, faltan[static_cast<std::size_t>(i)], datos);
  };
  const auto al_llegar = [&](Entrega&& entrega) {
    const long esperado = faltan[static_cast<std::size_t>(entrega.tarea)];
    std::optional<Paquete> p;
    if (entrega.ok) p = desempaquetar(entrega.datos);
    // A failed delivery leaves p empty, so one test covers it, a malformed packet and a packet for
    // another clock.
    if (!p || p->reloj != esperado) {
      aviso("falló la corrida del reloj " + std::to_string(esperado));
      return false;
    }
    cuentas.corridas_s += p->corrida_s;
    cuentas.miniaturas_s += p->mini_s;
    ++cuentas.nuevas;
    if (!escritor.llegada(p->resumen, std::move(p->comprimida))) return false;
    // Progress counts the runs already there too: for clocks 10 to 19 with 4 missing, hechas is 6
    // and the first arrival shows 7 of 10. This needs cuentas.nuevas to start at 0.
    if (con_avance)
      Progreso::cuenta(o.programa->nombre, hechas + cuentas.nuevas, total, "corridas",
                       cuentas.nuevas, std::chrono::duration<double>(Reloj::now() - t0).count());
    return true;
  };
  return repartir(static_cast<long>(faltan.size()), o.trabajos, trabajo, al_llegar);
}

}  // namespace mv::foto
