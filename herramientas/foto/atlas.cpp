#include "atlas.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "carpetas.h"
#include "color.h"
#include "corrida.h"
#include "diario.h"
#include "grafico.h"
#include "huecos.h"
#include "imagen.h"
#include "informe.h"
#include "lectura.h"
#include "provisional.h"
#include "reparto.h"
#include "simulado.h"

namespace mv::foto {

extern const unsigned char pagina_atlas[];
extern const std::size_t pagina_atlas_largo;

namespace {

constexpr int LADO = ANCHO / MINI_ANCHO;
static_assert(LADO * MINI_ANCHO == ANCHO && LADO * MINI_ALTO == ALTO && LADO == 4);
constexpr int HOJA_ANCHO = MINI_ANCHO * HOJA_COLUMNAS, HOJA_ALTO = MINI_ALTO * HOJA_FILAS;
constexpr std::size_t BYTES_MINI = static_cast<std::size_t>(MINI_ANCHO) * MINI_ALTO * 3;
constexpr std::size_t BYTES_HOJA = static_cast<std::size_t>(HOJA_ANCHO) * HOJA_ALTO * 3;
constexpr double CADA_SINCRONIA = 1.0;  // seconds of finished runs a power cut may cost
// Past these a journal is no atlas's: a sheet's record is some 10 kB, and the journal of a
// sheet in the making holds at most 64 thumbnails of some 60 kB.
constexpr std::size_t MAYOR_DIARIO = std::size_t{1} << 30;
constexpr std::size_t MAYOR_PENDIENTE = std::size_t{64} << 20;
constexpr std::size_t MAYOR_HOJA = 4 * BYTES_HOJA;  // a PNG of it, at its very worst

const char* const DIARIO = "atlas.diario";
const char* const HOJAS = "hojas";
const char* const PENDIENTES = ".pendientes";

std::string en(const std::string& carpeta, const std::string& nombre) {
  return carpeta.back() == '/' ? carpeta + nombre : carpeta + "/" + nombre;
}

std::string cabecera(const Opciones& o) {
  return "morvela-atlas 1 programa=" + std::string(o.programa->nombre) +
         " pasos=" + std::to_string(o.pasos) + " miniatura=" + std::to_string(MINI_ANCHO) + "x" +
         std::to_string(MINI_ALTO) + " hoja=" + std::to_string(HOJA_COLUMNAS) + "x" +
         std::to_string(HOJA_FILAS);
}

std::string cabecera_pendiente(const Opciones& o, long hoja) {
  return cabecera(o) + " en_curso=" + std::to_string(hoja);
}

std::string ruta_hoja(const std::string& carpeta, long hoja) {
  return en(carpeta, std::string(HOJAS) + "/" + std::to_string(hoja) + ".png");
}

std::string ruta_pendiente(const std::string& carpeta, long hoja) {
  return en(carpeta, std::string(PENDIENTES) + "/" + std::to_string(hoja) + ".diario");
}

std::vector<std::string> nombres_en(const std::string& carpeta) {
  std::vector<std::string> v;
  if (DIR* d = opendir(carpeta.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        v.push_back(e->d_name);
    closedir(d);
  }
  return v;
}

// A rename or a new file reaches the disk only with its folder.
void sincronizar_carpeta(const std::string& carpeta) {
  const int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool solo_cifras(const std::string& s) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of a key=value field of a summary line; "" when it is not there.
std::string campo(const std::string& linea, const char* clave) {
  const std::string buscada = std::string(clave) + "=";
  for (std::size_t i = 0; i < linea.size();) {
    const std::size_t fin = std::min(linea.find_first_of(" \n", i), linea.size());
    if (linea.compare(i, buscada.size(), buscada) == 0)
      return linea.substr(i + buscada.size(), fin - i - buscada.size());
    i = fin + 1;
  }
  return "";
}

// --- What a folder holds ----------------------------------------------------------------

struct Pendiente {
  std::string linea;
  std::string comprimida;  // the thumbnail, deflated
};

struct Hoja {
  long bytes = -1;                       // of its PNG, as recorded; -1: never written
  long suma = -1;                        // the CRC-32 of those bytes; -1: not recorded
  std::map<long, std::string> en_png;    // clock -> summary line: the runs the PNG shows
  std::map<long, Pendiente> pendientes;  // runs finished since, not yet in the PNG
};

struct Estado {
  std::string carpeta;
  std::map<long, Hoja> hojas;
};

// The fields of a summary line, in order: the columns of the table.
const char* const CAMPOS[] = {"programa",      "reloj",     "pasos",   "encendidos", "radio",
                              "radio_impreso", "reinicios", "paletas", "dimension"};

// A sheet's record in the journal: "hoja S BYTES SUMA", then the summary lines of its runs.
// SUMA, the CRC-32 of the PNG, tells a damaged sheet from a whole one of the same size.
std::string registro_hoja(long numero, const Hoja& h) {
  std::string r = "hoja " + std::to_string(numero) + " " + std::to_string(h.bytes) + " " +
                  std::to_string(h.suma) + "\n";
  for (const auto& [reloj, linea] : h.en_png) r += linea;
  return r;
}

// A summary line as a run writes it, read field by field into numbers and printed again from
// them; empty when it is not one. Only numbers then reach the table and the page, whatever a
// journal was made to hold: a record rewritten with its check recomputed is refused here.
std::string linea_limpia(const std::string& linea, const Opciones& o) {
  if (linea.empty() || linea.back() != '\n') return "";
  std::string limpia;
  std::size_t i = 0;
  for (std::size_t k = 0; k < std::size(CAMPOS); ++k) {
    const std::size_t fin = linea.find(k + 1 < std::size(CAMPOS) ? ' ' : '\n', i);
    if (fin == std::string::npos) return "";
    const std::string par = linea.substr(i, fin - i);
    i = fin + 1;
    const std::size_t n = std::strlen(CAMPOS[k]);
    if (par.compare(0, n, CAMPOS[k]) != 0 || par.size() < n + 2 || par[n] != '=') return "";
    const std::string v = par.substr(n + 1);
    std::string otra;
    if (k == 0) {
      otra = o.programa->nombre;
    } else if (v == "-" && (k == 4 || k == 5 || k == 8)) {  // no radius, none printed, no dimension
      otra = v;
    } else if (k == 8) {
      double d = 0;
      const auto [p, e] =
          std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::fixed);
      if (e != std::errc() || p != v.data() + v.size() || !std::isfinite(d)) return "";
      otra = cifra(d, 3);
    } else {
      long long x = 0;
      const auto [p, e] = std::from_chars(v.data(), v.data() + v.size(), x);
      if (e != std::errc() || p != v.data() + v.size()) return "";
      if (k == 1 && (x < 0 || x > 4294967295LL)) return "";
      otra = std::to_string(x);
    }
    // Printed again, it must read the same: no other spelling of a number gets through.
    if (otra != v) return "";
    limpia += std::string(k ? " " : "") + CAMPOS[k] + "=" + otra;
  }
  return i == linea.size() ? limpia + "\n" : "";
}

// The clock a summary line names, or -1.
long reloj_de(const std::string& linea) {
  const std::string r = campo(linea, "reloj");
  return solo_cifras(r) ? std::atol(r.c_str()) : -1;
}

// A sheet's record read; false when it does not parse, with the clock of the line at fault
// in mal (-1 if none can be told).
bool leer_registro_hoja(const std::string& r, const Opciones& o, long& numero, Hoja& h, long& mal) {
  mal = -1;
  const auto salto = r.find('\n');
  if (salto == std::string::npos || r.compare(0, 5, "hoja ") != 0) return false;
  // "S BYTES SUMA", or "S BYTES" as journals had it before the sum.
  const std::vector<std::string> cifras = [&] {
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
    const std::string linea = linea_limpia(r.substr(i, fin + 1 - i), o);
    mal = reloj_de(r.substr(i, fin + 1 - i));
    if (linea.empty() || reloj_de(linea) / POR_HOJA != numero) return false;
    h.en_png[reloj_de(linea)] = linea;
    i = fin + 1;
  }
  return true;
}

// A finished run in a sheet's own journal: clock, summary line, deflated thumbnail.
std::string registro_corrida(long reloj, const std::string& linea, const std::string& mini) {
  std::string r;
  diario::poner(r, static_cast<std::uint64_t>(reloj), 8);
  diario::poner(r, linea.size(), 4);
  return r + linea + mini;
}

bool leer_registro_corrida(const std::string& r, const Opciones& o, long& reloj, Pendiente& p) {
  std::size_t i = 0;
  reloj = -1;
  if (r.size() < 12) return false;
  reloj = static_cast<long>(diario::tomar(r, i, 8));
  const std::uint64_t n = diario::tomar(r, i, 4);
  if (n > r.size() - i) return false;
  p.linea = linea_limpia(r.substr(i, n), o);
  p.comprimida = r.substr(i + n);
  return !p.linea.empty() && reloj_de(p.linea) == reloj;
}

std::uint32_t suma_de(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                          reinterpret_cast<const Bytef*>(bytes.data()),
                                          static_cast<uInt>(bytes.size())));
}

void mal_registro(const std::string& ruta, long reloj) {
  aviso(reloj < 0 ? ruta + " tiene un registro que no se entiende"
                  : "el registro del reloj " + std::to_string(reloj) + " en " + ruta +
                        " no se entiende: no son los números de una corrida");
}

long tamano(const std::string& ruta) {
  struct stat st;
  return stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
}

bool temporal(const std::string& nombre) {
  return nombre.compare(0, 9, ".morvela-") == 0;
}

// Whether a folder without a journal holds nothing but what a start killed before writing it
// may have left: temporary files, and the two subfolders empty but for such files.
bool solo_restos(const std::string& carpeta) {
  for (const std::string& nombre : nombres_en(carpeta)) {
    if (temporal(nombre)) continue;
    struct stat st;
    const std::string c = en(carpeta, nombre);
    if ((nombre != HOJAS && nombre != PENDIENTES) || lstat(c.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return false;
    for (const std::string& dentro : nombres_en(c))
      if (!temporal(dentro)) return false;
  }
  return true;
}

// Reads an atlas. The destination is also tidied: torn tails cut, journals of sheets already
// written dropped, a sheet gone or cut short forgotten so that its runs are made again, and
// temporary files of a killed run removed. A part is only read, and must be whole.
bool cargar(const std::string& carpeta, const Opciones& o, bool destino, Estado& e) {
  e.carpeta = carpeta;
  const std::string ruta = en(carpeta, DIARIO);
  const diario::Lectura l = diario::leer(ruta, MAYOR_DIARIO);
  if (l.error) {
    aviso("no se pudo leer " + ruta + ": " + l.causa);
    return false;
  }
  if (!l.cabecera || l.primera != cabecera(o)) {
    aviso(ruta + " ya no es el diario de un atlas de " + o.programa->nombre + " a " +
          std::to_string(o.pasos) + " pasadas");
    return false;
  }
  for (const std::string& r : l.registros) {
    long numero = 0, mal = -1;
    Hoja h;
    if (!leer_registro_hoja(r, o, numero, h, mal)) {
      mal_registro(ruta, mal);
      return false;
    }
    e.hojas[numero] = h;  // a later record of the same sheet holds all of the earlier
  }
  if (destino && l.valido < l.largo && truncate(ruta.c_str(), l.valido) != 0) {
    fallo_al_escribir(ruta, errno);
    return false;
  }
  for (auto& [numero, h] : e.hojas) {
    const std::string png = ruta_hoja(carpeta, numero);
    const Leido hoja = h.bytes >= 0 ? leer_archivo(png, MAYOR_HOJA) : Leido{ENOENT, "", ""};
    const long suma = hoja.error ? -1 : static_cast<long>(suma_de(hoja.texto));
    if (!hoja.error && static_cast<long>(hoja.texto.size()) == h.bytes &&
        (h.suma < 0 || h.suma == suma)) {
      h.suma = suma;  // a sheet of a journal from before the sums: taken as its size says
      continue;
    }
    const std::string que = hoja.error == ENOENT ? " falta"
                            : hoja.error         ? " no se puede leer (" + hoja.causa + ")"
                            : static_cast<long>(hoja.texto.size()) != h.bytes ? " está incompleta"
                                                                              : " está dañada";
    if (!destino) {
      aviso("la hoja " + png + que);
      return false;
    }
    aviso("la hoja " + png + que + ": se rehacen sus " + std::to_string(h.en_png.size()) +
          " corridas");
    h.en_png.clear();
    h.bytes = -1;
    h.suma = -1;
  }

  const std::string pendientes = en(carpeta, PENDIENTES);
  for (const std::string& nombre : nombres_en(pendientes)) {
    const std::string ruta_p = en(pendientes, nombre);
    const auto punto = nombre.find('.');
    const std::string cifras = nombre.substr(0, punto);
    const long numero = solo_cifras(cifras) ? std::atol(cifras.c_str()) : -1;
    if (numero < 0 || nombre != std::to_string(numero) + ".diario") {
      if (destino && temporal(nombre)) unlink(ruta_p.c_str());
      continue;
    }
    const diario::Lectura lp = diario::leer(ruta_p, MAYOR_PENDIENTE);
    if (lp.error && lp.error != ENOENT) {
      aviso("no se pudo leer " + ruta_p + ": " + lp.causa);
      return false;
    }
    int guardados = 0;
    if (!lp.error && lp.cabecera && lp.primera == cabecera_pendiente(o, numero)) {
      Hoja& h = e.hojas[numero];
      for (const std::string& r : lp.registros) {
        long reloj = 0;
        Pendiente p;
        // Whole, as its check says, yet not a run of this sheet: not ours to take or drop.
        if (!leer_registro_corrida(r, o, reloj, p) || reloj / POR_HOJA != numero) {
          mal_registro(ruta_p, reloj);
          return false;
        }
        if (h.en_png.count(reloj)) continue;  // the sheet was written, its journal not yet gone
        h.pendientes[reloj] = std::move(p);
        ++guardados;
      }
    }
    if (!destino) continue;
    if (guardados == 0) {
      unlink(ruta_p.c_str());
    } else if (lp.valido < lp.largo && truncate(ruta_p.c_str(), lp.valido) != 0) {
      fallo_al_escribir(ruta_p, errno);
      return false;
    }
  }
  if (destino)
    for (const std::string& c : {carpeta, en(carpeta, HOJAS)})
      for (const std::string& nombre : nombres_en(c))
        if (temporal(nombre)) unlink(en(c, nombre).c_str());
  return true;
}

// --- Sheets -----------------------------------------------------------------------------

void pegar(std::vector<std::uint8_t>& hoja, long reloj, const std::uint8_t* mini) {
  const long k = reloj % POR_HOJA;
  const std::size_t x0 = static_cast<std::size_t>(k % HOJA_COLUMNAS) * MINI_ANCHO;
  const std::size_t y0 = static_cast<std::size_t>(k / HOJA_COLUMNAS) * MINI_ALTO;
  for (int y = 0; y < MINI_ALTO; ++y)
    std::memcpy(&hoja[((y0 + y) * HOJA_ANCHO + x0) * 3],
                mini + static_cast<std::size_t>(y) * MINI_ANCHO * 3, MINI_ANCHO * 3);
}

void copiar(std::vector<std::uint8_t>& hoja, const std::vector<std::uint8_t>& de, long reloj) {
  const long k = reloj % POR_HOJA;
  const std::size_t x0 = static_cast<std::size_t>(k % HOJA_COLUMNAS) * MINI_ANCHO;
  const std::size_t y0 = static_cast<std::size_t>(k / HOJA_COLUMNAS) * MINI_ALTO;
  for (int y = 0; y < MINI_ALTO; ++y) {
    const std::size_t i = ((y0 + y) * HOJA_ANCHO + x0) * 3;
    std::memcpy(&hoja[i], &de[i], MINI_ANCHO * 3);
  }
}

// Writes a sheet in place, whole; its size in bytes and their CRC-32, or -1 with errno set.
long guardar_hoja(const std::string& ruta, const std::vector<std::uint8_t>& rgb, long& suma) {
  FormaPng forma;
  forma.ancho = HOJA_ANCHO;
  forma.alto = HOJA_ALTO;
  // Set rather than left to libpng's defaults, which may change. Filtering every row by the
  // row above makes sheets as small as letting libpng choose, and a third quicker.
  forma.compresion = 6;
  forma.filtro_arriba = true;
  std::uint32_t crc = 0;
  const long bytes = escribir_png(
      ruta, forma, [&rgb](int y) { return &rgb[static_cast<std::size_t>(y) * HOJA_ANCHO * 3]; },
      true, &crc);
  suma = static_cast<long>(crc);
  return bytes;
}

// A sheet this tool wrote, from its bytes; false when they are not one.
bool descifrar_hoja(const std::string& bytes, std::vector<std::uint8_t>& rgb) {
  Png png;
  if (!descifrar_png(bytes, png) || png.forma.tipo != FormaPng::RGB ||
      png.forma.ancho != HOJA_ANCHO || png.forma.alto != HOJA_ALTO)
    return false;
  rgb = std::move(png.pixeles);
  return true;
}

// Reads a sheet this tool wrote; false, with why, when it cannot.
bool leer_hoja(const std::string& ruta, std::vector<std::uint8_t>& rgb, std::string& causa) {
  const Leido l = leer_archivo(ruta, MAYOR_HOJA);
  causa = l.error ? l.causa : "no es una hoja de un atlas de Morvela";
  return !l.error && descifrar_hoja(l.texto, rgb);
}

// --- The page and the table -------------------------------------------------------------

// A number for the page as JavaScript reads it, or null for "-".
std::string para_js(const std::string& v, bool decimal) {
  if (v.empty() || v == "-") return "null";
  char* fin = nullptr;
  if (decimal) {
    const double d = std::strtod(v.c_str(), &fin);
    return *fin || !std::isfinite(d) ? "null" : v;
  }
  const long n = std::strtol(v.c_str(), &fin, 10);
  return *fin ? "null" : std::to_string(n);
}

bool escribir_archivo(const std::string& ruta, const char* datos, std::size_t n) {
  Provisional f;
  if (!f.abrir(ruta)) return false;
  if (std::fwrite(datos, 1, n, f.flujo()) != n) {
    const int e = errno ? errno : EIO;
    f.abandonar();
    errno = e;
    return false;
  }
  return f.terminar();
}

bool escribir_archivo(const std::string& ruta, const std::string& s) {
  return escribir_archivo(ruta, s.data(), s.size());
}

// --- Making it --------------------------------------------------------------------------

class Taller {
 public:
  Taller(const Opciones& o, Estado& e) : o_(o), e_(e) {}
  ~Taller() {
    for (auto& [numero, fd] : abiertos_) close(fd);
    if (diario_ >= 0) close(diario_);
  }

  bool abrir() {
    const std::string ruta = en(e_.carpeta, DIARIO);
    diario_ = open(ruta.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (diario_ < 0) {
      fallo_al_escribir(ruta, errno);
      return false;
    }
    return true;
  }

  // The runs of the range that the atlas lacks, in order.
  std::vector<long> faltan() {
    std::vector<long> v;
    for (long r = o_.desde; r <= o_.hasta; ++r) {
      const auto h = e_.hojas.find(r / POR_HOJA);
      if (h != e_.hojas.end() && (h->second.en_png.count(r) || h->second.pendientes.count(r)))
        continue;
      v.push_back(r);
      ++quedan_[r / POR_HOJA];
    }
    return v;
  }

  // Sheets whose runs all came in before an interruption, though the sheet was not written.
  bool completar_listas() {
    for (auto& [numero, h] : e_.hojas)
      if (!h.pendientes.empty() && !quedan_.count(numero) && !completar(numero)) return false;
    return true;
  }

  bool llegada(long reloj, std::string linea, std::string comprimida) {
    const Cronometro c(*this);
    const long numero = reloj / POR_HOJA;
    const int fd = pendiente(numero);
    if (fd < 0) return false;
    const std::string ruta = ruta_pendiente(e_.carpeta, numero);
    if (!escribir_todo(fd, diario::marco(registro_corrida(reloj, linea, comprimida)))) {
      fallo_al_escribir(ruta, errno);
      return false;
    }
    e_.hojas[numero].pendientes[reloj] = {std::move(linea), std::move(comprimida)};
    bool ok = true;
    if (--quedan_[numero] == 0) {
      quedan_.erase(numero);
      ok = completar(numero);
    } else if (std::chrono::duration<double>(Reloj::now() - sincronia_).count() > CADA_SINCRONIA) {
      for (auto& [n, f] : abiertos_) fdatasync(f);
      sincronia_ = Reloj::now();
    }
    return ok;
  }

  // Writes the sheet from the pieces held for it, then its record, then drops its journal:
  // in that order, so that an interruption anywhere leaves each run in one place at least.
  struct Pieza {
    std::string linea;
    const std::string* png = nullptr;         // a sheet that shows it, or
    const std::string* comprimida = nullptr;  // its thumbnail
  };
  bool escribir_hoja(long numero, const std::map<long, Pieza>& piezas) {
    const Cronometro c(*this);
    std::vector<std::uint8_t> hoja(BYTES_HOJA, 0), leida, mini(BYTES_MINI);
    std::set<const std::string*> pngs;
    for (const auto& [reloj, p] : piezas)
      if (p.png) pngs.insert(p.png);
    for (const std::string* png : pngs) {
      std::string causa;
      if (!leer_hoja(*png, leida, causa)) {
        aviso("no se pudo leer la hoja " + *png + ": " + causa);
        return false;
      }
      for (const auto& [reloj, p] : piezas)
        if (p.png == png) copiar(hoja, leida, reloj);
    }
    for (const auto& [reloj, p] : piezas) {
      if (!p.comprimida) continue;
      uLongf n = BYTES_MINI;
      if (uncompress(mini.data(), &n, reinterpret_cast<const Bytef*>(p.comprimida->data()),
                     p.comprimida->size()) != Z_OK ||
          n != BYTES_MINI) {
        aviso("la miniatura del reloj " + std::to_string(reloj) + " está dañada");
        return false;
      }
      pegar(hoja, reloj, mini.data());
    }
    const std::string ruta = ruta_hoja(e_.carpeta, numero);
    Hoja nueva;
    nueva.bytes = guardar_hoja(ruta, hoja, nueva.suma);
    if (nueva.bytes < 0) {
      fallo_al_escribir(ruta, errno);
      return false;
    }
    sincronizar_carpeta(en(e_.carpeta, HOJAS));
    for (const auto& [reloj, p] : piezas) nueva.en_png[reloj] = p.linea;
    const std::string diario = en(e_.carpeta, DIARIO);
    if (!escribir_todo(diario_, diario::marco(registro_hoja(numero, nueva))) ||
        fdatasync(diario_) != 0) {
      fallo_al_escribir(diario, errno);
      return false;
    }
    const auto a = abiertos_.find(numero);
    if (a != abiertos_.end()) {
      close(a->second);
      abiertos_.erase(a);
    }
    unlink(ruta_pendiente(e_.carpeta, numero).c_str());
    e_.hojas[numero] = std::move(nueva);
    return true;
  }

  bool completar(long numero) {
    const Hoja& h = e_.hojas[numero];
    const std::string png = ruta_hoja(e_.carpeta, numero);
    std::map<long, Pieza> piezas;
    for (const auto& [reloj, linea] : h.en_png) piezas[reloj] = {linea, &png, nullptr};
    for (const auto& [reloj, p] : h.pendientes) piezas[reloj] = {p.linea, nullptr, &p.comprimida};
    return escribir_hoja(numero, piezas);
  }

  // Once every run asked for is in: the journal in order, the table and the page.
  bool rematar() {
    const Cronometro c(*this);
    close(diario_);
    diario_ = -1;
    std::string diario = cabecera(o_) + "\n", csv, filas;
    for (std::size_t i = 0; i < std::size(CAMPOS); ++i) {
      if (i) csv += ',';
      csv += CAMPOS[i];
    }
    csv += '\n';
    long n = 0;
    huecos_ = huecos(relojes());
    for (const auto& [numero, h] : e_.hojas) {
      if (h.bytes < 0) continue;
      diario += diario::marco(registro_hoja(numero, h));
      for (const auto& [reloj, linea] : h.en_png) {
        std::string valores[std::size(CAMPOS)];
        for (std::size_t i = 0; i < std::size(CAMPOS); ++i) {
          valores[i] = campo(linea, CAMPOS[i]);
          if (i) csv += ',';
          csv += valores[i];
        }
        csv += '\n';
        if (n++) filas += ",\n";
        filas += '[';
        filas += para_js(valores[1], false);
        for (std::size_t i = 3; i < std::size(CAMPOS); ++i) {
          filas += ',';
          filas += para_js(valores[i], i + 1 == std::size(CAMPOS));
        }
        filas += ']';
      }
    }
    const std::string datos =
        "// Las corridas del atlas, hechas por morvelafoto; las lee index.html.\n"
        "window.atlasMorvela = {\n\"programa\": \"" +
        std::string(o_.programa->nombre) + "\",\n\"pasos\": " + std::to_string(o_.pasos) +
        ",\n\"miniatura\": [" + std::to_string(MINI_ANCHO) + ", " + std::to_string(MINI_ALTO) +
        "],\n\"hoja\": [" + std::to_string(HOJA_COLUMNAS) + ", " + std::to_string(HOJA_FILAS) +
        "],\n\"campos\": [\"reloj\", \"encendidos\", \"radio\", \"radio_impreso\", "
        "\"reinicios\", \"paletas\", \"dimension\"],\n\"faltan\": " +
        tramos_js(huecos_) + ",\n\"filas\": [\n" + filas + "\n]};\n";
    const std::pair<std::string, const std::string*> archivos[] = {
        {DIARIO, &diario}, {"corridas.csv", &csv}, {"datos.js", &datos}};
    for (const auto& [nombre, contenido] : archivos) {
      const std::string ruta = en(e_.carpeta, nombre);
      if (!escribir_archivo(ruta, *contenido)) {
        fallo_al_escribir(ruta, errno);
        return false;
      }
    }
    const std::string pagina = en(e_.carpeta, "index.html");
    if (!escribir_archivo(pagina, reinterpret_cast<const char*>(pagina_atlas),
                          pagina_atlas_largo)) {
      fallo_al_escribir(pagina, errno);
      return false;
    }
    rmdir(en(e_.carpeta, PENDIENTES).c_str());
    sincronizar_carpeta(e_.carpeta);
    return true;
  }

  double propios() const { return propios_; }

  // The clocks of the runs the sheets show.
  std::set<long> relojes() const {
    std::set<long> r;
    for (const auto& [numero, h] : e_.hojas)
      if (h.bytes >= 0)
        for (const auto& [reloj, linea] : h.en_png) r.insert(reloj);
    return r;
  }

  // What rematar found missing between the first clock and the last.
  const std::vector<Tramo>& huecos_hallados() const { return huecos_; }

  // Time in the atlas's own work, counted once however the calls nest.
  class Cronometro {
   public:
    explicit Cronometro(Taller& t) : t_(t), t0_(Reloj::now()) { ++t_.anidado_; }
    ~Cronometro() {
      if (--t_.anidado_ == 0)
        t_.propios_ += std::chrono::duration<double>(Reloj::now() - t0_).count();
    }

   private:
    Taller& t_;
    Reloj::time_point t0_;
  };

 private:
  // The journal of a sheet in the making, opened or started as needed.
  int pendiente(long numero) {
    const auto a = abiertos_.find(numero);
    if (a != abiertos_.end()) return a->second;
    const std::string ruta = ruta_pendiente(e_.carpeta, numero);
    const bool nuevo = e_.hojas[numero].pendientes.empty();
    if (nuevo) unlink(ruta.c_str());
    const int fd = open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || (nuevo && !escribir_todo(fd, cabecera_pendiente(o_, numero) + "\n"))) {
      fallo_al_escribir(ruta, errno);
      if (fd >= 0) close(fd);
      return -1;
    }
    if (nuevo) sincronizar_carpeta(en(e_.carpeta, PENDIENTES));
    abiertos_[numero] = fd;
    return fd;
  }

  const Opciones& o_;
  Estado& e_;
  int diario_ = -1;
  std::map<long, long> quedan_;   // sheet -> runs asked for that it still lacks
  std::map<long, int> abiertos_;  // sheet -> its journal
  Reloj::time_point sincronia_ = Reloj::now();
  double propios_ = 0;
  int anidado_ = 0;
  std::vector<Tramo> huecos_;
};

// What a worker sends back: clock, summary line, seconds in the run and in the thumbnail,
// the thumbnail deflated.
std::string empaquetar(long reloj, const Corrida& c, double mini_s, const std::string& z) {
  std::string s;
  diario::poner(s, static_cast<std::uint64_t>(reloj), 8);
  diario::poner(s, c.linea.size(), 4);
  s += c.linea;
  diario::poner(s, static_cast<std::uint64_t>(std::llround(c.segundos * 1e9)), 8);
  diario::poner(s, static_cast<std::uint64_t>(std::llround(mini_s * 1e9)), 8);
  return s + z;
}

bool desempaquetar(const std::string& s, long& reloj, std::string& linea, double& corrida_s,
                   double& mini_s, std::string& z) {
  if (s.size() < 28) return false;
  std::size_t i = 0;
  reloj = static_cast<long>(diario::tomar(s, i, 8));
  const std::uint64_t n = diario::tomar(s, i, 4);
  if (n > s.size() - i - 16) return false;
  linea = s.substr(i, n);
  i += n;
  corrida_s = static_cast<double>(diario::tomar(s, i, 8)) / 1e9;
  mini_s = static_cast<double>(diario::tomar(s, i, 8)) / 1e9;
  z = s.substr(i);
  return true;
}

bool crear_atlas(const Opciones& o) {
  // The journal first, and whole or not at all: the folder is an atlas from that one step on,
  // so a kill at any moment leaves either an atlas or a folder a rerun takes as new.
  const std::string ruta = en(o.atlas, DIARIO);
  if (tamano(ruta) < 0) {
    if (!escribir_archivo(ruta, cabecera(o) + "\n")) {
      fallo_al_escribir(ruta, errno);
      return false;
    }
    sincronizar_carpeta(o.atlas);
  }
  for (const char* sub : {HOJAS, PENDIENTES}) {
    const std::string c = en(o.atlas, sub);
    if (mkdir(c.c_str(), 0777) != 0 && errno != EEXIST) {
      aviso("no se puede crear la carpeta " + c + ": " + causa(errno));
      return false;
    }
  }
  return true;
}

// --- Merging ----------------------------------------------------------------------------

// Before anything is written: a clock that two atlases hold with different rows cannot be
// merged, as one of them is not the run of that clock.
bool coinciden(const Opciones& o, const Estado& destino, const std::vector<Estado>& partes) {
  std::map<long, std::pair<const std::string*, const std::string*>> vistos;  // line, where
  const auto ver = [&](const Estado& e, const std::string& donde) {
    for (const auto& [numero, h] : e.hojas) {
      std::vector<std::pair<long, const std::string*>> lineas;
      for (const auto& [reloj, linea] : h.en_png) lineas.emplace_back(reloj, &linea);
      for (const auto& [reloj, p] : h.pendientes) lineas.emplace_back(reloj, &p.linea);
      for (const auto& [reloj, linea] : lineas) {
        const auto [ya, nuevo] = vistos.try_emplace(reloj, linea, &donde);
        if (nuevo || *ya->second.first == *linea) continue;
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
void avisar_partes_a_medias(const Opciones& o, const std::vector<Estado>& partes) {
  for (std::size_t k = 0; k < partes.size(); ++k) {
    bool a_medias = tamano(en(o.partes[k], "corridas.csv")) < 0;
    for (const auto& [numero, h] : partes[k].hojas) a_medias = a_medias || !h.pendientes.empty();
    if (a_medias)
      aviso("la parte " + o.partes[k] +
            " está a medias (la orden que la hacía no terminó): se une lo que tiene; esa " +
            "orden, repetida, la completa");
  }
}

void avisar_huecos(const Opciones& o, const std::set<long>& relojes,
                   const std::vector<Tramo>& tramos) {
  if (tramos.empty()) return;
  const long total = *relojes.rbegin() - *relojes.begin() + 1;
  aviso("al atlas " + o.atlas + " le faltan " + std::to_string(cuantos(tramos)) + " de las " +
        std::to_string(total) + " corridas de los relojes " + std::to_string(*relojes.begin()) +
        " a " + std::to_string(*relojes.rbegin()) + ": " +
        (cuantos(tramos) == 1 ? "la del reloj " : "las de los relojes ") + decir_tramos(tramos));
}

int hacer(const Opciones& o, int cerrojo) {
  const auto t0 = Reloj::now();
  if (!crear_atlas(o)) return 1;
  Estado e;
  if (!cargar(o.atlas, o, true, e)) return 1;
  Taller t(o, e);
  if (!t.abrir()) return 1;
  // What came before the runs is the atlas's own work too.
  double antes_s = std::chrono::duration<double>(Reloj::now() - t0).count();

  long hechas = 0, nuevas = 0;
  double corridas_s = 0, minis_s = 0;
  const bool con_avance = isatty(STDERR_FILENO);

  if (o.partes.empty()) {
    const auto f0 = Reloj::now();
    const std::vector<long> faltan = t.faltan();
    antes_s += std::chrono::duration<double>(Reloj::now() - f0).count();
    const long total = o.hasta - o.desde + 1;
    hechas = total - static_cast<long>(faltan.size());
    if (!t.completar_listas()) return 1;
    std::fflush(stdout);
    std::fflush(stderr);
    const auto trabajo = [&](long i, std::string& datos) {
      // A worker that outlived a killed parent would keep the folder locked against a rerun.
      close(cerrojo);
      const Corrida c = correr(o, faltan[static_cast<std::size_t>(i)], false);
      const auto m0 = Reloj::now();
      const std::vector<std::uint8_t> mini = miniatura();
      std::string z(compressBound(mini.size()), '\0');
      uLongf n = z.size();
      if (compress2(reinterpret_cast<Bytef*>(z.data()), &n, mini.data(), mini.size(), 1) != Z_OK)
        return false;
      z.resize(n);
      const double mini_s = std::chrono::duration<double>(Reloj::now() - m0).count();
      datos = empaquetar(faltan[static_cast<std::size_t>(i)], c, mini_s, z);
      return c.ok;
    };
    const auto al_llegar = [&](Entrega&& entrega) {
      long reloj = 0;
      std::string linea, z;
      double c_s = 0, m_s = 0;
      const long esperado = faltan[static_cast<std::size_t>(entrega.tarea)];
      if (!entrega.ok || !desempaquetar(entrega.datos, reloj, linea, c_s, m_s, z) ||
          reloj != esperado) {
        aviso("falló la corrida del reloj " + std::to_string(esperado));
        return false;
      }
      corridas_s += c_s;
      minis_s += m_s;
      ++nuevas;
      if (!t.llegada(reloj, std::move(linea), std::move(z))) return false;
      if (con_avance)
        Avance::cuenta(o.programa->nombre, hechas + nuevas, total, "corridas", nuevas,
                       std::chrono::duration<double>(Reloj::now() - t0).count());
      return true;
    };
    if (!repartir(static_cast<long>(faltan.size()), o.trabajos, trabajo, al_llegar)) return 1;
  } else {
    // Every part read first, each whole; then sheet by sheet, what the parts add.
    std::vector<Estado> partes(o.partes.size());
    for (std::size_t k = 0; k < o.partes.size(); ++k)
      if (!cargar(o.partes[k], o, false, partes[k])) return 1;
    if (!coinciden(o, e, partes)) return 2;
    avisar_partes_a_medias(o, partes);
    std::set<long> numeros;
    for (const auto& [numero, h] : e.hojas)
      if (!h.pendientes.empty()) numeros.insert(numero);
    for (const Estado& p : partes)
      for (const auto& [numero, h] : p.hojas) numeros.insert(numero);
    std::vector<std::string> pngs;
    pngs.reserve(partes.size() + 1);
    long vistas = 0;
    for (long numero : numeros) {
      std::map<long, Taller::Pieza> piezas;
      const Hoja& propia = e.hojas[numero];
      const std::string png = ruta_hoja(o.atlas, numero);
      pngs.clear();
      for (const auto& [reloj, linea] : propia.en_png) piezas[reloj] = {linea, &png, nullptr};
      for (const auto& [reloj, p] : propia.pendientes)
        piezas[reloj] = {p.linea, nullptr, &p.comprimida};
      const std::size_t antes = propia.pendientes.empty() ? piezas.size() : 0;
      for (std::size_t k = 0; k < partes.size(); ++k) {
        const auto h = partes[k].hojas.find(numero);
        if (h == partes[k].hojas.end()) continue;
        pngs.push_back(ruta_hoja(o.partes[k], numero));
        auto poner = [&](long reloj, const std::string& linea, const std::string* en_png,
                         const std::string* z) {
          const auto ya = piezas.find(reloj);
          if (ya == piezas.end()) {
            piezas[reloj] = {linea, en_png, z};
            return true;
          }
          if (ya->second.linea == linea) return true;
          aviso("los atlas no coinciden en el reloj " + std::to_string(reloj) + ": " + o.partes[k]);
          return false;
        };
        for (const auto& [reloj, linea] : h->second.en_png)
          if (!poner(reloj, linea, &pngs.back(), nullptr)) return 1;
        for (const auto& [reloj, p] : h->second.pendientes)
          if (!poner(reloj, p.linea, nullptr, &p.comprimida)) return 1;
      }
      if (piezas.size() != antes && !t.escribir_hoja(numero, piezas)) return 1;
      ++vistas;
      if (con_avance)
        Avance::cuenta("uniendo", vistas, static_cast<long>(numeros.size()), "hojas", vistas,
                       std::chrono::duration<double>(Reloj::now() - t0).count());
    }
  }
  if (!t.rematar()) return 1;
  Avance::borrar();
  avisar_huecos(o, t.relojes(), t.huecos_hallados());
  if (con_avance) aviso("atlas listo: " + en(o.atlas, "index.html"));
  if (o.medir)
    medida(o, nuevas, nuevas * o.pasos, std::chrono::duration<double>(Reloj::now() - t0).count(), 0,
           " segundos_corridas=" + cifra(corridas_s, 4) + " segundos_miniaturas=" +
               cifra(minis_s, 4) + " segundos_atlas=" + cifra(antes_s + t.propios(), 4));
  return 0;
}

}  // namespace

void comprobar_atlas(const Opciones& o) {
  const std::string quiere =
      std::string(o.programa->nombre) + " a " + std::to_string(o.pasos) + " pasadas";
  auto examinar = [&](const std::string& carpeta, bool destino) {
    struct stat st;
    if (stat(carpeta.c_str(), &st) != 0) {
      if (errno == ENOENT && destino) return;  // made later
      throw Invalido{"no se puede leer la carpeta " + carpeta + ": " + causa(errno)};
    }
    if (!S_ISDIR(st.st_mode)) throw Invalido{"no es una carpeta: " + carpeta};
    const std::string ruta = en(carpeta, DIARIO);
    diario::Lectura l = diario::leer_cabecera(ruta);
    if (l.error == ENOENT) {
      DIR* d = opendir(carpeta.c_str());
      if (!d) throw Invalido{"no se puede leer la carpeta " + carpeta + ": " + causa(errno)};
      closedir(d);
      if (destino && solo_restos(carpeta)) return;
      // An atlas writes its journal before anything else: what was found beside it may be
      // the work of another maker started at the same moment, whose journal came after the
      // first look.
      l = diario::leer_cabecera(ruta);
    }
    if (l.error == ENOENT) {
      throw Invalido{
          "la carpeta " + carpeta +
          (destino ? " no está vacía y no es un atlas de Morvela" : " no es un atlas de Morvela")};
    }
    if (l.error) throw Invalido{"no se puede leer " + ruta + ": " + l.causa};
    const std::string& c = l.primera;
    if (!l.cabecera || c.compare(0, 14, "morvela-atlas ") != 0)
      throw Invalido{"la carpeta " + carpeta + " no es un atlas de Morvela"};
    const std::string programa = campo(c, "programa"), pasos = campo(c, "pasos");
    if (c == cabecera(o)) return;
    if (c.compare(0, 16, "morvela-atlas 1 ") != 0 || programa.empty() || pasos.empty() ||
        campo(c, "miniatura") != campo(cabecera(o), "miniatura") ||
        campo(c, "hoja") != campo(cabecera(o), "hoja"))
      throw Invalido{"la carpeta " + carpeta + " es un atlas de otra versión de morvelafoto"};
    throw Invalido{"la carpeta " + carpeta + " es un atlas de " + programa + " a " + pasos +
                   " pasadas, no de " + quiere};
  };
  examinar(o.atlas, true);
  for (const std::string& p : o.partes) examinar(p, false);
}

int atlas(const Opciones& o) {
  // Two makers in one folder would write the same journals; the lock goes with the process.
  const int fd = open(o.atlas.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    if (fd >= 0) close(fd);
    aviso(e == EWOULDBLOCK ? "el atlas " + o.atlas + " está en uso por otro morvelafoto"
                           : "no se puede abrir el atlas " + o.atlas + ": " + causa(e));
    return 1;
  }
  const int r = hacer(o, fd);
  if (r == 1) aviso("el atlas " + o.atlas + " queda a medias; la misma orden lo completa");
  close(fd);
  return r;
}

std::vector<std::uint8_t> miniatura() {
  std::uint8_t dac[16][3];
  simulado::colores(dac);
  unsigned rgb[16][3];
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) rgb[c][k] = ocho_bits(dac[c][k]);
  static_assert(sizeof(pixeles[0]) == 1);
  std::vector<std::uint8_t> m(BYTES_MINI);
  reducir_media(reinterpret_cast<const std::uint8_t*>(pixeles), ANCHO, ALTO, MINI_ANCHO, MINI_ALTO,
                rgb, [&m](int x, int y, unsigned r, unsigned g, unsigned b) {
                  std::uint8_t* d = &m[(static_cast<std::size_t>(y) * MINI_ANCHO + x) * 3];
                  d[0] = static_cast<std::uint8_t>(r);
                  d[1] = static_cast<std::uint8_t>(g);
                  d[2] = static_cast<std::uint8_t>(b);
                });
  return m;
}

}  // namespace mv::foto
