#include "cuadros.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "compartido.h"

namespace mv::ventana {

namespace {

Cuadro cuadros[3];
std::mutex entrega_m;
int listo = 0;                 // the frame handed last; under entrega_m
bool nuevo = false;            // listo has not been taken yet; under entrega_m
int detras = 1;                // the program thread's own
int delante = 2;               // the window thread's own
std::uint64_t entregados = 0;  // program thread only

}  // namespace

void entregar_cuadro(std::uint64_t pasos) {
  Cuadro& c = cuadros[detras];
  std::memcpy(c.pixeles, pixeles, sizeof c.pixeles);
  c.paleta = plataforma::paleta();
  c.pasos = pasos;
  c.numero = ++entregados;
  {
    std::lock_guard<std::mutex> l(entrega_m);
    std::swap(detras, listo);
    nuevo = true;
  }
  despertar();
}

const Cuadro& cuadro_actual() {
  std::lock_guard<std::mutex> l(entrega_m);
  if (nuevo) {
    std::swap(delante, listo);
    nuevo = false;
  }
  return cuadros[delante];
}

}  // namespace mv::ventana
