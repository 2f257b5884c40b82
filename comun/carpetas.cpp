#include "carpetas.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mv {

std::string imagenes_de(std::string_view texto, const std::string& home) {
  std::string hallada;
  std::size_t desde = 0;
  while (desde < texto.size()) {
    std::size_t fin = texto.find('\n', desde);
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
      if (l[i] == '\\' && i + 1 < l.size()) {
        v += l[++i];
      } else if (l[i] == '"') {
        cerrado = true;
        break;
      } else {
        v += l[i];
      }
    }
    if (!cerrado) continue;
    if (v == "$HOME" || v.rfind("$HOME/", 0) == 0)
      v = home + v.substr(5);
    else if (v.empty() || v[0] != '/')
      continue;  // only these two forms are written, and any other would be a guess
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    hallada = v;  // the last one counts, as when the shell sources the file
  }
  return hallada;
}

std::string carpeta_imagenes() {
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* p = getpwuid(getuid()); p && p->pw_dir) {
    home = p->pw_dir;
  }
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/')
    config = c;
  else
    config = home + "/.config";
  std::ifstream f(config + "/user-dirs.dirs");
  if (f) {
    std::stringstream s;
    s << f.rdbuf();
    const std::string c = imagenes_de(s.str(), home);
    if (!c.empty()) return c;
  }
  return home.empty() ? "." : home;
}

bool crear_carpetas(const std::string& ruta) {
  struct stat st;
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
    if (errno != ENOENT || (mkdir(parte.c_str(), 0777) != 0 && errno != EEXIST)) return false;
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
    case EDQUOT:
      return "no queda espacio en el disco";
    case EEXIST:
      return "ya existe";
    case ENOENT:
      return "no existe la carpeta";
    case ENOTDIR:
      return "no es una carpeta";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EIO:
      return "error de entrada o salida";
    default:
      return std::strerror(error);
  }
}

}  // namespace mv
