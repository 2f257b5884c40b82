// The native headless figure for the web benchmark: runs a program for a given number of
// passes on the headless backend and prints the seconds it took.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "programas.h"
#include "simulado.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "uso: banco_nativo PROGRAMA PASOS RELOJ\n");
    return 2;
  }
  const mv::Programa* p = mv::buscar_programa(argv[1]);
  if (!p) {
    std::fprintf(stderr, "banco_nativo: programa desconocido: %s\n", argv[1]);
    return 2;
  }
  mv::simulado::Guion guion;
  guion.segundos = std::atol(argv[3]);
  guion.teclas = {0, std::atol(argv[2])};  // the card's key, then the end after that many passes
  const auto t0 = std::chrono::steady_clock::now();
  const mv::simulado::Resultado r = mv::simulado::correr(p->principal, guion);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%ld %.6f\n", r.pasos, s);
  return 0;
}
