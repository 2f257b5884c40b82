// The browser backend. The page has one thread, so the program runs on it; its blocking loops
// hand control back to the browser and later resume where they stood, suspended by the browser
// itself (JSPI) where it can, or unwinding and rewinding their own stack (ASYNCIFY).
#include "web.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "color.h"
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
// kbhit only counts down the polls armed: most of a run. Keys reach the program only while
// it has handed the page its turn, which is never between two of them; whatever the page
// does then (a key, Pause, a new pace) arms a single poll.
std::uint64_t pasos = 0;  // polls that found no key, up to the last arming

// The passes so far, at any moment.
std::uint64_t hechos() {
  return pasos + static_cast<std::uint64_t>(plataforma::pasos_dados());
}
double ultimo_cuadro = 0;
long ritmo_actual = RITMO_1999;
Compas compas;
Medidor medidor;

const char* nombre_programa = "";
Ajustes ajustes;
bool en_marcha = false;

std::uint32_t rgba[ALTO * ANCHO];

Parpadeo* parpadeo = nullptr;  // for the current run

// The clock second the program seeded from, once it has asked.
bool sembrado = false;
std::uint32_t semilla = 0;

// The Pause key, as the BIOS had it: the program is held at its next poll, and the next key
// lets it go and is swallowed.
bool pausa_pedida = false;
bool retenido = false;  // held there now: the status then gives every digit of the passes

// Set when the page leaves the run: every poll then finds a key and no wait waits, so any
// program, even in a pause that would take a key for itself, runs to its end at once.
bool abandonada = false;
// The page's leaving alone: the end of each unseen round (below) sets abandonada as well.
bool dejada = false;

// While the program stands at a poll (between passes) its picture is the one morvelafoto
// makes for the passes so far; a picture asked for at another moment waits for the next poll.
bool en_sondeo = false;
bool foto_pedida = false;

// ?pasos=N: every run does its first N passes flat out and unseen, keys and waits answered
// as morvelafoto answers them, so that the first frame shown is the picture morvelafoto makes
// at N passes; the pace counts from there.
std::uint64_t adelanto = 0;
bool alcanzando = false;
constexpr long TRAMO_ADELANTO = 1L << 20;
constexpr double RESPIRO_MS = 50;  // the page's turn while catching up

// The browser compiles a function anew, optimized, only once it has run a while, and the new
// code serves its later calls alone: a run, which never calls its program again, would walk
// on the first, plain code to its end. Where the waits suspend the program rather than unwind
// it (and so call it again), each program's first run is preceded by rounds of it unseen.
// Keys, Pause, a picture or a pace asked for meanwhile wait for the run itself.
#ifdef MORVELA_SUSPENDER
constexpr bool CALENTAR = true;
#else
constexpr bool CALENTAR = false;
#endif
constexpr double RONDA_MS = 25;
constexpr double TOPE_MS = 1000;
bool calentando = false;
double fin_calentar = 0;

// The page scales the frame to the size it is shown at, as the window does. The memory never
// grows, so one view of the frame serves every frame.
EM_JS(void, pintar_js, (const std::uint32_t* p), {
  if (!Module.morvelaPintar) return;
  if (!Module.morvelaCuadro)
    Module.morvelaCuadro = new Uint8ClampedArray(HEAPU8.buffer, p, 640 * 480 * 4);
  Module.morvelaPintar(Module.morvelaCuadro);
});

EM_JS(void, estado_js, (const char* texto, int espera), {
  if (Module.morvelaEstado) Module.morvelaEstado(UTF8ToString(texto), espera);
});

// The program's two waits. Where the page imports them as suspending functions (JSPI) they
// only hand back the promise; under ASYNCIFY they await it.
#ifdef MORVELA_SUSPENDER
#define MV_ESPERA_JS(nombre, parametros, ...) \
  EM_JS(void, nombre, parametros, { return new Promise(__VA_ARGS__); })
#else
#define MV_ESPERA_JS(nombre, parametros, ...) \
  EM_ASYNC_JS(void, nombre, parametros, { await new Promise(__VA_ARGS__); })
#endif

// A zero-delay turn of the event loop: a message, unlike setTimeout(0), is not held back
// to 4 ms when the page yields over and over. A hidden page waits on a timer instead, which
// the browser slows down, so a run in a background tab all but rests.
MV_ESPERA_JS(
    ceder_js, (), function(listo) {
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

// Sleeps up to ms; a keystroke wakes it early when despertable.
MV_ESPERA_JS(
    dormir_js, (double ms, int despertable), function(listo) {
      var fin = function() {
        clearTimeout(t);
        if (Module.morvelaDespertar == fin) Module.morvelaDespertar = null;
        if (Module.morvelaCortar == fin) Module.morvelaCortar = null;
        listo();
      };
      var t = setTimeout(fin, ms);
      if (despertable) Module.morvelaDespertar = fin;
      Module.morvelaCortar = fin;  // leaving the run cuts any sleep short
    });

EM_JS(void, pausa_js, (int quieto), {
  if (Module.morvelaPausa) Module.morvelaPausa(quieto != 0);
});

EM_JS(void, foto_js,
      (const char* programa, const char* version, const std::uint8_t* indices,
       const std::uint8_t* rgb, double reloj, double pasos),
      {
        if (!Module.morvelaFoto) return;
        Module.morvelaFoto({
          programa : UTF8ToString(programa),
          indices : HEAPU8.slice(indices, indices + 640 * 480),
          rgb : HEAPU8.slice(rgb, rgb + 48),
          reloj : reloj,
          pasos : pasos,
          version : UTF8ToString(version)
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

// The line under the canvas: the program, the pace, the recipe and, while it waits, what for.
Espera espera_actual = SIMULA;
int espera_ms = 0;
std::int64_t reloj_visto = -1;  // the clock the program was seeded with, once it has asked
double estado_ms = 0;           // when the passes were last shown

void mostrar_estado();

// What rgba was made from, so that a frame converts only the pixels that changed since:
// a walker moves a few thousand of the 307 200 between frames.
std::uint8_t convertidos[ALTO * ANCHO];
std::uint32_t lut_convertida[16];
bool hay_convertidos = false;

void convertir(const std::uint32_t (&lut)[16]) {
  const bool todo = !hay_convertidos || std::memcmp(lut, lut_convertida, sizeof lut) != 0;
  constexpr int TROZO = 8;
  for (int i = 0; i < ALTO * ANCHO; i += TROZO) {
    std::uint64_t ahora, antes;
    std::memcpy(&ahora, pixeles + i, TROZO);
    std::memcpy(&antes, convertidos + i, TROZO);
    if (ahora == antes && !todo) continue;
    std::memcpy(convertidos + i, &ahora, TROZO);
    for (int j = i; j < i + TROZO; ++j) rgba[j] = lut[pixeles[j]];
  }
  std::memcpy(lut_convertida, lut, sizeof lut);
  hay_convertidos = true;
}

std::vector<std::uint32_t> reduccion;

void pintar() {
  if (calentando) return;
  const double ahora = emscripten_get_now();
  const Paleta& rgb = parpadeo->mostrar(plataforma::paleta(), ahora);
  std::uint32_t lut[16];
  for (int c = 0; c < 16; ++c) {
    auto ocho = [](std::uint8_t v) { return std::uint32_t{ocho_bits(v)}; };
    lut[c] = 0xFF000000u | ocho(rgb[c][2]) << 16 | ocho(rgb[c][1]) << 8 | ocho(rgb[c][0]);
  }
  convertir(lut);
  pintar_js(rgba);
  ultimo_cuadro = ahora;
  medidor.mirar(ahora, hechos());
  if (ahora - estado_ms >= 250) mostrar_estado();  // the passes, a few times a second
}

// "3 000 000 pasadas".
std::string texto_pasadas(std::uint64_t n) {
  return con_miles(n) + (n == 1 ? " pasada" : " pasadas");
}

// A long catch-up says how far it is and, once its pace is known, what is left:
// "adelantando 1 230 000 000 de 4 000 000 000 pasadas — quedan unos 17 s".
double adelanto_desde_ms = 0;
std::string texto_adelanto(double ahora) {
  const std::uint64_t hechas = std::min(hechos(), adelanto);
  std::string t =
      "adelantando " + con_miles(redondear_pasos(hechas)) + " de " + texto_pasadas(adelanto);
  const double ms = ahora - adelanto_desde_ms;
  if (ms < 1000 || hechas == 0) return t;
  const double quedan = static_cast<double>(adelanto - hechas) * ms / static_cast<double>(hechas);
  const long s = std::lround(quedan / 1000);
  return t + (s < 1 ? " — queda menos de 1 s" : " — quedan unos " + std::to_string(s) + " s");
}

// The picture of ?pasos= is up: an event for whoever waits for it (the browser tests).
EM_JS(void, alcanzado_js, (), { dispatchEvent(new Event("morvela-alcanzado")); });

void mostrar_estado() {
  if (calentando) return;
  EstadoMostrado e;
  e.ritmo = ritmo_actual;
  e.espera = espera_actual;
  e.espera_ms = espera_ms;
  e.reloj = reloj_visto;
  e.pasos = hechos();
  e.en_pausa = retenido;
  e.exactos = espera_actual != SIMULA || retenido;
  estado_ms = emscripten_get_now();
  const std::string t = alcanzando
                            ? std::string(nombre_programa) + " — " + texto_adelanto(estado_ms)
                            : texto_estado(nombre_programa, e);
  static std::string visto;
  if (t == visto) return;
  visto = t;
  estado_js(t.c_str(), espera_actual);
}

void estado(Espera e, int ms = 0) {
  espera_actual = e;
  espera_ms = ms;
  mostrar_estado();
}

bool hay_tecla() {
  return !calentando && leidas != escritas;
}

// The clock is looked at again at the nth poll from here, or at the next when a key or the
// page's leaving already waits for it.
void armar(long n) {
  pasos = hechos();
  plataforma::fijar_pasos(hay_tecla() || abandonada ? 0 : n - 1);
}

// Holds the program where it stands until the key that ends the pause; returns how long, so
// a wait it interrupted keeps the time it had left. Nothing is painted meanwhile: the picture
// and the shown palette stay as they were.
double retener() {
  const double desde = emscripten_get_now();
  retenido = true;
  mostrar_estado();
  pausa_js(1);
  while (pausa_pedida && en_marcha && !abandonada) dormir_js(1000, 1);
  retenido = false;
  mostrar_estado();
  pausa_js(0);
  return emscripten_get_now() - desde;
}

// The picture, the palette in force (6-bit levels to 8 bits as in the PNG files) and the
// recipe.
void entregar_foto() {
  foto_pedida = false;
  std::uint8_t dac[16][3];
  plataforma::colores(dac);
  std::uint8_t rgb[48];
  for (int i = 0; i < 48; ++i) {
    rgb[i] = ocho_bits(dac[i / 3][i % 3]);
  }
  foto_js(nombre_programa, MORVELA_VERSION, pixeles, rgb, semilla, static_cast<double>(hechos()));
}

EM_JS(void, cortar_js, (), {
  if (Module.morvelaCortar) Module.morvelaCortar();
});

// Sleeps until fin_ms at most, waking for a held palette so it shows at its allowed moment.
void esperar_hasta(double fin_ms, bool despertable) {
  for (;;) {
    if (pausa_pedida) fin_ms += retener();
    const double ahora = emscripten_get_now();
    if (ahora >= fin_ms || abandonada || (despertable && hay_tecla())) return;
    double hasta = fin_ms;
    if (parpadeo->pendiente()) hasta = std::min(hasta, parpadeo->libre_desde_ms());
    // Always wakeable, so that a pause holds a wait at once; a key it was not waiting for
    // only sends it back to sleep.
    dormir_js(std::max(hasta - ahora, 1.0), 1);
    if (parpadeo->pendiente() && emscripten_get_now() >= parpadeo->libre_desde_ms()) pintar();
  }
}

// The program is waiting no more: the pace counts from here, so the wait keeps its length.
void tras_esperar() {
  compas.empezar(emscripten_get_now(), hechos());
  estado(SIMULA);
}

void en_el_sondeo();

// Flat out, drawing nothing; the page only gets its turn now and then. The picture is shown
// at the poll after the Nth (`pasos` is N there), which is where morvelafoto takes it: the
// program has done all it does after its Nth poll (one in the middle of a pass sends it on to
// the next, `pasos` N + 1, with the same picture).
void adelantar() {
  if (calentando && emscripten_get_now() >= fin_calentar) {
    // Every poll finds a key from here, so the program ends at once.
    abandonada = true;
    armar(0);
    return;
  }
  if (pasos < adelanto) {
    armar(static_cast<long>(std::min<std::uint64_t>(adelanto - pasos, TRAMO_ADELANTO)));
    if (emscripten_get_now() - ultimo_cuadro >= RESPIRO_MS) {
      if (emscripten_get_now() - estado_ms >= 250) mostrar_estado();
      ceder_js();
      ultimo_cuadro = emscripten_get_now();
    }
    return;
  }
  alcanzando = false;
  pintar();
  armar(1);
  tras_esperar();
  alcanzado_js();
}

[[gnu::noinline]] void mirar_reloj() {
  if (!plataforma::foto_al_dia())
    return armar(1);  // the picture of these passes is the next poll's
  if (alcanzando) return adelantar();
  en_sondeo = true;
  en_el_sondeo();
  en_sondeo = false;
}

// Called between passes: `pasos` polls made, the next not yet.
void en_el_sondeo() {
  if (foto_pedida && sembrado) entregar_foto();
  if (pausa_pedida) {
    pintar();  // what is held is what is shown
    retener();
    compas.empezar(emscripten_get_now(), pasos);
  }
  armar(std::min(Compas::tramo(ritmo_actual), SONDEOS_POR_MIRADA));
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

// The armed poll: the countdown went one past, so this poll is none of the ones it counted.
int plataforma::sondear() {
  pasos += static_cast<std::uint64_t>(plataforma::tomar_pasos());
  if (hay_tecla() || abandonada) return 1;
  // The clock is looked at before this poll counts, so that a picture taken there has the
  // passes of its recipe.
  mirar_reloj();
  ++pasos;
  return 0;
}

int getch() {
  if (alcanzando && !hay_tecla()) return 13;
  pintar();
  if (!hay_tecla() && !abandonada) {
    estado(ESPERA_TECLA);
    while (!hay_tecla() && !abandonada) esperar_hasta(emscripten_get_now() + 1000, true);
    tras_esperar();
  }
  return hay_tecla() ? cola[leidas++ % CAPACIDAD] : 0;
}

void delay(int ms) {
  if (alcanzando) return;
  pintar();
  if (ms >= 1000) estado(ESPERA_TIEMPO, ms);
  esperar_hasta(emscripten_get_now() + ms, false);
  tras_esperar();
}

void sound(int hz) {
  if (!alcanzando) sonar_js(hz);
}

void nosound() {
  callar_js();
}

long time(long* t) {
  // The clock's low 32 bits, which hold the 16 the programs seed from. Kept unsigned: wasm's
  // long is 32-bit, so from 2^31 on the program's own copy reads as negative.
  const std::uint32_t s =
      ajustes.reloj_fijo ? ajustes.reloj : static_cast<std::uint32_t>(std::time(nullptr));
  const long l = static_cast<long>(s);
  if (t) *t = l;
  sembrado = true;
  semilla = s;
  reloj_visto = s;
  return l;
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

namespace {

// A run's own counts, clock and pace, as at its start.
void preparar(bool adelantando) {
  reloj_visto = ajustes.reloj_fijo ? std::int64_t{ajustes.reloj} : -1;
  pasos = 0;
  plataforma::fijar_pasos(0);
  sembrado = false;
  alcanzando = adelantando;
  adelanto_desde_ms = emscripten_get_now();
  armar(alcanzando ? static_cast<long>(std::min<std::uint64_t>(adelanto + 1, TRAMO_ADELANTO))
                   : SONDEOS_POR_MIRADA);
  ultimo_cuadro = emscripten_get_now();
  compas = Compas();
  medidor = Medidor();
}

// The programs already run unseen on this page.
int (*calentados[16])();
int n_calentados = 0;

bool calentado(int (*programa)()) {
  return std::find(calentados, calentados + n_calentados, programa) != calentados + n_calentados;
}

// The program unseen, flat out, in short rounds from its start until a round runs clearly
// faster than the first, its optimized code then in place, or for a second at most, as
// a browser may have optimized it from the start. The run itself starts from the standard
// palette.
void calentar(int (*programa)()) {
  Parpadeo p(plataforma::paleta());
  parpadeo = &p;
  const std::uint64_t pedido = adelanto;
  adelanto = std::uint64_t{1} << 62;  // never reached: the clock ends each round
  const double desde = emscripten_get_now();
  double primera = 0;  // passes a millisecond in the first round
  for (;;) {
    calentando = true;
    preparar(true);
    const double t0 = emscripten_get_now();
    fin_calentar = t0 + RONDA_MS;
    programa();
    calentando = false;
    const double ahora = emscripten_get_now();
    const double ritmo = static_cast<double>(hechos()) / std::max(ahora - t0, 1.0);
    abandonada = dejada;  // the page's leaving, if it left meanwhile
    if (abandonada) break;
    if (primera == 0) {
      primera = ritmo;
    } else if (ritmo >= 1.5 * primera || ahora - desde >= TOPE_MS) {
      if (n_calentados < 16) calentados[n_calentados++] = programa;
      break;
    }
    ceder_js();
  }
  adelanto = pedido;
  plataforma::reiniciar_dac();
  parpadeo = nullptr;
}

}  // namespace

namespace web {
const std::uint8_t* reducido(int an, int al) {
  unsigned niveles[16][3];
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) niveles[c][k] = (lut_convertida[c] >> 8 * k & 0xFF) >> 2;
  reduccion.resize(static_cast<std::size_t>(an) * al);
  reducir_media(convertidos, ANCHO, ALTO, an, al, niveles,
                [an](int x, int y, unsigned r, unsigned g, unsigned b) {
                  reduccion[static_cast<std::size_t>(y) * an + x] =
                      0xFF000000u | std::uint32_t{ocho_bits(b)} << 16 |
                      std::uint32_t{ocho_bits(g)} << 8 | ocho_bits(r);
                });
  return reinterpret_cast<const std::uint8_t*>(reduccion.data());
}

int ejecutar(const char* nombre, int (*programa)(), const Ajustes& a) {
  if (en_marcha) return -1;
  en_marcha = true;
  nombre_programa = nombre;
  ajustes = a;
  ritmo_actual = a.ritmo;
  leidas = escritas = 0;  // nothing typed before the start counts
  abandonada = dejada = false;
  pausa_pedida = foto_pedida = false;
  if (CALENTAR && !calentado(programa)) calentar(programa);
  int r = 0;
  if (!abandonada) {
    preparar(adelanto > 0);
    Parpadeo p(plataforma::paleta());
    parpadeo = &p;
    estado(SIMULA);
    r = programa();
    parpadeo = nullptr;
  }
  en_marcha = false;
  pausa_pedida = foto_pedida = false;
  return r;
}

void fijar_adelanto(std::uint64_t n) {
  adelanto = n;
}

void tecla(int codigo) {
  if (en_marcha && pausa_pedida) {
    pausa_pedida = false;  // the key that ends a pause is the program's no more
    return;
  }
  if (!en_marcha || escritas - leidas >= CAPACIDAD) return;
  cola[escritas++ % CAPACIDAD] = codigo;
  armar(1);
}

void abandonar() {
  if (!en_marcha) return;
  abandonada = dejada = true;
  armar(1);
  cortar_js();
}

void fijar_ritmo(long r) {
  ritmo_actual = r;
  armar(1);  // the next pass looks at it
  if (en_marcha) mostrar_estado();
}

void rueda(bool arriba) {
  fijar_ritmo(arriba ? ritmo_arriba(ritmo_actual) : ritmo_abajo(ritmo_actual, medidor.ritmo()));
}

long ritmo() {
  return ritmo_actual;
}

std::uint64_t sondeos() {
  return calentando ? 0 : hechos();
}

void pausa() {
  if (!en_marcha) return;
  // A second Pause ends the pause, as any other key would.
  pausa_pedida = !pausa_pedida;
  armar(1);
}

bool pedir_foto() {
  if (!en_marcha) return false;
  if (en_sondeo && sembrado) {
    entregar_foto();
    return true;
  }
  foto_pedida = true;
  armar(1);
  return false;
}

std::int64_t reloj() {
  return sembrado && !calentando ? static_cast<std::int64_t>(semilla) : -1;
}

}  // namespace web

}  // namespace mv
