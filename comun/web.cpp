// The browser backend: the screen on the page's canvas, keys from the page, the beep through
// Web Audio. The page has one thread, so the program runs on it; ASYNCIFY lets its blocking
// loops hand control back to the browser and later resume where they stood.
#include <emscripten.h>

#include <cstdint>
#include <ctime>

#include "grafico.h"
#include "plataforma.h"
#include "programas.h"

namespace mv {

namespace {

// Keystrokes, pushed by the page between slices of the program.
constexpr unsigned CAPACIDAD = 256;
int cola[CAPACIDAD];
unsigned escritas = 0;
unsigned leidas = 0;

// kbhit is the simulation's heartbeat: it looks at the clock only every so many polls, and
// hands the page a frame once a frame's time has gone by.
constexpr std::uint32_t SONDEOS_POR_MIRADA = 4096;
constexpr double PERIODO_MS = 16;
std::uint32_t hasta_mirar = SONDEOS_POR_MIRADA;
std::uint64_t sondeos = 0;
double ultimo_cuadro = 0;

double reloj_fijo = -1;  // seconds that time() reports, when the page asks for a fixed clock
bool en_marcha = false;

std::uint32_t rgba[ALTO * ANCHO];

EM_JS(void, pintar_js, (const std::uint32_t* p), {
  var lienzo = Module["canvas"];
  if (!lienzo) return;
  if (!Module.morvelaContexto) Module.morvelaContexto = lienzo.getContext("2d");
  var datos = new Uint8ClampedArray(HEAPU8.buffer, p, 640 * 480 * 4);
  Module.morvelaContexto.putImageData(new ImageData(datos, 640, 480), 0, 0);
});

// A zero-delay turn of the event loop: a message, unlike setTimeout(0), is not held back
// to 4 ms when the page yields over and over. A hidden page waits on a timer instead, which
// the browser slows down, so a run in a background tab all but rests.
EM_ASYNC_JS(void, ceder_js, (), {
  await new Promise(function(listo) {
    if (document.hidden) {
      setTimeout(listo, 100);
      return;
    }
    var canal = new MessageChannel();
    canal.port1.onmessage = function() {
      listo();
    };
    canal.port2.postMessage(0);
  });
});

// Sleeps up to ms; a keystroke wakes it early when despertable.
EM_ASYNC_JS(void, dormir_js, (double ms, int despertable), {
  await new Promise(function(listo) {
    var fin = function() {
      clearTimeout(t);
      if (Module.morvelaDespertar == fin) Module.morvelaDespertar = null;
      listo();
    };
    var t = setTimeout(fin, ms);
    if (despertable) Module.morvelaDespertar = fin;
  });
});

EM_JS(void, sonar_js, (int hz), {
  var audio = Module.morvelaAudio;
  if (!audio) return;
  if (audio.state == "suspended") audio.resume();
  if (!Module.morvelaOscilador) {
    var o = audio.createOscillator();
    var g = audio.createGain();
    o.type = "square";
    g.gain.value = 0.08;
    o.connect(g);
    g.connect(audio.destination);
    o.frequency.value = hz;
    o.start();
    Module.morvelaOscilador = o;
  } else {
    Module.morvelaOscilador.frequency.value = hz;
  }
});

EM_JS(void, callar_js, (), {
  var o = Module.morvelaOscilador;
  if (!o) return;
  o.stop();
  o.disconnect();
  Module.morvelaOscilador = null;
});

void pintar() {
  std::uint8_t rgb[16][3];
  plataforma::colores(rgb);
  std::uint32_t lut[16];
  for (int c = 0; c < 16; ++c) {
    auto ocho = [](std::uint8_t v) { return static_cast<std::uint32_t>(v << 2 | v >> 4); };
    lut[c] = 0xFF000000u | ocho(rgb[c][2]) << 16 | ocho(rgb[c][1]) << 8 | ocho(rgb[c][0]);
  }
  for (int i = 0; i < ALTO * ANCHO; ++i) rgba[i] = lut[pixeles[i].load(std::memory_order_relaxed)];
  pintar_js(rgba);
  ultimo_cuadro = emscripten_get_now();
}

bool hay_tecla() {
  return leidas != escritas;
}

// The picture as it stands, then the browser's turn.
[[gnu::noinline]] void mirar_reloj() {
  hasta_mirar = SONDEOS_POR_MIRADA;
  if (emscripten_get_now() - ultimo_cuadro < PERIODO_MS) return;
  pintar();
  ceder_js();
}

}  // namespace

int kbhit() {
  if (hay_tecla()) return 1;
  ++sondeos;
  if (--hasta_mirar == 0) mirar_reloj();
  return 0;
}

int getch() {
  pintar();
  while (!hay_tecla()) dormir_js(1000, 1);
  return cola[leidas++ % CAPACIDAD];
}

void delay(int ms) {
  pintar();
  const double fin = emscripten_get_now() + ms;
  for (double falta = ms; falta > 0; falta = fin - emscripten_get_now()) dormir_js(falta, 0);
}

void sound(int hz) {
  sonar_js(hz);
}

void nosound() {
  callar_js();
}

long time(long* t) {
  const long s =
      reloj_fijo >= 0 ? static_cast<long>(reloj_fijo) : static_cast<long>(std::time(nullptr));
  if (t) *t = s;
  return s;
}

namespace plataforma {

void entrar() {}

void salir() {
  callar_js();
  pintar();
}

void antes_de_borrar() {}

void texto_escrito(const char*, std::size_t) {}

}  // namespace plataforma

}  // namespace mv

// What the page calls.
extern "C" {

// Runs the named program to its end; reloj >= 0 fixes the clock at that second. Returns the
// program's status, or -1 when the name is unknown or a program is already running.
EMSCRIPTEN_KEEPALIVE int morvela_ejecutar(const char* nombre, double reloj) {
  const mv::Programa* p = mv::buscar_programa(nombre);
  if (!p || mv::en_marcha) return -1;
  mv::en_marcha = true;
  mv::leidas = mv::escritas = 0;  // nothing typed before the start counts
  mv::sondeos = 0;
  mv::hasta_mirar = mv::SONDEOS_POR_MIRADA;
  mv::reloj_fijo = reloj;
  mv::ultimo_cuadro = emscripten_get_now();
  const int estado = p->principal();
  mv::en_marcha = false;
  return estado;
}

EMSCRIPTEN_KEEPALIVE void morvela_tecla(int codigo) {
  if (!mv::en_marcha || mv::escritas - mv::leidas >= mv::CAPACIDAD) return;
  mv::cola[mv::escritas++ % mv::CAPACIDAD] = codigo;
}

// Simulation passes (kbhit polls that found no key) of the current or last run.
EMSCRIPTEN_KEEPALIVE double morvela_sondeos() {
  return static_cast<double>(mv::sondeos);
}

// The indexed picture, one byte a pixel, row by row, for the page's own checks.
EMSCRIPTEN_KEEPALIVE const void* morvela_pixeles() {
  return mv::pixeles;
}
}
