/*
 * Names a run's output files and checks them before the run starts. preparar_destinos first looks
 * at the text of the given paths, then at clashes between outputs, then at what occupies the
 * targets and how long the names are, and prepares the folders last. A refusal is thrown as
 * Invalido, and Carpetas removes the folders it had made as the stack unwinds. The checks use the
 * same naming functions that the header offers to callers, so a change of naming reaches both.
 */
#include "destinos.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "atlas.h"
#include "carpetas.h"
#include "provisional.h"

namespace mv::foto {

namespace {

std::string carpeta_de(const std::string& archivo) {
  const auto barra = archivo.rfind('/');
  if (barra == std::string::npos) return ".";
  if (barra == 0) return "/";
  return archivo.substr(0, barra);
}

std::string nombre_de(const std::string& archivo) {
  const auto barra = archivo.rfind('/');
  return barra == std::string::npos ? archivo : archivo.substr(barra + 1);
}

// "a//b/./" and "a/b" are the same folder even before it exists.
std::string normal(const std::string& carpeta) {
  // Purely textual: empty and "." parts vanish, while ".." and links stay as written. For a//b/./
  // the parts are a, an empty one, b and ".", which leaves a/b.
  std::string r = carpeta[0] == '/' ? "/" : "";
  std::size_t i = 0;
  while (i < carpeta.size()) {
    const std::size_t j = std::min(carpeta.find('/', i), carpeta.size());
    const std::string parte = carpeta.substr(i, j - i);
    if (!parte.empty() && parte != ".") r += (r.empty() || r.back() == '/' ? "" : "/") + parte;
    i = j + 1;
  }
  return r.empty() ? "." : r;
}

bool mismo_lugar(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode settle it for folders that exist, whatever links or spelling lead there. If
  // either cannot be examined, the normalised texts are compared.
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return normal(a) == normal(b);
}

// The files may not exist yet, so their names are compared as text and the disk is asked about the
// folders alone.
bool mismo_archivo(const std::string& a, const std::string& b) {
  return nombre_de(a) == nombre_de(b) && mismo_lugar(carpeta_de(a), carpeta_de(b));
}

// Whether nombre is one of the restart pictures of a run: BASE-NNN.png.
bool de_reinicio(const std::string& nombre, const std::string& base) {
  const std::string fin = ".png";
  // At least three digits are required and more are accepted, since %03ld writes 7 as 007 but 1000
  // in full.
  if (nombre.size() < base.size() + 1 + 3 + fin.size() ||
      nombre.compare(0, base.size(), base) != 0 || nombre[base.size()] != '-' ||
      nombre.compare(nombre.size() - fin.size(), fin.size(), fin) != 0)
    return false;
  for (std::size_t i = base.size() + 1; i < nombre.size() - fin.size(); ++i)
    if (nombre[i] < '0' || nombre[i] > '9') return false;
  return true;
}

bool acaba_en(const std::string& s, const char* extension) {
  const std::size_t n = std::strlen(extension);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, extension) == 0;
}

bool acaba_en(const std::string& s, const std::vector<const char*>& extensiones) {
  for (const char* e : extensiones)
    if (acaba_en(s, e)) return true;
  return false;
}

void comprobar_largo(const std::string& ruta, const std::string& que) {
  // NAME_MAX leaves out the terminating null and PATH_MAX counts it, hence > here and >= below.
  if (nombre_de(ruta).size() > NAME_MAX)
    throw Invalido{"el nombre " + que + " pasa de " + std::to_string(NAME_MAX) + " bytes: " + ruta};
  if (ruta.size() >= PATH_MAX)
    throw Invalido{"la ruta " + que + " pasa de " + std::to_string(PATH_MAX - 1) + " bytes"};
}

void comprobar_ocupante(const std::string& ruta, const std::string& que) {
  switch (ocupante(ruta)) {
    case Ocupante::carpeta:
      throw Invalido{que + " es una carpeta: " + ruta};
    case Ocupante::especial:
      throw Invalido{que + " ya existe y no es un archivo normal (es un dispositivo, una FIFO o " +
                     "un socket, o un enlace a uno): " + ruta};
    default:
      break;
  }
}

// Output folders, made as mkdir -p makes them; the ones made here go again if the run is
// refused, so a refused command line leaves everything as it was.
class Carpetas {
 public:
  // Also runs when Invalido unwinds the stack. Going backwards removes children before their
  // parents, and rmdir leaves alone a folder that has something in it.
  ~Carpetas() {
    if (!hecho_)
      for (auto c = creadas_.rbegin(); c != creadas_.rend(); ++c) rmdir(c->c_str());
  }
  void hecho() { hecho_ = true; }

  // The folder exists (made if need be), takes files, and takes names of this length.
  void preparar(const std::string& carpeta, const std::string& para, std::size_t nombre) {
    // Goes prefix by prefix: out/a/b tries out, out/a and out/a/b. Starting at 1 keeps a leading
    // slash from giving an empty prefix.
    for (std::size_t fin = 1; fin <= carpeta.size(); ++fin) {
      if (fin < carpeta.size() && carpeta[fin] != '/') continue;
      const std::string parte = carpeta.substr(0, fin);
      struct stat st;
      if (stat(parte.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw Invalido{"no es una carpeta (" + para + "): " + parte};
        continue;
      }
      // mkdir is tried only when the entry is missing; any other stat error is refused with its
      // own cause.
      if (errno != ENOENT || mkdir(parte.c_str(), 0777) != 0) {
        if (errno == EEXIST) continue;  // made meanwhile by someone else
        sin_entradas_nuevas(carpeta_de(parte));
        throw Invalido{"no se puede crear la carpeta " + para + ": " + parte + ": " + causa(errno)};
      }
      // Only folders made here are recorded, so those that were already there are not removed.
      creadas_.push_back(parte);
    }
    // As root the permission bits say little: only a file made there tells.
    Provisional prueba;
    if (!prueba.abrir(ruta_en(carpeta, "prueba")))
      throw Invalido{"no se puede escribir en la carpeta " + para + ": " + carpeta + ": " +
                     causa(errno)};
    prueba.abandonar();
    // The limit depends on the file system holding the folder and can be below NAME_MAX. A result
    // of -1, for no limit or no answer, skips the check.
    const long maximo = pathconf(carpeta.c_str(), _PC_NAME_MAX);
    if (maximo > 0 && nombre > static_cast<std::size_t>(maximo))
      throw Invalido{"la carpeta " + para + " admite nombres de a lo sumo " +
                     std::to_string(maximo) + " bytes: " + carpeta};
  }

 private:
  std::vector<std::string> creadas_;
  bool hecho_ = false;
};

}  // namespace

// carpeta must not be empty, because back() needs a character. The root keeps its single slash:
// "/" and x.png give /x.png.
std::string ruta_en(const std::string& carpeta, const std::string& nombre) {
  return carpeta.back() == '/' ? carpeta + nombre : carpeta + "/" + nombre;
}

std::string base(const Encargo& o, long reloj) {
  // With cifras_reloj at 3, clock 7 becomes 007, while a number already that long is left whole.
  std::string r = std::to_string(reloj);
  if (static_cast<int>(r.size()) < o.cifras_reloj)
    r.insert(0, static_cast<std::size_t>(o.cifras_reloj) - r.size(), '0');
  return std::string(o.programa->nombre) + "-" + r;
}

std::string imagen_final(const Encargo& o, long reloj) {
  // --sin-imagen wins over a given output path, and that path wins over the folder with the
  // generated name.
  if (o.sin_imagen) return "";
  return o.salida.empty() ? ruta_en(o.carpeta, base(o, reloj) + ".png") : o.salida;
}

std::string imagen_reinicio(const Encargo& o, long reloj, long n) {
  char num[32];
  std::snprintf(num, sizeof num, "-%03ld.png", n);
  return ruta_en(o.reinicios, base(o, reloj) + num);
}

void preparar_destinos(const Encargo& o, bool salida_dada, bool gif_dado, bool curvas_dadas) {
  struct Archivo {
    std::string ruta, que;
    std::vector<const char*> extensiones;
  };
  std::vector<Archivo> archivos;
  if (salida_dada) archivos.push_back({o.salida, "de --salida", {".png"}});
  if (gif_dado) archivos.push_back({o.gif, "de --gif", {".gif"}});
  if (curvas_dadas) archivos.push_back({o.curvas, "de --curvas", {".csv", ".svg"}});
  // Comes first because the later checks split these paths and need a file name in them.
  for (const Archivo& a : archivos)
    if (a.ruta.empty() || a.ruta.back() == '/')
      throw Invalido{"falta el nombre del archivo " + a.que + ": «" + a.ruta + "»"};

  // Whatever is written twice keeps only the last copy.
  const std::string final = imagen_final(o, o.desde);
  if (gif_dado && !final.empty() && mismo_archivo(final, o.gif))
    throw Invalido{(salida_dada ? "--salida" : "la imagen final") + std::string(" y --gif son ") +
                   "el mismo archivo: " + o.gif};
  if (curvas_dadas)
    for (const auto& [otro, que] : {std::pair{final, salida_dada ? "--salida" : "la imagen final"},
                                    std::pair{o.gif, "--gif"}})
      if (!otro.empty() && mismo_archivo(otro, o.curvas))
        throw Invalido{std::string(que) + " y --curvas son el mismo archivo: " + o.curvas};
  // An output called BASE-002.png in the restart folder would share its path with the picture of
  // the second restart, so one would replace the other.
  if (!o.reinicios.empty() && !o.galeria())
    for (const std::string* r : {&final, &o.gif, &o.curvas})
      if (!r->empty() && mismo_lugar(carpeta_de(*r), o.reinicios) &&
          de_reinicio(nombre_de(*r), base(o, o.desde)))
        throw Invalido{"el archivo " + *r + " es también una imagen de --reinicios"};

  for (const Archivo& a : archivos) {
    comprobar_ocupante(a.ruta, "el archivo " + a.que);
    if (!acaba_en(a.ruta, a.extensiones)) {
      std::string cuales = a.extensiones[0];
      for (std::size_t i = 1; i < a.extensiones.size(); ++i)
        cuales += std::string(i + 1 == a.extensiones.size() ? " o en " : ", ") + a.extensiones[i];
      throw Invalido{"el archivo " + a.que + " debe acabar en " + cuales + ": «" + a.ruta + "»"};
    }
    comprobar_largo(a.ruta, a.que);
  }
  // hasta is the highest clock, so no name in the range is longer and one length check covers them
  // all. Occupants have to be looked up clock by clock.
  if (!o.sin_imagen && !salida_dada) {
    comprobar_largo(ruta_en(o.carpeta, base(o, o.hasta) + ".png"), "de las imágenes");
    for (long r = o.desde; r <= o.hasta; ++r) comprobar_ocupante(imagen_final(o, r), "la imagen");
  }
  if (!o.reinicios.empty())
    comprobar_largo(imagen_reinicio(o, o.hasta, 1), "de las imágenes de --reinicios");
  if (!o.atlas.empty()) {
    // The longest name an atlas holds: its last possible sheet.
    comprobar_largo(ruta_en(o.atlas, "hojas/" + std::to_string(4294967295L / POR_HOJA) + ".png"),
                    "del atlas");
    comprobar_atlas(o);
  }

  // Created after the other checks, so a refusal there has no folders to undo; from here on a
  // throw removes those made so far.
  Carpetas carpetas;
  for (const Archivo& a : archivos)
    carpetas.preparar(carpeta_de(a.ruta), a.que, nombre_de(a.ruta).size());
  // The 4 is the length of ".png", which base leaves out.
  if (!o.sin_imagen && !salida_dada)
    carpetas.preparar(o.carpeta, "de las imágenes", base(o, o.hasta).size() + 4);
  if (!o.reinicios.empty())
    carpetas.preparar(o.reinicios, "de --reinicios",
                      nombre_de(imagen_reinicio(o, o.hasta, 1)).size());
  if (!o.atlas.empty()) carpetas.preparar(o.atlas, "del atlas", std::strlen("atlas.diario"));
  // Has to come after the last preparar: once called, the destructor keeps the folders.
  carpetas.hecho();
}

}  // namespace mv::foto
