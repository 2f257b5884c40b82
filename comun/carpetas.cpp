/*
 * Finds the folder for a user's pictures, creates folder paths and puts system errors into words.
 * carpeta_imagenes settles the home and configuration folders, reads user-dirs.dirs and leaves its
 * parsing to imagenes_de. crear_carpetas reports failure through errno, which sin_entradas_nuevas
 * may correct first, so a caller must use errno before another call changes it.
 */
#include "carpetas.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lectura.h"

namespace mv {

std::string imagenes_de(std::string_view texto, const std::string& home) {
  std::string hallada;
  std::size_t desde = 0;
  while (desde < texto.size()) {
    std::size_t fin = texto.find('\n', desde);
    // A last line without a newline still counts; desde then passes the end and stops the loop.
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view l = texto.substr(desde, fin - desde);
    desde = fin + 1;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    constexpr std::string_view CLAVE = "XDG_PICTURES_DIR=\"";
    if (l.substr(0, CLAVE.size()) != CLAVE) continue;  // comments and other folders
    l.remove_prefix(CLAVE.size());
    // The value as the shell reads it between double quotes: a backslash keeps the next one.
    std::string v;
    bool cerrado = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
      // A backslash that ends the line has nothing to protect and is kept as an ordinary
      // character.
      if (l[i] == '\\' && i + 1 < l.size()) {
        v += l[++i];
      } else if (l[i] == '"') {
        cerrado = true;
        break;
      } else {
        v += l[i];
      }
    }
    // Without its closing quote the line is skipped, and a folder found earlier stands.
    if (!cerrado) continue;
    // The slash after $HOME is required, so "$HOMEX" is refused. Dropping five characters keeps
    // that slash: "$HOME/Fotos" with home "/home/u" gives "/home/u/Fotos".
    if (v == "$HOME" || v.rfind("$HOME/", 0) == 0)
      v = home + v.substr(5);
    else if (v.empty() || v[0] != '/')
      continue;  // only these two forms are written, and any other would be a guess
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    hallada = v;  // the last one counts, as when the shell sources the file
  }
  return hallada;
}

std::string carpeta_imagenes(std::string& problema) {
  std::string home;
  // An empty HOME is treated like an unset one, and the password database answers instead.
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* p = getpwuid(getuid()); p && p->pw_dir) {
    home = p->pw_dir;
  }
  std::string config;
  // A relative XDG_CONFIG_HOME is ignored, as it would depend on the current folder.
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/')
    config = c;
  else
    config = home + "/.config";
  const std::string ruta = config + "/user-dirs.dirs";
  const Leido l = leer_archivo(ruta, 1 << 20);  // a few hundred bytes, as written
  if (l.error == 0) {
    const std::string c = imagenes_de(l.texto, home);
    // A file that names no usable folder ends like an absent one, with the home folder.
    if (!c.empty()) return c;
  } else if (l.error != ENOENT) {
    problema = "no se pudo leer " + ruta + ": " + l.causa;
    return "";
  }
  return home.empty() ? "." : home;
}

void sin_entradas_nuevas(const std::string& carpeta) {
  if (errno != ENOENT) return;
  struct stat st;
  // The assignment comes after stat, so a failing stat cannot leave its own code in errno.
  errno = stat(carpeta.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EOPNOTSUPP : ENOENT;
}

bool crear_carpetas(const std::string& ruta) {
  struct stat st;
  // Tries each prefix that ends before a slash, then the whole path: "/a/b" gives "/a" and "/a/b".
  // Starting at 1 skips the empty prefix before a leading slash.
  for (std::size_t i = 1; i <= ruta.size(); ++i) {
    if (i < ruta.size() && ruta[i] != '/') continue;
    const std::string parte = ruta.substr(0, i);
    if (stat(parte.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      continue;
    }
    if (errno != ENOENT) return false;
    // EEXIST is accepted because another process may create the folder between stat and mkdir.
    if (mkdir(parte.c_str(), 0777) != 0 && errno != EEXIST) {
      const auto barra = parte.rfind('/');
      // The parent keeps its final slash, so the parent of "/a" is "/" and not an empty text.
      sin_entradas_nuevas(barra == std::string::npos ? "." : parte.substr(0, barra + 1));
      return false;
    }
  }
  return true;
}

std::string causa(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permiso denegado";
    case EROFS:
      return "sistema de archivos de solo lectura";
    case ENOSPC:
      return "no queda espacio en el disco";
    case EDQUOT:
      return "se acabó la cuota de disco";
    case EFBIG:
      return "el archivo pasa del tamaño máximo permitido";
    case EEXIST:
      return "ya existe";
    case ENOENT:
      return "no existe";
    case ENOTDIR:
      return "no es una carpeta";
    case EISDIR:
      return "es una carpeta";
    case ELOOP:
      return "demasiados enlaces simbólicos seguidos, o un enlace donde no se siguen";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    // This wording fits the meaning sin_entradas_nuevas gives the code, so the two belong
    // together.
    case EOPNOTSUPP:
      return "el sistema de archivos no deja crear nada allí";
    case ENXIO:
      return "no es un archivo normal";
    case EMFILE:
    case ENFILE:
      return "demasiados archivos abiertos";
    case ENOMEM:
      return "no queda memoria";
    case EBUSY:
    case ETXTBSY:
      return "está en uso";
    case EBADF:
      return "no está abierto";
    case EPIPE:
      return "nadie lee al otro lado";
    case EIO:
      return "error de entrada o salida";
    default:
      return std::strerror(error);  // a rarer one, in the user's language if the system has it
  }
}

}  // namespace mv
