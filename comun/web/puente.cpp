// The bridge between the module and JavaScript (puente.h lists it): the calls of the
// Worker's script the program's side makes, and every export. The same module is instantiated
// twice: on the Worker, which runs the programs, and on the page, which reads its address's
// options and draws the frames the Worker publishes with the kit's own code.
#include "puente.h"

#include <emscripten.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ajustes.h"
#include "caminante.h"
#include "pagina.h"
#include "programas.h"
#include "ritmo.h"
#include "web.h"

namespace mv::web::puente {

namespace {

EM_JS(int, hay_evento_js, (), { return Module.canal.hay() ? 1 : 0; });
EM_JS(int, tomar_evento_js, (int* valor), {
  var e = Module.canal.tomar();
  HEAP32[valor >> 2] = e.valor;
  return e.tipo;
});
// A real wait of up to ms, which anything the page hands over ends at once.
EM_JS(void, esperar_js, (double ms), { Module.canal.esperar(ms); });
EM_JS(void, publicar_js,
      (const std::uint8_t* pixeles, const std::uint32_t* lut, const std::uint8_t* dac,
       double pasos),
      {
        Module.canal.publicar(HEAPU8.subarray(pixeles, pixeles + 640 * 480),
                              HEAPU8.subarray(lut, lut + 64), HEAPU8.subarray(dac, dac + 48),
                              pasos);
      });
EM_JS(void, cifras_js, (double pasos, double ritmo, double reloj, double dac, double medido),
      { Module.canal.cifras(pasos, ritmo, reloj, dac, medido); });
EM_JS(void, estado_js, (const char* texto, int espera),
      { Module.canal.avisar({tipo : "estado", texto : UTF8ToString(texto), espera : espera}); });
EM_JS(void, pausa_js, (int quieto),
      { Module.canal.avisar({tipo : "pausa", quieto : quieto != 0}); });
EM_JS(void, alcanzado_js, (), { Module.canal.alcanzado(); });
EM_JS(void, sonar_js, (int hz), { Module.canal.avisar({tipo : "sonar", hz : hz}); });
EM_JS(void, callar_js, (), { Module.canal.avisar({tipo : "callar"}); });
EM_JS(void, foto_js,
      (const char* programa, const char* version, const std::uint8_t* indices,
       const std::uint8_t* rgb, double reloj, double pasos),
      {
        Module.canal.avisar({
          tipo : "foto",
          programa : UTF8ToString(programa),
          indices : HEAPU8.slice(indices, indices + 640 * 480),
          rgb : HEAPU8.slice(rgb, rgb + 48),
          reloj : reloj,
          pasos : pasos,
          version : UTF8ToString(version)
        });
      });

}  // namespace

bool hay_evento() {
  return hay_evento_js() != 0;
}

int tomar_evento(int& valor) {
  return tomar_evento_js(&valor);
}

void esperar(double ms) {
  esperar_js(ms);
}

void publicar(const std::uint8_t* pixeles, const std::uint32_t* lut, const std::uint8_t* dac,
              double pasos) {
  publicar_js(pixeles, lut, dac, pasos);
}

void cifras(double pasos, double ritmo, double reloj, double escrituras_dac, double medido) {
  cifras_js(pasos, ritmo, reloj, escrituras_dac, medido);
}

void estado(const char* texto, int espera) {
  estado_js(texto, espera);
}

void pausa(bool quieto) {
  pausa_js(quieto ? 1 : 0);
}

void alcanzado() {
  alcanzado_js();
}

void sonar(int hz) {
  sonar_js(hz);
}

void callar() {
  callar_js();
}

void foto(const char* programa, const char* version, const std::uint8_t* indices,
          const std::uint8_t* rgb, double reloj, double pasos) {
  foto_js(programa, version, indices, rgb, reloj, pasos);
}

}  // namespace mv::web::puente

extern "C" {

// On the Worker: runs the named program to its end. reloj >= 0 fixes the clock at that
// second; ritmo is in passes per second, 0 for flat out; the first `adelanto` passes go flat
// out and unseen; guion, n pairs (passes, key), the keys of a run repeated. Returns the program's
// status, or -1 when the name is unknown or a program is already running.
EMSCRIPTEN_KEEPALIVE int morvela_ejecutar(const char* nombre, double reloj, double ritmo,
                                          double adelanto, const double* guion, int n) {
  const mv::Programa* p = mv::buscar_programa(nombre);
  if (!p) return -1;
  mv::Ajustes a;
  a.reloj_fijo = reloj >= 0;
  a.reloj = a.reloj_fijo ? static_cast<std::uint32_t>(reloj) : 0;
  a.ritmo = static_cast<long>(ritmo);
  std::vector<mv::web::Dada> dadas;
  for (int i = 0; i < n; ++i)
    dadas.push_back({static_cast<std::uint64_t>(guion[2 * i]), static_cast<int>(guion[2 * i + 1])});
  return mv::web::ejecutar(p->nombre, p->principal, a, static_cast<std::uint64_t>(adelanto),
                           std::move(dadas));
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
EMSCRIPTEN_KEEPALIVE double morvela_leer_pasos(const char* texto) {
  std::uint64_t n = 0;
  return !mv::leer_cifras(texto, n) || n > 1000000000000ull ? -1 : static_cast<double>(n);
}

// The next round pace up or down from r (ritmo.h); down from flat out is from the pace
// measured.
EMSCRIPTEN_KEEPALIVE double morvela_rueda(double r, int arriba, double medido) {
  const long l = static_cast<long>(r);
  return static_cast<double>(arriba ? mv::ritmo_arriba(l) : mv::ritmo_abajo(l, medido));
}

// The version the PNG files name.
EMSCRIPTEN_KEEPALIVE const char* morvela_version() {
  return MORVELA_VERSION;
}

// For the browser tests, which compare launch points with the native build's: here long
// double is emulated in software. x in the high 16 bits, y in the low 16.
EMSCRIPTEN_KEEPALIVE int morvela_punto_del_circulo(int an, int basex, int basey, int r, double k) {
  const mv::Punto p = mv::punto_del_circulo(an, basex, basey, r, k);
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.x)) << 16 |
                          static_cast<std::uint16_t>(p.y));
}

// Where the page puts the frame it shows (mv::web::CuadroPagina).
EMSCRIPTEN_KEEPALIVE void* morvela_cuadro() {
  return &mv::web::cuadro;
}

// The indexed picture of the frame shown, one byte a pixel, row by row, for the page's own
// checks; and the DAC in force with it.
EMSCRIPTEN_KEEPALIVE const void* morvela_pixeles() {
  return mv::web::cuadro.indices;
}

EMSCRIPTEN_KEEPALIVE const void* morvela_paleta() {
  return mv::web::cuadro.dac;
}

// The frame as 640 x 480 rgba pixels.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* morvela_convertir() {
  return mv::web::convertir();
}

// The frame last converted, shrunk to an x al as the window shrinks its picture: an x al
// pixels r g b a, valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* morvela_reducido(int an, int al) {
  return mv::web::reducido(an, al);
}
}
