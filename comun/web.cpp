// The browser backend. The page has one thread, so the program runs on it; ASYNCIFY lets its
// blocking loops hand control back to the browser and later resume where they stood.
#include "web.h"

#include <emscripten.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "grafico.h"
#include "parpadeo.h"
#include "plataforma.h"
#include "ritmo.h"

namespace mv {

namespace {

// Keystrokes, pushed by the page between slices of the program.
constexpr unsigned CAPACIDAD = 256;
int cola[CAPACIDAD];
unsigned escritas = 0;
unsigned leidas = 0;

// kbhit is the simulation's heartbeat: it looks at the clock only every so many polls, keeps
// the pace there and hands the page a frame once a frame's time has gone by.
constexpr long SONDEOS_POR_MIRADA = 4096;
constexpr double PERIODO_MS = 16;
long hasta_mirar = SONDEOS_POR_MIRADA;
std::uint64_t pasos = 0;
double ultimo_cuadro = 0;
long ritmo_actual = RITMO_1999;
Compas compas;
Medidor medidor;

const char* nombre_programa = "";
Ajustes ajustes;
bool en_marcha = false;

std::uint32_t rgba[ALTO * ANCHO];

Parpadeo* parpadeo = nullptr;  // for the current run

EM_JS(void, pintar_js, (const std::uint32_t* p), {
  var lienzo = Module["canvas"];
  if (!lienzo) return;
  if (!Module.morvelaContexto) Module.morvelaContexto = lienzo.getContext("2d");
  var datos = new Uint8ClampedArray(HEAPU8.buffer, p, 640 * 480 * 4);
  Module.morvelaContexto.putImageData(new ImageData(datos, 640, 480), 0, 0);
});

EM_JS(void, estado_js, (const char* texto), {
  if (Module.morvelaEstado) Module.morvelaEstado(UTF8ToString(texto));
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
  const double ahora = emscripten_get_now();
  const Paleta& rgb = parpadeo->mostrar(plataforma::paleta(), ahora);
  std::uint32_t lut[16];
  for (int c = 0; c < 16; ++c) {
    auto ocho = [](std::uint8_t v) { return static_cast<std::uint32_t>(v << 2 | v >> 4); };
    lut[c] = 0xFF000000u | ocho(rgb[c][2]) << 16 | ocho(rgb[c][1]) << 8 | ocho(rgb[c][0]);
  }
  for (int i = 0; i < ALTO * ANCHO; ++i) rgba[i] = lut[pixeles[i]];
  pintar_js(rgba);
  ultimo_cuadro = ahora;
  medidor.mirar(ahora, pasos);
}

// The line under the canvas: the program, the pace and, while it waits, what for.
Espera espera_actual = SIMULA;
int espera_ms = 0;

void mostrar_estado() {
  const std::string t = texto_estado(nombre_programa, ritmo_actual, espera_actual, espera_ms);
  static std::string visto;
  if (t == visto) return;
  visto = t;
  estado_js(t.c_str());
}

void estado(Espera e, int ms = 0) {
  espera_actual = e;
  espera_ms = ms;
  mostrar_estado();
}

bool hay_tecla() {
  return leidas != escritas;
}

// Sleeps until fin_ms at most, waking for a held palette so it shows at its allowed moment.
void esperar_hasta(double fin_ms, bool despertable) {
  for (;;) {
    const double ahora = emscripten_get_now();
    if (ahora >= fin_ms || (despertable && hay_tecla())) return;
    double hasta = fin_ms;
    if (parpadeo->pendiente()) hasta = std::min(hasta, parpadeo->libre_desde_ms());
    dormir_js(std::max(hasta - ahora, 1.0), despertable);
    if (parpadeo->pendiente() && emscripten_get_now() >= parpadeo->libre_desde_ms()) pintar();
  }
}

// The program is waiting no more: the pace counts from here, so the wait keeps its length.
void tras_esperar() {
  compas.empezar(emscripten_get_now(), pasos);
  estado(SIMULA);
}

[[gnu::noinline]] void mirar_reloj() {
  hasta_mirar = std::min(Compas::tramo(ritmo_actual), SONDEOS_POR_MIRADA);
  const double ahora = emscripten_get_now();
  const double falta = compas.espera(ritmo_actual, ahora, pasos);
  // A frame's worth ahead of the pace: show it and sleep, which is also the browser's turn.
  // Shorter sleeps would only meet the browser's timer granularity.
  if (falta >= PERIODO_MS) {
    pintar();
    dormir_js(falta, 0);
    return;
  }
  if (ahora - ultimo_cuadro < PERIODO_MS) return;
  pintar();
  ceder_js();
}

}  // namespace

int kbhit() {
  if (hay_tecla()) return 1;
  ++pasos;
  if (--hasta_mirar == 0) mirar_reloj();
  return 0;
}

int getch() {
  pintar();
  if (!hay_tecla()) {
    estado(ESPERA_TECLA);
    while (!hay_tecla()) esperar_hasta(emscripten_get_now() + 1000, true);
    tras_esperar();
  }
  return cola[leidas++ % CAPACIDAD];
}

void delay(int ms) {
  pintar();
  if (ms >= 1000) estado(ESPERA_TIEMPO, ms);
  esperar_hasta(emscripten_get_now() + ms, false);
  tras_esperar();
}

void sound(int hz) {
  sonar_js(hz);
}

void nosound() {
  callar_js();
}

long time(long* t) {
  // The clock's low 32 bits, which hold the 16 the programs seed from; wasm's long is 32-bit.
  const long s = ajustes.reloj_fijo
                     ? static_cast<long>(ajustes.reloj)
                     : static_cast<long>(static_cast<std::uint32_t>(std::time(nullptr)));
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

namespace web {

int ejecutar(const char* nombre, int (*programa)(), const Ajustes& a) {
  if (en_marcha) return -1;
  en_marcha = true;
  nombre_programa = nombre;
  ajustes = a;
  ritmo_actual = a.ritmo;
  leidas = escritas = 0;  // nothing typed before the start counts
  pasos = 0;
  hasta_mirar = SONDEOS_POR_MIRADA;
  ultimo_cuadro = emscripten_get_now();
  compas = Compas();
  medidor = Medidor();
  Parpadeo p(plataforma::paleta());
  parpadeo = &p;
  estado(SIMULA);
  const int r = programa();
  parpadeo = nullptr;
  en_marcha = false;
  return r;
}

void tecla(int codigo) {
  if (!en_marcha || escritas - leidas >= CAPACIDAD) return;
  cola[escritas++ % CAPACIDAD] = codigo;
}

void fijar_ritmo(long r) {
  ritmo_actual = r;
  hasta_mirar = 1;  // the next pass looks at it
  if (en_marcha) mostrar_estado();
}

void rueda(bool arriba) {
  fijar_ritmo(arriba ? ritmo_doble(ritmo_actual) : ritmo_mitad(ritmo_actual, medidor.ritmo()));
}

long ritmo() {
  return ritmo_actual;
}

std::uint64_t sondeos() {
  return pasos;
}

}  // namespace web

}  // namespace mv
