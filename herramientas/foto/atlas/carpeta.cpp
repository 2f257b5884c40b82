#include "carpeta.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atlas.h"
#include "carpetas.h"
#include "destinos.h"
#include "diario.h"
#include "hojas.h"
#include "informe.h"
#include "lectura.h"
#include "provisional.h"

namespace mv::foto {

namespace {

// Past these a journal is no atlas's: a sheet's record is some 10 kB, and the journal of a
// sheet in the making holds at most 64 thumbnails of some 60 kB.
constexpr std::size_t MAYOR_DIARIO = std::size_t{1} << 30;
constexpr std::size_t MAYOR_PENDIENTE = std::size_t{64} << 20;

bool temporal(const std::string& nombre) {
  return nombre.compare(0, 9, ".morvela-") == 0;
}

// Whether a folder without a journal holds nothing but what a start killed before writing it
// may have left: temporary files, and the two subfolders empty but for such files.
bool solo_restos(const std::string& carpeta) {
  for (const std::string& nombre : nombres_en(carpeta)) {
    if (temporal(nombre)) continue;
    struct stat st;
    const std::string c = ruta_en(carpeta, nombre);
    if ((nombre != HOJAS && nombre != PENDIENTES) || lstat(c.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return false;
    for (const std::string& dentro : nombres_en(c))
      if (!temporal(dentro)) return false;
  }
  return true;
}

}  // namespace

std::string cabecera(const Encargo& o) {
  return "morvela-atlas 1 programa=" + std::string(o.programa->nombre) +
         " pasos=" + std::to_string(o.pasos) + " miniatura=" + std::to_string(MINI_ANCHO) + "x" +
         std::to_string(MINI_ALTO) + " hoja=" + std::to_string(HOJA_COLUMNAS) + "x" +
         std::to_string(HOJA_FILAS);
}

std::string cabecera_pendiente(const Encargo& o, long hoja) {
  return cabecera(o) + " en_curso=" + std::to_string(hoja);
}

std::string ruta_hoja(const std::string& carpeta, long hoja) {
  return ruta_en(carpeta, std::string(HOJAS) + "/" + std::to_string(hoja) + ".png");
}

std::string ruta_pendiente(const std::string& carpeta, long hoja) {
  return ruta_en(carpeta, std::string(PENDIENTES) + "/" + std::to_string(hoja) + ".diario");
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

void sincronizar_carpeta(const std::string& carpeta) {
  const int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

long tamano(const std::string& ruta) {
  struct stat st;
  return stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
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

bool crear_atlas(const Encargo& o) {
  // The journal first, and whole or not at all: the folder is an atlas from that one step on,
  // so a kill at any moment leaves either an atlas or a folder a rerun takes as new.
  const std::string ruta = ruta_en(o.atlas, DIARIO);
  if (tamano(ruta) < 0) {
    if (!escribir_archivo(ruta, cabecera(o) + "\n")) {
      fallo_al_escribir(ruta, errno);
      return false;
    }
    sincronizar_carpeta(o.atlas);
  }
  for (const char* sub : {HOJAS, PENDIENTES}) {
    const std::string c = ruta_en(o.atlas, sub);
    if (mkdir(c.c_str(), 0777) != 0 && errno != EEXIST) {
      aviso("no se puede crear la carpeta " + c + ": " + causa(errno));
      return false;
    }
  }
  return true;
}

bool cargar(const std::string& carpeta, const Encargo& o, bool destino, Inventario& c) {
  c.ruta = carpeta;
  const std::string ruta = ruta_en(carpeta, DIARIO);
  const diario::Contenido l = diario::leer(ruta, MAYOR_DIARIO);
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
    c.hojas[numero] = h;  // a later record of the same sheet holds all of the earlier
  }
  if (destino && l.valido < l.largo && truncate(ruta.c_str(), l.valido) != 0) {
    fallo_al_escribir(ruta, errno);
    return false;
  }
  for (auto& [numero, h] : c.hojas) {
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

  const std::string pendientes = ruta_en(carpeta, PENDIENTES);
  for (const std::string& nombre : nombres_en(pendientes)) {
    const std::string ruta_p = ruta_en(pendientes, nombre);
    const auto punto = nombre.find('.');
    const std::string cifras = nombre.substr(0, punto);
    const long numero = solo_cifras(cifras) ? std::atol(cifras.c_str()) : -1;
    if (numero < 0 || nombre != std::to_string(numero) + ".diario") {
      if (destino && temporal(nombre)) unlink(ruta_p.c_str());
      continue;
    }
    const diario::Contenido lp = diario::leer(ruta_p, MAYOR_PENDIENTE);
    if (lp.error && lp.error != ENOENT) {
      aviso("no se pudo leer " + ruta_p + ": " + lp.causa);
      return false;
    }
    int guardados = 0;
    if (!lp.error && lp.cabecera && lp.primera == cabecera_pendiente(o, numero)) {
      Hoja& h = c.hojas[numero];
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
    for (const std::string& dentro : {carpeta, ruta_en(carpeta, HOJAS)})
      for (const std::string& nombre : nombres_en(dentro))
        if (temporal(nombre)) unlink(ruta_en(dentro, nombre).c_str());
  return true;
}

void comprobar_atlas(const Encargo& o) {
  const std::string quiere =
      std::string(o.programa->nombre) + " a " + std::to_string(o.pasos) + " pasadas";
  auto examinar = [&](const std::string& carpeta, bool destino) {
    struct stat st;
    if (stat(carpeta.c_str(), &st) != 0) {
      if (errno == ENOENT && destino) return;  // made later
      throw Invalido{"no se puede leer la carpeta " + carpeta + ": " + causa(errno)};
    }
    if (!S_ISDIR(st.st_mode)) throw Invalido{"no es una carpeta: " + carpeta};
    const std::string ruta = ruta_en(carpeta, DIARIO);
    diario::Contenido l = diario::leer_cabecera(ruta);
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
    const std::string programa = valor_de(c, "programa"), pasos = valor_de(c, "pasos");
    if (c == cabecera(o)) return;
    if (c.compare(0, 16, "morvela-atlas 1 ") != 0 || programa.empty() || pasos.empty() ||
        valor_de(c, "miniatura") != valor_de(cabecera(o), "miniatura") ||
        valor_de(c, "hoja") != valor_de(cabecera(o), "hoja"))
      throw Invalido{"la carpeta " + carpeta + " es un atlas de otra versión de morvelafoto"};
    throw Invalido{"la carpeta " + carpeta + " es un atlas de " + programa + " a " + pasos +
                   " pasadas, no de " + quiere};
  };
  examinar(o.atlas, true);
  for (const std::string& p : o.partes) examinar(p, false);
}

}  // namespace mv::foto
