// A program's main: the command line, then the program in its window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compartido.h"
#include "ventana.h"

namespace mv::ventana {

int principal(const char* nombre, int (*programa)(), int argc, char** argv) {
  const LecturaOpciones l = leer_opciones(argc, argv, std::getenv("MORVELA_RELOJ"));
  switch (l.orden) {
    case Orden::AYUDA:
      std::fputs(ayuda(nombre).c_str(), stdout);
      return 0;
    case Orden::VERSION:
      std::printf("%s (Morvela) %s\n", nombre, MORVELA_VERSION);
      return 0;
    case Orden::INVALIDA:
      std::fprintf(stderr, "%s: %s\n", nombre, l.error.c_str());
      return 2;
    case Orden::EJECUTAR:
      break;
  }
  if (!l.ignorados.empty()) {
    std::string lista;
    for (const std::string& a : l.ignorados) lista += (lista.empty() ? "«" : ", «") + a + "»";
    std::fprintf(stderr, "%s: aviso: se ignora%s %s%s\n", nombre, l.ignorados.size() > 1 ? "n" : "",
                 lista.c_str(), PRUEBE_AYUDA);
  }
  Opciones o;
  o.ajustes = l.ajustes;
  compartido.arranque.receta_al_salir = true;
  const int r = ejecutar(nombre, programa, o);
  // Ended by a signal: die of it once all is tidied, so a shell loop stops as on any program
  // that Ctrl-C ends; the shell sees 130 or 143.
  if (compartido.fin.senal) {
    std::signal(compartido.fin.senal, SIG_DFL);
    std::raise(compartido.fin.senal);
  }
  return r;
}

}  // namespace mv::ventana
