// SIGINT and SIGTERM end the program as closing the window does, then the process reports
// them by the shell's convention (128 + the signal). A second one ends it at once.
#include <signal.h>

#include "compartido.h"

namespace mv::ventana {

namespace {

extern "C" void al_recibir_senal(int s) {
  compartido.fin.senal = s;
  despertar();
}

}  // namespace

void atender_senales() {
  struct sigaction a {};
  a.sa_handler = al_recibir_senal;
  a.sa_flags = SA_RESETHAND;
  sigemptyset(&a.sa_mask);
  sigaction(SIGINT, &a, nullptr);
  sigaction(SIGTERM, &a, nullptr);
}

}  // namespace mv::ventana
