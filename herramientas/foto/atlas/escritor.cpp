/*
 * Takes finished runs to disk and keeps the shared inventory in step. A run is appended to its
 * sheet's journal and held in memory; when the count of runs its sheet still lacks reaches zero,
 * the sheet is composed, saved and recorded in the atlas's journal. That journal must be opened
 * first, and faltan must come before completar_listas and llegada, which rely on its counts.
 * rematar comes last, as it closes the journal.
 */
#include "escritor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "atlas.h"
#include "destinos.h"
#include "diario.h"
#include "registros.h"
#include "tabla.h"

namespace mv::foto {

extern const unsigned char pagina_atlas[];
extern const std::size_t pagina_atlas_largo;

namespace {

constexpr double CADA_SINCRONIA = 1.0;  // seconds of finished runs a power cut may cost

}  // namespace

Escritor::~Escritor() {
  for (auto& [numero, fd] : abiertos_) close(fd);
  if (diario_ >= 0) close(diario_);
}

bool Escritor::abrir() {
  const std::string ruta = ruta_en(c_.ruta, DIARIO);
  // No O_CREAT: crear_atlas has already written the journal with its header.
  diario_ = open(ruta.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (diario_ < 0) {
    fallo_al_escribir(ruta, errno);
    return false;
  }
  return true;
}

// Also fills quedan_, so a second call would count the same runs twice and no sheet would reach
// zero. With nothing held, clocks 60 to 70 leave sheet 0 lacking 4 and sheet 1 lacking 7.
std::vector<long> Escritor::faltan() {
  std::vector<long> v;
  for (long r = o_.desde; r <= o_.hasta; ++r) {
    const auto h = c_.hojas.find(r / POR_HOJA);
    if (h != c_.hojas.end() && (h->second.en_png.count(r) || h->second.pendientes.count(r)))
      continue;
    v.push_back(r);
    ++quedan_[r / POR_HOJA];
  }
  return v;
}

bool Escritor::completar_listas() {
  for (auto& [numero, h] : c_.hojas)
    if (!h.pendientes.empty() && !quedan_.count(numero) && !completar(numero)) return false;
  return true;
}

// The run must be one that faltan counted: otherwise its sheet's count goes from 0 to -1 and never
// triggers the writing.
bool Escritor::llegada(const Resumen& resumen, std::string comprimida) {
  const Cronometro c(*this);
  const long reloj = resumen.reloj;
  const long numero = reloj / POR_HOJA;
  const int fd = pendiente(numero);
  if (fd < 0) return false;
  const std::string ruta = ruta_pendiente(c_.ruta, numero);
  if (!escribir_todo(fd, diario::marco(registro_corrida(reloj, resumen, comprimida)))) {
    fallo_al_escribir(ruta, errno);
    return false;
  }
  c_.hojas[numero].pendientes[reloj] = {resumen, std::move(comprimida)};
  bool ok = true;
  if (--quedan_[numero] == 0) {
    quedan_.erase(numero);
    ok = completar(numero);
  } else if (std::chrono::duration<double>(Reloj::now() - sincronia_).count() > CADA_SINCRONIA) {
    // Runs of different sheets may arrive interleaved, so each open journal is flushed, not just
    // this one.
    for (auto& [n, f] : abiertos_) fdatasync(f);
    sincronia_ = Reloj::now();
  }
  return ok;
}

// The new record holds only the runs in piezas, so those already in the sheet must be among them
// or they are lost.
bool Escritor::escribir_hoja(long numero, const std::map<long, Pieza>& piezas) {
  const Cronometro c(*this);
  std::vector<std::uint8_t> hoja;
  if (!componer_hoja(piezas, hoja)) return false;
  const std::string ruta = ruta_hoja(c_.ruta, numero);
  Hoja nueva;
  nueva.bytes = guardar_hoja(ruta, hoja, nueva.suma);
  if (nueva.bytes < 0) {
    fallo_al_escribir(ruta, errno);
    return false;
  }
  // The sheet's name must be on disk before a record vouches for it.
  sincronizar_carpeta(ruta_en(c_.ruta, HOJAS));
  for (const auto& [reloj, p] : piezas) nueva.en_png[reloj] = p.resumen;
  const std::string diario = ruta_en(c_.ruta, DIARIO);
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
  // If this fails no run is repeated: cargar skips the journal's runs that the sheet already has.
  unlink(ruta_pendiente(c_.ruta, numero).c_str());
  c_.hojas[numero] = std::move(nueva);
  return true;
}

// Earlier thumbnails come from the existing PNG, new ones from their compressed bytes. The pieces
// only point at both, so the inventory entry is replaced last.
bool Escritor::completar(long numero) {
  const Hoja& h = c_.hojas[numero];
  const std::string png = ruta_hoja(c_.ruta, numero);
  std::map<long, Pieza> piezas;
  for (const auto& [reloj, resumen] : h.en_png) piezas[reloj] = {resumen, &png, nullptr};
  for (const auto& [reloj, p] : h.pendientes) piezas[reloj] = {p.resumen, nullptr, &p.comprimida};
  return escribir_hoja(numero, piezas);
}

bool Escritor::rematar() {
  const Cronometro c(*this);
  close(diario_);
  diario_ = -1;
  std::string diario = cabecera(o_) + "\n";
  huecos_ = huecos(relojes());
  // The map's order makes the journal independent of arrival order, with one record per written
  // sheet.
  for (const auto& [numero, h] : c_.hojas)
    if (h.bytes >= 0) diario += diario::marco(registro_hoja(numero, h));
  const std::string csv = tabla_csv(c_), datos = datos_js(o_, c_, huecos_);
  const std::pair<std::string, const std::string*> archivos[] = {
      {DIARIO, &diario}, {"corridas.csv", &csv}, {"datos.js", &datos}};
  for (const auto& [nombre, contenido] : archivos) {
    const std::string ruta = ruta_en(c_.ruta, nombre);
    if (!escribir_archivo(ruta, *contenido)) {
      fallo_al_escribir(ruta, errno);
      return false;
    }
  }
  const std::string pagina = ruta_en(c_.ruta, "index.html");
  if (!escribir_archivo(pagina, reinterpret_cast<const char*>(pagina_atlas), pagina_atlas_largo)) {
    fallo_al_escribir(pagina, errno);
    return false;
  }
  // Removes the folder only if empty, so a journal still in it survives.
  rmdir(ruta_en(c_.ruta, PENDIENTES).c_str());
  sincronizar_carpeta(c_.ruta);
  return true;
}

std::set<long> Escritor::relojes() const {
  std::set<long> r;
  for (const auto& [numero, h] : c_.hojas)
    if (h.bytes >= 0)
      for (const auto& [reloj, resumen] : h.en_png) r.insert(reloj);
  return r;
}

int Escritor::pendiente(long numero) {
  const auto a = abiertos_.find(numero);
  if (a != abiertos_.end()) return a->second;
  const std::string ruta = ruta_pendiente(c_.ruta, numero);
  // With no runs held for the sheet, a file left there is dropped and a header written; otherwise
  // new records follow the ones cargar read.
  const bool nuevo = c_.hojas[numero].pendientes.empty();
  if (nuevo) unlink(ruta.c_str());
  const int fd = open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 || (nuevo && !escribir_todo(fd, cabecera_pendiente(o_, numero) + "\n"))) {
    fallo_al_escribir(ruta, errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  if (nuevo) sincronizar_carpeta(ruta_en(c_.ruta, PENDIENTES));
  abiertos_[numero] = fd;
  return fd;
}

}  // namespace mv::foto
