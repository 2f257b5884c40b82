// One program in the real window: a key at the card after 300 ms, another to end it, then
// the passes made, how long the last key took to end the program, and the peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "programas.h"
#include "ventana.h"

namespace {

int uso() {
  std::fputs(
      "uso: banco_ventana PROGRAMA [--fin MS] [--reloj R]\n"
      "       a toda velocidad (--ritmo max), con el reloj fijo en R;\n"
      "       tecla a los 300 ms, otra a los MS (2300 si no se indica)\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return uso();
  const mv::Programa* p = mv::buscar_programa(argv[1]);
  if (!p) {
    std::fprintf(stderr, "banco_ventana: programa desconocido: %s\n", argv[1]);
    return 2;
  }
  int fin = 2300;
  mv::ventana::Opciones o;
  o.ajustes.ritmo = mv::RITMO_LIBRE;  // the machine's own speed is what is measured
  for (int i = 2; i < argc; ++i) {
    if (i + 1 >= argc) return uso();
    if (!std::strcmp(argv[i], "--fin")) {
      fin = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--reloj")) {
      if (!mv::leer_reloj(argv[++i], o.ajustes.reloj)) return uso();
      o.ajustes.reloj_fijo = true;
    } else {
      return uso();
    }
  }
  if (fin <= 300) return uso();

  long sondeos = 0;
  double latencia = 0;
  o.teclas_ms = {300, fin};
  o.sondeos = &sondeos;
  o.latencia_ms = &latencia;

  // A pause that swallows the last key would leave the program waiting: end it as Ctrl-C
  // would, and say so.
  std::mutex m;
  std::condition_variable cv;
  bool hecho = false, cortado = false;
  std::thread vigia([&] {
    std::unique_lock<std::mutex> l(m);
    if (!cv.wait_for(l, std::chrono::milliseconds(fin + 15000), [&] { return hecho; })) {
      cortado = true;
      kill(getpid(), SIGINT);
    }
  });
  const int estado = mv::ventana::ejecutar(p->nombre, p->principal, o);
  {
    std::lock_guard<std::mutex> l(m);
    hecho = true;
  }
  cv.notify_all();
  vigia.join();

  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // The program's texts may go to standard output too; the figures have a line of their own.
  std::fflush(stdout);
  std::printf("\nbanco: pasos=%ld latencia_ms=%.1f memoria_kib=%ld estado=%d cortado=%d\n", sondeos,
              latencia, u.ru_maxrss, estado, cortado ? 1 : 0);
  return estado;
}
