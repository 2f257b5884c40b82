#include "simulado.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "grafico.h"
#include "plataforma.h"

namespace mv {

namespace {

const simulado::Guion* guion = nullptr;
simulado::Resultado* res = nullptr;
std::size_t siguiente = 0;  // next scripted keystroke
long desde_tecla = 0;       // polls since the last keystroke was taken
long cita = 0;              // the poll count en_cita waits for; 0: none

bool agotado() {
  return siguiente >= guion->teclas.size();
}

// kbhit only counts down the polls that report nothing and owe no hook: most of a run. The
// two counts above and the result's take them in at the next call that is not one of them.
void al_dia() {
  const long hechos = plataforma::tomar_pasos();
  desde_tecla += hechos;
  res->pasos += hechos;
}

void contar_libres() {
  al_dia();
  long n = 0;
  if (!guion->tras_paso && !agotado()) {
    n = guion->teclas[siguiente] - desde_tecla;            // until the next key is due
    if (cita > 0) n = std::min(n, cita - res->pasos - 1);  // the poll that reaches it calls
  }
  plataforma::fijar_pasos(std::max(n, 0L));
}

// en_cita's calls due by now, once the picture of their passes is up.
void citas() {
  while (cita > 0 && cita <= res->pasos && plataforma::foto_al_dia()) {
    const long c = cita;
    cita = guion->en_cita(c);
    if (cita <= c) cita = 0;
  }
}

}  // namespace

int plataforma::sondear() {
  al_dia();
  if (agotado() || desde_tecla >= guion->teclas[siguiente]) {
    citas();  // one put off from the middle of the pass this key ends
    return 1;
  }
  ++desde_tecla;
  const long n = ++res->pasos;
  citas();
  if (guion->tras_paso) guion->tras_paso(n);
  contar_libres();
  return 0;
}

int getch() {
  al_dia();
  const bool debida = !agotado() && desde_tecla >= guion->teclas[siguiente];
  if (!debida && guion->responder_esperas) return 13;
  if (!agotado()) {
    ++siguiente;
    desde_tecla = 0;
    ++res->getch;
  }
  contar_libres();
  return 13;
}

void sound(int hz) {
  res->sonidos.push_back({res->ms, hz});
}

void nosound() {
  res->sonidos.push_back({res->ms, 0});
}

void delay(int ms) {
  if (ms > 0) res->ms += ms;
}

long time(long* t) {
  const long s = guion->segundos + res->ms / 1000;
  if (t) *t = s;
  return s;
}

namespace plataforma {

void entrar() {}
void salir() {
  res->cerrado = true;
}
void antes_de_borrar() {
  if (guion && guion->antes_de_borrar) guion->antes_de_borrar();
}
void texto_escrito(const char* s, std::size_t n) {
  res->texto.append(s, n);
}

}  // namespace plataforma

namespace simulado {

Resultado correr(int (*programa)(), const Guion& g) {
  Resultado r;
  guion = &g;
  res = &r;
  siguiente = 0;
  desde_tecla = 0;
  plataforma::fijar_pasos(0);
  cita = g.en_cita && g.cita > 0 ? g.cita : 0;
  contar_libres();
  r.estado = programa();
  al_dia();
  guion = nullptr;
  res = nullptr;
  return r;
}

int pixel(int x, int y) {
  return getpixel(x, y);
}

void colores(std::uint8_t rgb[16][3]) {
  plataforma::colores(rgb);
}

}  // namespace simulado

}  // namespace mv
