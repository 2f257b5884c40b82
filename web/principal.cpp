// What the page calls: the programs by name, the keys, the pace, and what the tests read.
#include <emscripten.h>

#include <cstdint>

#include "ajustes.h"
#include "caminante.h"
#include "grafico.h"
#include "plataforma.h"
#include "programas.h"
#include "web.h"

extern "C" {

// Runs the named program to its end. reloj >= 0 fixes the clock at that second; ritmo is in
// passes per second, 0 for flat out. Returns the program's status, or -1 when the name is
// unknown or a program is already running.
EMSCRIPTEN_KEEPALIVE int morvela_ejecutar(const char* nombre, double reloj, double ritmo) {
  const mv::Programa* p = mv::buscar_programa(nombre);
  if (!p) return -1;
  mv::Ajustes a;
  a.reloj_fijo = reloj >= 0;
  a.reloj = a.reloj_fijo ? static_cast<std::uint32_t>(reloj) : 0;
  a.ritmo = static_cast<long>(ritmo);
  return mv::web::ejecutar(p->nombre, p->principal, a);
}

EMSCRIPTEN_KEEPALIVE void morvela_tecla(int codigo) {
  mv::web::tecla(codigo);
}

EMSCRIPTEN_KEEPALIVE void morvela_abandonar() {
  mv::web::abandonar();
}

EMSCRIPTEN_KEEPALIVE void morvela_ritmo(double ritmo) {
  mv::web::fijar_ritmo(static_cast<long>(ritmo));
}

EMSCRIPTEN_KEEPALIVE void morvela_rueda(int arriba) {
  mv::web::rueda(arriba != 0);
}

// The page's ?ritmo= and ?reloj=, read as the programs' options are: -1 when not valid.
EMSCRIPTEN_KEEPALIVE double morvela_leer_ritmo(const char* texto) {
  long r;
  return mv::leer_ritmo(texto, r) ? static_cast<double>(r) : -1;
}

EMSCRIPTEN_KEEPALIVE double morvela_leer_reloj(const char* texto) {
  std::uint32_t s;
  return mv::leer_reloj(texto, s) ? static_cast<double>(s) : -1;
}

// ?pasos=N: whole passes from 0 to 10^12, as morvelafoto --pasos takes them; -1 when not.
// Every run after morvela_adelanto(N) shows its picture first at N passes.
EMSCRIPTEN_KEEPALIVE double morvela_leer_pasos(const char* texto) {
  std::uint64_t n = 0;
  return !mv::leer_cifras(texto, n) || n > 1000000000000ull ? -1 : static_cast<double>(n);
}

EMSCRIPTEN_KEEPALIVE void morvela_adelanto(double pasos) {
  mv::web::fijar_adelanto(static_cast<std::uint64_t>(pasos));
}

EMSCRIPTEN_KEEPALIVE double morvela_ritmo_actual() {
  return static_cast<double>(mv::web::ritmo());
}

// Simulation passes (kbhit polls that found no key) of the current or last run.
EMSCRIPTEN_KEEPALIVE double morvela_sondeos() {
  return static_cast<double>(mv::web::sondeos());
}

// The 16 colours in force in the DAC, 6-bit levels r g b, and how many register writes it
// has had: what the program set, as against what the canvas shows.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* morvela_paleta() {
  static std::uint8_t rgb[16][3];
  mv::plataforma::colores(rgb);
  return &rgb[0][0];
}

EMSCRIPTEN_KEEPALIVE double morvela_escrituras_dac() {
  return static_cast<double>(mv::plataforma::escrituras_dac());
}

EMSCRIPTEN_KEEPALIVE void morvela_pausa() {
  mv::web::pausa();
}

// The picture and its recipe reach the page through Module.morvelaFoto; 1 when at once.
EMSCRIPTEN_KEEPALIVE int morvela_pedir_foto() {
  return mv::web::pedir_foto() ? 1 : 0;
}

// The clock second the current or last run seeded from, -1 before it has.
EMSCRIPTEN_KEEPALIVE double morvela_reloj() {
  return static_cast<double>(mv::web::reloj());
}

// For the browser tests, which compare launch points with the native build's: here long
// double is emulated in software. x in the high 16 bits, y in the low 16.
EMSCRIPTEN_KEEPALIVE int morvela_punto_del_circulo(int an, int basex, int basey, int r, double k) {
  const mv::Punto p = mv::punto_del_circulo(an, basex, basey, r, k);
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.x)) << 16 |
                          static_cast<std::uint16_t>(p.y));
}

// The last frame at a canvas smaller than the picture.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* morvela_reducido(int an, int al) {
  return mv::web::reducido(an, al);
}

// The indexed picture, one byte a pixel, row by row, for the page's own checks.
EMSCRIPTEN_KEEPALIVE const void* morvela_pixeles() {
  return mv::pixeles;
}
}
