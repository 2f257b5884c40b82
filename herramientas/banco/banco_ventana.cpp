// One program in the real window: a key at the card after 300 ms, another to end it, then
// the passes made, how long the last key took to end the program, and the peak memory.
// With --cpu, at the 1999 pace in a window of the given size, the share of a core the whole
// process took over that many seconds of the walk, from /proc.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "programas.h"
#include "ventana.h"

namespace {

int uso() {
  std::fputs(
      "uso: banco_ventana PROGRAMA [--fin MS] [--reloj R]\n"
      "       a toda velocidad (--ritmo max), con el reloj fijo en R;\n"
      "       tecla a los 300 ms, otra a los MS (2300 si no se indica)\n"
      "     banco_ventana PROGRAMA --cpu S [--tamano ANCHOxALTO] [--reloj R]\n"
      "       al ritmo por omisión, en una ventana de ese tamaño (1280x960 si no se\n"
      "       indica): la parte de un núcleo que usa el proceso durante S segundos\n",
      stderr);
  return 2;
}

// CPU time of every thread of this process so far, in nanoseconds, as schedstat counts it.
double cpu_ns() {
  double total = 0;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream f(t.path() / "schedstat");
    double ns = 0;
    if (f >> ns) total += ns;
  }
  return total;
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
  double cpu_s = 0;
  mv::ventana::Opciones o;
  o.ajustes.ritmo = mv::RITMO_LIBRE;  // the machine's own speed is what is measured
  for (int i = 2; i < argc; ++i) {
    if (i + 1 >= argc) return uso();
    if (!std::strcmp(argv[i], "--fin")) {
      fin = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--reloj")) {
      if (!mv::leer_reloj(argv[++i], o.ajustes.reloj)) return uso();
      o.ajustes.reloj_fijo = true;
    } else if (!std::strcmp(argv[i], "--cpu")) {
      cpu_s = std::atof(argv[++i]);
      if (cpu_s <= 0) return uso();
    } else if (!std::strcmp(argv[i], "--tamano")) {
      if (std::sscanf(argv[++i], "%dx%d", &o.ancho, &o.alto) != 2 || o.ancho <= 0 || o.alto <= 0)
        return uso();
    } else {
      return uso();
    }
  }
  if (fin <= 300) return uso();
  // The walk settles for a second after the card's key, then is measured.
  constexpr int ASENTAR_MS = 1000;
  if (cpu_s > 0) {
    o.ajustes.ritmo = mv::RITMO_1999;
    if (o.ancho == 0) o.ancho = 1280, o.alto = 960;
    fin = 300 + ASENTAR_MS + static_cast<int>(cpu_s * 1000) + 200;
  }
  long pasos = 0;
  double latencia = 0;
  o.teclas_ms = {300, fin};
  o.pasos = &pasos;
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
  double cpu = -1;
  std::thread medidor;
  if (cpu_s > 0)
    medidor = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300 + ASENTAR_MS));
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = cpu_ns();
      std::this_thread::sleep_for(std::chrono::duration<double>(cpu_s));
      const double c1 = cpu_ns();
      const double ns =
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      cpu = 100 * (c1 - c0) / ns;
    });
  const int estado = mv::ventana::ejecutar(p->nombre, p->principal, o);
  if (medidor.joinable()) medidor.join();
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
  std::printf("\nbanco: pasos=%ld latencia_ms=%.1f memoria_kib=%ld estado=%d cortado=%d", pasos,
              latencia, u.ru_maxrss, estado, cortado ? 1 : 0);
  if (cpu >= 0) std::printf(" cpu_pct=%.2f", cpu);
  std::printf("\n");
  return estado;
}
