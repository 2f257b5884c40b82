// What the tests that drive morvelafoto as a user does share: the tool run in a folder of the
// test's own, with its signals at their defaults, and what it leaves read back.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../carpeta.h"

namespace prueba {

struct Salida {
  int estado = -1;  // the exit status; -1 when a signal ended the tool
  int senal = 0;    // that signal
  std::string out, err;
};

inline Salida estado_de(int st) {
  Salida s;
  s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  s.senal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  return s;
}

inline std::string leer_todo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// In a child that fork made: becomes the tool in carpeta, with args. Its own signals start at
// their defaults, whatever the test runner ignores; en_el_hijo runs right before the tool
// replaces the child.
[[noreturn]] inline void hacerse_herramienta(const std::string& carpeta,
                                             const std::vector<std::string>& args,
                                             const std::function<void()>& en_el_hijo = {}) {
  if (chdir(carpeta.c_str()) != 0) _exit(127);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
  if (en_el_hijo) en_el_hijo();
  std::vector<char*> v{const_cast<char*>(MORVELAFOTO)};
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  execv(MORVELAFOTO, v.data());
  _exit(127);
}

// key=value fields of a summary line.
inline std::map<std::string, std::string> campos(const std::string& linea) {
  std::map<std::string, std::string> m;
  std::istringstream s(linea);
  std::string par;
  while (s >> par) {
    const auto igual = par.find('=');
    if (igual != std::string::npos) m[par.substr(0, igual)] = par.substr(igual + 1);
  }
  return m;
}

}  // namespace prueba
