// The window backend. The program runs on its own thread and touches only atomics on its hot
// path (pixels, the key counters, the countdown to the next look at the clock); this thread
// handles the window and shows the picture, about 60 times a second while it changes and not
// at all while it stands still, so presenting never stalls the simulation.
#include "ventana.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ajustes.h"
#include "grafico.h"
#include "icono.h"
#include "parpadeo.h"
#include "plataforma.h"
#include "ritmo.h"

namespace mv {

namespace {

using reloj = std::chrono::steady_clock;

const char* nombre_programa = "morvela";

// Keystrokes: a ring written by the window thread, read by the program thread.
constexpr unsigned CAPACIDAD = 256;
int cola[CAPACIDAD];
std::atomic<unsigned> escritas{0};
std::atomic<unsigned> leidas{0};
std::atomic<bool> terminar{false};  // window closed, SIGINT or SIGTERM
std::mutex espera_m;                // only for the waits: getch and delay
std::condition_variable espera_cv;

long sondeos = 0;            // program thread only
reloj::duration esperado{};  // time spent in getch and delay, program thread only
bool eco = false;            // standard output is not a terminal: the texts go there too
Ajustes ajustes;             // set before the program starts, read-only afterwards
const reloj::time_point arranque = reloj::now();

// The pace: the window thread sets it (the wheel), the program thread keeps to it.
std::atomic<long> ritmo{RITMO_1999};
Compas compas;                               // program thread only
long hasta_mirar = 1;                        // passes to go before the next look at the clock
std::atomic<std::uint64_t> pasos_vistos{0};  // the passes as of the last look, for the title

// What the program is doing, for the title: simulating, or waiting for a key or for time.
std::atomic<int> estado_programa{SIMULA};
std::atomic<int> espera_programa_ms{0};

std::atomic<bool> programa_terminado{false};

// Wakes the window thread from its wait: the program started or stopped waiting, or ended, or
// a signal came. An eventfd, so a signal handler may write it too.
int despertador = -1;
volatile std::sig_atomic_t senal = 0;

void despertar() {
  const std::uint64_t uno = 1;
  if (despertador >= 0 && write(despertador, &uno, sizeof uno) < 0) {
    // Full or gone: the window thread is awake or ending either way.
  }
}

// The speaker: a square wave whose frequency the program thread sets.
std::atomic<int> frecuencia{0};
SDL_AudioDeviceID audio = 0;
bool audio_probado = false;
std::string aviso_audio;
int muestras_s = 44100;
double fase = 0;

double ms_desde_arranque() {
  return std::chrono::duration<double, std::milli>(reloj::now() - arranque).count();
}

void empujar_tecla(int codigo) {
  const unsigned e = escritas.load(std::memory_order_relaxed);
  if (e - leidas.load(std::memory_order_acquire) >= CAPACIDAD) return;  // typed far ahead
  cola[e % CAPACIDAD] = codigo;
  {
    std::lock_guard<std::mutex> l(espera_m);
    escritas.store(e + 1, std::memory_order_release);
  }
  espera_cv.notify_all();
}

void pedir_fin() {
  {
    std::lock_guard<std::mutex> l(espera_m);
    terminar.store(true, std::memory_order_relaxed);
  }
  espera_cv.notify_all();
}

bool es_modificador(SDL_Keycode k) {
  switch (k) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

void generar_audio(void*, Uint8* flujo, int bytes) {
  auto* m = reinterpret_cast<Sint16*>(flujo);
  const int n = bytes / static_cast<int>(sizeof(Sint16));
  const int hz = frecuencia.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    if (hz <= 0) {
      m[i] = 0;
      continue;
    }
    fase += static_cast<double>(hz) / muestras_s;
    if (fase >= 1.0) fase -= 1.0;
    m[i] = fase < 0.5 ? 4000 : -4000;
  }
}

// Audio libraries report a missing sound card on standard error themselves, line after line;
// the one notice below says it once.
class SinErrores {
 public:
  SinErrores() : copia_(dup(STDERR_FILENO)) {
    const int nulo = open("/dev/null", O_WRONLY);
    if (copia_ >= 0 && nulo >= 0) dup2(nulo, STDERR_FILENO);
    if (nulo >= 0) close(nulo);
  }
  ~SinErrores() {
    if (copia_ < 0) return;
    dup2(copia_, STDERR_FILENO);
    close(copia_);
  }

 private:
  int copia_;
};

void abrir_audio() {
  if (audio_probado) return;
  audio_probado = true;
  SinErrores silencio;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec pedido{}, obtenido{};
    pedido.freq = 44100;
    pedido.format = AUDIO_S16SYS;
    pedido.channels = 1;
    pedido.samples = 512;
    pedido.callback = generar_audio;
    audio = SDL_OpenAudioDevice(nullptr, 0, &pedido, &obtenido, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio != 0) {
      muestras_s = obtenido.freq;
      SDL_PauseAudioDevice(audio, 0);
      return;
    }
  }
  aviso_audio = SDL_GetError();
}

// Where the picture goes in a window of w x h: the largest whole factor that fits, centred;
// in a window smaller than the picture, the largest fraction that fits, never cropped.
struct Encaje {
  int x, y, ancho, alto;
  int factor;  // 0: a fraction
};

Encaje encajar(int w, int h) {
  const int k = std::min(w / ANCHO, h / ALTO);
  if (k >= 1) return {(w - ANCHO * k) / 2, (h - ALTO * k) / 2, ANCHO * k, ALTO * k, k};
  // Fit by the tighter side and round the other down.
  int an = w, al = h;
  if (static_cast<long>(w) * ALTO <= static_cast<long>(h) * ANCHO)
    al = std::max(1, static_cast<int>(static_cast<long>(w) * ALTO / ANCHO));
  else
    an = std::max(1, static_cast<int>(static_cast<long>(h) * ANCHO / ALTO));
  an = std::max(1, an);
  return {(w - an) / 2, (h - al) / 2, an, al, 0};
}

// Shows the picture through the palette, scaled to the window; palette changes reach the
// screen no faster than the flash limit allows. Nothing is drawn when nothing changed.
class Presentador {
 public:
  explicit Presentador(SDL_Window* w)
      : ventana_(w),
        parpadeo_(plataforma::paleta()),
        actual_(ANCHO * ALTO),
        previo_(ANCHO * ALTO) {}
  ~Presentador() { SDL_FreeSurface(copia_); }
  Presentador(const Presentador&) = delete;
  Presentador& operator=(const Presentador&) = delete;

  bool paleta_pendiente() const { return parpadeo_.pendiente(); }
  double paleta_libre_desde_ms() const { return parpadeo_.libre_desde_ms(); }

  // Shows the picture if it, the palette shown or the window changed (or when forced).
  void presentar(bool forzar) {
    for (int i = 0; i < ANCHO * ALTO; ++i)
      actual_[i] = pixeles[i].load(std::memory_order_relaxed) & 15;
    const Paleta& rgb = parpadeo_.mostrar(plataforma::paleta(), ms_desde_arranque());
    SDL_Surface* s = SDL_GetWindowSurface(ventana_);
    if (!s) return;
    const bool otra_ventana = s != superficie_ || s->w != ancho_ || s->h != alto_;
    if (!forzar && !otra_ventana && rgb == mostrada_ && actual_ == previo_) return;
    superficie_ = s;
    ancho_ = s->w;
    alto_ = s->h;
    mostrada_ = rgb;
    std::swap(actual_, previo_);
    // Drawn straight into a window of 32-bit pixels; any other kind gets a copy converted.
    SDL_Surface* d = s;
    if (s->format->BytesPerPixel != 4) {
      if (!copia_ || copia_->w != s->w || copia_->h != s->h) {
        SDL_FreeSurface(copia_);
        copia_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!copia_) return;
      }
      d = copia_;
    }
    if (otra_ventana || d != s) SDL_FillRect(d, nullptr, SDL_MapRGB(d->format, 0, 0, 0));
    Uint32 lut[16];
    for (int c = 0; c < 16; ++c) {
      auto ocho = [](std::uint8_t v) { return static_cast<Uint8>(v << 2 | v >> 4); };
      lut[c] = SDL_MapRGB(d->format, ocho(rgb[c][0]), ocho(rgb[c][1]), ocho(rgb[c][2]));
    }
    const Encaje e = encajar(d->w, d->h);
    SDL_LockSurface(d);
    if (e.factor > 0)
      ampliar(d, e, lut);
    else
      reducir(d, e, rgb);
    SDL_UnlockSurface(d);
    if (d != s) SDL_BlitSurface(d, nullptr, s, nullptr);
    SDL_UpdateWindowSurface(ventana_);
  }

 private:
  std::uint32_t* fila(SDL_Surface* s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
  }

  // Every pixel a k x k block: one row is drawn and copied k - 1 times.
  void ampliar(SDL_Surface* s, const Encaje& e, const Uint32 lut[16]) {
    const int k = e.factor;
    for (int y = 0; y < ALTO; ++y) {
      std::uint32_t* d = fila(s, e.y + y * k) + e.x;
      const std::uint8_t* o = &previo_[y * ANCHO];
      for (int x = 0; x < ANCHO; ++x)
        for (int j = 0; j < k; ++j) *d++ = lut[o[x]];
      for (int j = 1; j < k; ++j)
        std::memcpy(fila(s, e.y + y * k + j) + e.x, fila(s, e.y + y * k) + e.x,
                    sizeof(std::uint32_t) * ANCHO * k);
    }
  }

  // Smaller than the picture: each pixel the mean of the picture's pixels it covers, so a
  // lone walker dims rather than vanishes.
  void reducir(SDL_Surface* s, const Encaje& e, const Paleta& rgb) {
    for (int oy = 0; oy < e.alto; ++oy) {
      const int y0 = oy * ALTO / e.alto, y1 = std::max(y0 + 1, (oy + 1) * ALTO / e.alto);
      std::uint32_t* d = fila(s, e.y + oy) + e.x;
      for (int ox = 0; ox < e.ancho; ++ox) {
        const int x0 = ox * ANCHO / e.ancho, x1 = std::max(x0 + 1, (ox + 1) * ANCHO / e.ancho);
        unsigned suma[3] = {0, 0, 0};
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) suma[c] += rgb[previo_[y * ANCHO + x]][c];
        const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
        auto ocho = [n](unsigned v) {
          const unsigned m = (v + n / 2) / n;
          return static_cast<Uint8>(m << 2 | m >> 4);
        };
        *d++ = SDL_MapRGB(s->format, ocho(suma[0]), ocho(suma[1]), ocho(suma[2]));
      }
    }
  }

  SDL_Window* ventana_;
  Parpadeo parpadeo_;
  Paleta mostrada_{};
  std::vector<std::uint8_t> actual_, previo_;
  SDL_Surface* superficie_ = nullptr;
  SDL_Surface* copia_ = nullptr;
  int ancho_ = -1;
  int alto_ = -1;
};

// The window's title: the program, the pace and, while the program waits, what for. The
// picture itself stays exactly what the program draws.
class Titulo {
 public:
  Titulo(SDL_Window* w, const char* nombre) : ventana_(w), nombre_(nombre) {}

  void poner() {
    const long r = ritmo.load(std::memory_order_relaxed);
    const int e = estado_programa.load(std::memory_order_relaxed);
    const int ms = espera_programa_ms.load(std::memory_order_relaxed);
    if (r == ritmo_ && e == estado_ && ms == ms_) return;
    ritmo_ = r;
    estado_ = e;
    ms_ = ms;
    const std::string t = texto_estado(nombre_, r, static_cast<Espera>(e), ms);
    // In the C locale SDL cannot convert a title that is not ASCII for X (it keeps the old
    // one and leaks the attempt), so on X the properties are set here: UTF-8 for today's
    // window managers, Latin-1 for the old WM_NAME.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(ventana_, &info) || info.subsystem != SDL_SYSWM_X11) {
      SDL_SetWindowTitle(ventana_, t.c_str());
    } else {
      Display* d = info.info.x11.display;
      const Window v = info.info.x11.window;
      XChangeProperty(d, v, XInternAtom(d, "_NET_WM_NAME", False),
                      XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
      const std::string l = latin1(t);
      XChangeProperty(d, v, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(l.data()), static_cast<int>(l.size()));
      XFlush(d);
    }
  }

 private:
  // The title's letters (á, ó...) are all in Latin-1; a dash that is not becomes "-".
  static std::string latin1(const std::string& t) {
    std::string l;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const auto c = static_cast<unsigned char>(t[i]);
      if (c < 0x80) {
        l += static_cast<char>(c);
      } else if ((c == 0xC2 || c == 0xC3) && i + 1 < t.size()) {
        l += static_cast<char>((c & 3) << 6 | (static_cast<unsigned char>(t[++i]) & 0x3F));
      } else {
        l += '-';
        while (i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80) ++i;
      }
    }
    return l;
  }

  SDL_Window* ventana_;
  std::string nombre_;
  long ritmo_ = -2;
  int estado_ = -1;
  int ms_ = -1;
};

// The installed icon's picture, on the window too.
void poner_icono(SDL_Window* w) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icono_rgba), ICONO_LADO,
                                         ICONO_LADO, 32, ICONO_LADO * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(w, s);
  SDL_FreeSurface(s);
}

// Xlib ends the process when the connection to the display is lost, through exit(), which
// would tear down what the program thread may be waiting on; this says why in one line and
// ends everything at once instead. Texts to a pipe are already out: each is flushed.
int pantalla_perdida(Display*) {
  char linea[256];
  const int n = std::snprintf(linea, sizeof linea, "%s: se perdió la conexión con la pantalla\n",
                              nombre_programa);
  if (n > 0 && write(STDERR_FILENO, linea, std::min<std::size_t>(n, sizeof linea - 1)) < 0) {
    // Nowhere left to say it.
  }
  _exit(1);
}

extern "C" void al_recibir_senal(int s) {
  senal = s;
  despertar();
}

// SIGINT and SIGTERM end the program as closing the window does, then the process reports
// them by the shell's convention (128 + the signal). A second one ends it at once.
void atender_senales() {
  struct sigaction a {};
  a.sa_handler = al_recibir_senal;
  a.sa_flags = SA_RESETHAND;
  sigemptyset(&a.sa_mask);
  sigaction(SIGINT, &a, nullptr);
  sigaction(SIGTERM, &a, nullptr);
}

bool hay_pantalla() {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}

void explicar_fallo(const char* que) {
  if (!que) {
    std::fprintf(stderr,
                 "%s: no se puede entrar en modo gráfico: no hay pantalla gráfica "
                 "(DISPLAY y WAYLAND_DISPLAY no están definidas)\n",
                 nombre_programa);
    return;
  }
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "%s: no se puede entrar en modo gráfico: %s %s (SDL: %s)\n", nombre_programa,
               que, w && *w ? w : (d ? d : ""), SDL_GetError());
}

// Out of the way of kbhit, which only counts down to it.
[[gnu::noinline]] void acompasar() {
  const long r = ritmo.load(std::memory_order_relaxed);
  pasos_vistos.store(static_cast<std::uint64_t>(sondeos), std::memory_order_relaxed);
  const double falta = compas.espera(r, ms_desde_arranque(), static_cast<std::uint64_t>(sondeos));
  if (falta > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(falta));
  hasta_mirar = Compas::tramo(r);
}

void esperando(Espera e) {
  estado_programa.store(e, std::memory_order_relaxed);
  despertar();
}

// A wait is over: the pace counts from here, so the wait keeps its real length.
void tras_esperar(reloj::time_point desde, bool espero) {
  esperado += reloj::now() - desde;
  compas.empezar(ms_desde_arranque(), static_cast<std::uint64_t>(sondeos));
  if (espero) esperando(SIMULA);
}

bool hay_tecla_o_fin() {
  return leidas.load(std::memory_order_relaxed) != escritas.load(std::memory_order_acquire) ||
         terminar.load(std::memory_order_relaxed);
}

}  // namespace

int kbhit() {
  if (leidas.load(std::memory_order_relaxed) != escritas.load(std::memory_order_relaxed) ||
      terminar.load(std::memory_order_relaxed))
    return 1;
  ++sondeos;
  if (--hasta_mirar == 0) acompasar();
  return 0;
}

int getch() {
  const auto desde = reloj::now();
  std::unique_lock<std::mutex> l(espera_m);
  const bool espera = !hay_tecla_o_fin();
  if (espera) {
    esperando(ESPERA_TECLA);
    espera_cv.wait(l, hay_tecla_o_fin);
  }
  const unsigned r = leidas.load(std::memory_order_relaxed);
  tras_esperar(desde, espera);
  if (r == escritas.load(std::memory_order_acquire)) return 0;  // closing, nothing typed
  const int c = cola[r % CAPACIDAD];
  leidas.store(r + 1, std::memory_order_release);
  return c;
}

void delay(int ms) {
  const auto desde = reloj::now();
  // Only waits a person notices go into the title; the beep's tenth of a second does not.
  const bool larga = ms >= 1000;
  if (larga) {
    espera_programa_ms.store(ms, std::memory_order_relaxed);
    esperando(ESPERA_TIEMPO);
  }
  std::unique_lock<std::mutex> l(espera_m);
  espera_cv.wait_for(l, std::chrono::milliseconds(std::max(ms, 0)),
                     [] { return terminar.load(std::memory_order_relaxed); });
  tras_esperar(desde, larga);
}

void sound(int hz) {
  if (!audio_probado) {
    abrir_audio();
    if (!audio)
      std::fprintf(stderr, "%s: aviso: sin sonido (%s)\n", nombre_programa, aviso_audio.c_str());
  }
  frecuencia.store(hz, std::memory_order_relaxed);
}

void nosound() {
  frecuencia.store(0, std::memory_order_relaxed);
}

long time(long* t) {
  const long s =
      ajustes.reloj_fijo ? static_cast<long>(ajustes.reloj) : static_cast<long>(std::time(nullptr));
  if (t) *t = s;
  return s;
}

namespace plataforma {

void entrar() {}

void salir() {
  std::fflush(stdout);
}

void antes_de_borrar() {}

// Flushed at once, so a pipe (morvela4 | tee radios.txt) follows the run and keeps every
// text even if the program is killed.
void texto_escrito(const char* s, std::size_t n) {
  if (!eco) return;
  std::fwrite(s, 1, n, stdout);
  std::fflush(stdout);
}

}  // namespace plataforma

namespace ventana {

namespace {

// What the window thread waits on: the display's connection and the wakeups above.
class Reposo {
 public:
  explicit Reposo(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
      x_ = info.info.x11.display;
      XSetIOErrorHandler(pantalla_perdida);
    }
  }

  // Sleeps until something happens or ms go by (-1: no limit).
  void dormir(int ms) {
    if (!x_) ms = ms < 0 ? 10 : std::min(ms, 10);  // no descriptor to wait on: poll
    // Events Xlib has already read would not wake poll; let them be handled first.
    if (x_ && XEventsQueued(x_, QueuedAlready) > 0) return;
    pollfd f[2] = {{despertador, POLLIN, 0}, {x_ ? ConnectionNumber(x_) : -1, POLLIN, 0}};
    if (poll(f, 2, ms) > 0 && (f[0].revents & POLLIN)) {
      std::uint64_t n;
      if (read(despertador, &n, sizeof n) < 0) {
        // Nothing was pending after all.
      }
    }
  }

 private:
  Display* x_ = nullptr;
};

int milisegundos_hasta(reloj::time_point t) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - reloj::now()).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

}  // namespace

int ejecutar(const char* nombre, int (*programa)(), const Opciones& opciones) {
  nombre_programa = nombre;
  ajustes = opciones.ajustes;
  ritmo.store(ajustes.ritmo, std::memory_order_relaxed);
  eco = !isatty(STDOUT_FILENO);
  // Left to itself SDL would fall back to an invisible offscreen screen, where the program
  // would wait for a key nobody can press; so only real displays are tried, unless the user
  // names a driver.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || !*driver) {
    if (!hay_pantalla()) {
      explicar_fallo(nullptr);
      return 1;
    }
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wl && *wl ? "wayland,x11" : "x11");
  }
  // A plain shared-memory framebuffer: a GL-backed one would load a software renderer with
  // dozens of threads and tens of megabytes for a 640 x 480 picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours tell a signal from a closed window
  despertador = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  atender_senales();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    explicar_fallo("no se pudo conectar con la pantalla");
    return 1;
  }
  int escala = 1;
  SDL_DisplayMode modo;
  if (SDL_GetDesktopDisplayMode(0, &modo) == 0)
    escala = std::max(1, std::min(modo.w * 9 / 10 / ANCHO, modo.h * 9 / 10 / ALTO));
  Uint32 banderas = SDL_WINDOW_RESIZABLE;
  if (ajustes.pantalla_completa) banderas |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(nombre, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   ANCHO * escala, ALTO * escala, banderas);
  if (!w) {
    explicar_fallo("no se pudo abrir la ventana");
    SDL_Quit();
    return 1;
  }
  poner_icono(w);
  int estado = 0;
  {
    Reposo reposo(w);
    Presentador presentador(w);
    presentador.presentar(true);
    Titulo titulo(w, nombre);
    titulo.poner();
    Medidor medidor;

    const auto inicio = reloj::now();
    auto ultima_inyeccion = inicio;
    std::size_t inyectadas = 0;
    std::thread hilo([&] {
      estado = programa();
      SDL_TLSCleanup();  // SDL keeps per-thread error text; this thread ends here
      programa_terminado.store(true, std::memory_order_release);
      despertar();
    });

    constexpr auto periodo = std::chrono::microseconds(16667);
    auto siguiente = inicio;  // the next frame while the picture may be changing
    bool ventana_cambiada = false;
    int estado_visto = -1;
    while (!programa_terminado.load(std::memory_order_acquire)) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
          pedir_fin();
        } else if (e.type == SDL_WINDOWEVENT) {
          ventana_cambiada = true;  // exposed, resized, shown again...
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat && !es_modificador(e.key.keysym.sym)) {
          const SDL_Keycode k = e.key.keysym.sym;
          empujar_tecla(k > 0 && k < 128 ? static_cast<int>(k) : 0);
        } else if (e.type == SDL_MOUSEWHEEL && e.wheel.y != 0) {
          // The mouse, which the programs never read, sets the machine's pace and the
          // full screen; keys keep their meaning.
          const long r = ritmo.load(std::memory_order_relaxed);
          const bool arriba = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) != (e.wheel.y > 0);
          ritmo.store(arriba ? ritmo_doble(r) : ritmo_mitad(r, medidor.ritmo()),
                      std::memory_order_relaxed);
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
                   e.button.clicks % 2 == 0) {  // each double click, even one right after another
          const bool completa = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(w, completa ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          ventana_cambiada = true;
        }
      }
      if (senal && !terminar.load(std::memory_order_relaxed)) pedir_fin();
      auto ahora = reloj::now();
      while (inyectadas < opciones.teclas_ms.size() &&
             ahora >= inicio + std::chrono::milliseconds(opciones.teclas_ms[inyectadas])) {
        empujar_tecla(13);
        ultima_inyeccion = ahora;
        ++inyectadas;
      }
      titulo.poner();
      medidor.mirar(ms_desde_arranque(), pasos_vistos.load(std::memory_order_relaxed));

      // While the program simulates, a frame every period; while it waits, the picture
      // stands still and is shown once, then again only for the window or a held palette.
      const int estado_ahora = estado_programa.load(std::memory_order_relaxed);
      const bool simula = estado_ahora == SIMULA;
      const bool paleta_debida = presentador.paleta_pendiente() &&
                                 ms_desde_arranque() >= presentador.paleta_libre_desde_ms();
      if (ventana_cambiada || estado_ahora != estado_visto || paleta_debida ||
          (simula && ahora >= siguiente)) {
        presentador.presentar(ventana_cambiada);
        ventana_cambiada = false;
        estado_visto = estado_ahora;
        if (simula) {
          siguiente += periodo;
          if (siguiente < ahora) siguiente = ahora + periodo;
        }
      }
      int ms = simula ? milisegundos_hasta(siguiente) : -1;
      if (presentador.paleta_pendiente()) {
        const int p = static_cast<int>(
            std::max(0.0, presentador.paleta_libre_desde_ms() - ms_desde_arranque()) + 1);
        ms = ms < 0 ? p : std::min(ms, p);
      }
      if (inyectadas < opciones.teclas_ms.size()) {
        const int t =
            milisegundos_hasta(inicio + std::chrono::milliseconds(opciones.teclas_ms[inyectadas]));
        ms = ms < 0 ? t : std::min(ms, t);
      }
      reposo.dormir(ms);
    }
    hilo.join();
    if (opciones.latencia_ms)
      *opciones.latencia_ms =
          std::chrono::duration<double, std::milli>(reloj::now() - ultima_inyeccion).count();
    if (opciones.sondeos) *opciones.sondeos = sondeos;
    if (opciones.espera_ms)
      *opciones.espera_ms = std::chrono::duration<double, std::milli>(esperado).count();
  }
  if (audio) SDL_CloseAudioDevice(audio);
  SDL_DestroyWindow(w);
  SDL_Quit();
  std::fflush(stdout);
  return senal ? 128 + senal : estado;
}

int principal(const char* nombre, int (*programa)(), int argc, char** argv) {
  const Lectura l = leer_opciones(argc, argv, std::getenv("MORVELA_RELOJ"));
  switch (l.orden) {
    case Orden::AYUDA:
      std::fputs(ayuda(nombre).c_str(), stdout);
      return 0;
    case Orden::VERSION:
      std::printf("%s (Morvela) %s\n", nombre, MORVELA_VERSION);
      return 0;
    case Orden::INVALIDA:
      std::fprintf(stderr, "%s: %s\n", nombre, l.error.c_str());
      return 2;
    case Orden::EJECUTAR:
      break;
  }
  if (!l.ignorados.empty()) {
    std::string lista;
    for (const std::string& a : l.ignorados) lista += (lista.empty() ? "«" : ", «") + a + "»";
    std::fprintf(stderr, "%s: aviso: se ignora%s %s (pruebe --help)\n", nombre,
                 l.ignorados.size() > 1 ? "n" : "", lista.c_str());
  }
  Opciones o;
  o.ajustes = l.ajustes;
  const int r = ejecutar(nombre, programa, o);
  // Ended by a signal: die of it once all is tidied, so a shell loop stops as on any
  // program that Ctrl-C ends; the shell sees 130 or 143.
  if (senal) {
    std::signal(senal, SIG_DFL);
    std::raise(senal);
  }
  return r;
}

}  // namespace ventana

}  // namespace mv
