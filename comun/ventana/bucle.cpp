// The window thread: opens the window, starts the program on its own thread, then handles the
// window's events and shows the frames the program's thread hands over, about 60 times a
// second while the picture changes and not at all while it stands still, so presenting never
// stalls the simulation.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "aviso.h"
#include "compartido.h"
#include "descriptores.h"
#include "grafico.h"
#include "icono.h"
#include "presentador.h"
#include "reposo.h"
#include "ritmo.h"
#include "titulo.h"
#include "ventana.h"

namespace mv::ventana {

namespace {

// The installed icon's picture, on the window too.
void poner_icono(SDL_Window* w) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icono_rgba), ICONO_LADO,
                                         ICONO_LADO, 32, ICONO_LADO * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(w, s);
  SDL_FreeSurface(s);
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
                 compartido.arranque.nombre);
    return;
  }
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "%s: no se puede entrar en modo gráfico: %s %s (SDL: %s)\n",
               compartido.arranque.nombre, que, w && *w ? w : (d ? d : ""), SDL_GetError());
}

void alternar_pantalla_completa(SDL_Window* w) {
  const bool completa = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(w, completa ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

std::thread* hilo_programa = nullptr;  // window thread only

int milisegundos_hasta(reloj::time_point t) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - reloj::now()).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

}  // namespace

bool recoger_programa(int ms) {
  for (int i = 0; i < ms && !compartido.programa.terminado.load(std::memory_order_acquire); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!compartido.programa.terminado.load(std::memory_order_acquire)) return false;
  if (hilo_programa && hilo_programa->joinable()) hilo_programa->join();
  return true;
}

namespace {

// What the process and SDL need before any window: the name, the signals, the settings, the
// display. False, having said why, when graphics cannot be entered.
bool preparar(const char* nombre, const Opciones& opciones) {
  compartido.arranque.nombre = nombre;
  // Else the wakeup and the display's connection could take the numbers of closed standard
  // streams, and a text or a message would land inside them.
  ocupar_cerrados();
  // A reader of the texts that goes away (morvela4 | head -c1) is no reason to end: the write
  // fails instead, and the texts stay on the screen only.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor is a file-size limit (ulimit -f): a picture past it fails to save, and says why.
  std::signal(SIGXFSZ, SIG_IGN);
  compartido.arranque.ajustes = opciones.ajustes;
  compartido.ritmo.actual.store(compartido.arranque.ajustes.ritmo, std::memory_order_relaxed);
  if (compartido.arranque.ajustes.reloj_fijo)
    compartido.programa.reloj_sembrado.store(compartido.arranque.ajustes.reloj,
                                             std::memory_order_relaxed);
  compartido.eco = !isatty(STDOUT_FILENO);
  // Left to itself SDL would fall back to an invisible offscreen screen, where the program
  // would wait for a key nobody can press; so only real displays are tried, unless the user
  // names a driver.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || !*driver) {
    if (!hay_pantalla()) {
      explicar_fallo(nullptr);
      return false;
    }
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wl && *wl ? "wayland,x11" : "x11");
  }
  // A plain shared-memory framebuffer: a GL-backed one would load a software renderer with
  // dozens of threads and tens of megabytes for a 640 x 480 picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours tell a signal from a closed window
  compartido.despertador = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  atender_senales();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    explicar_fallo("no se pudo conectar con la pantalla");
    return false;
  }
  return true;
}

// The window, as large as fits the screen in whole steps of the picture. Null, having said
// why and let SDL go, when none opens.
SDL_Window* abrir_ventana(const char* nombre, const Opciones& opciones) {
  if (!preparar(nombre, opciones)) return nullptr;
  int escala = 1;
  SDL_DisplayMode modo;
  if (SDL_GetDesktopDisplayMode(0, &modo) == 0)
    escala = std::max(1, std::min(modo.w * 9 / 10 / ANCHO, modo.h * 9 / 10 / ALTO));
  Uint32 banderas = SDL_WINDOW_RESIZABLE;
  if (compartido.arranque.ajustes.pantalla_completa) banderas |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(nombre, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   opciones.ancho > 0 ? opciones.ancho : ANCHO * escala,
                                   opciones.alto > 0 ? opciones.alto : ALTO * escala, banderas);
  if (!w) {
    explicar_fallo("no se pudo abrir la ventana");
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMaximumSize(w, LADO_MAXIMO, LADO_MAXIMO);
  poner_icono(w);
  return w;
}

// The window thread's rounds while the program runs: the events, the keystrokes injected, the
// title and the picture shown, then the wait until the next thing due.
class Bucle {
 public:
  Bucle(SDL_Window* w, const char* nombre, const Opciones& opciones)
      : w_(w),
        nombre_(nombre),
        opciones_(opciones),
        reposo_(w),
        presentador_(w),
        titulo_(w, nombre) {
    presentador_.presentar(cuadro_actual(), true);
    titulo_.poner();
    inicio_ = ultima_inyeccion_ = reloj::now();  // the injected keystrokes count from here
  }

  // Until the program thread has ended.
  void correr() {
    while (!compartido.programa.terminado.load(std::memory_order_acquire)) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) atender(e);
      if (compartido.fin.senal && !compartido.fin.pedido.load(std::memory_order_relaxed))
        pedir_fin();
      atender_audio();
      inyectar();
      mostrar();
      reposo_.dormir(proxima_espera_ms());
    }
  }

  // Milliseconds from the last injected keystroke until now.
  double desde_la_inyeccion_ms() const {
    return std::chrono::duration<double, std::milli>(reloj::now() - ultima_inyeccion_).count();
  }

 private:
  void atender(const SDL_Event& e) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      pedir_fin();
    } else if (e.type == SDL_WINDOWEVENT) {
      ventana_cambiada_ = true;  // exposed, resized, shown again...
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && !es_modificador(e.key.keysym.sym)) {
      // As in 1999, PrtSc and Pause never reach the program, nor the key that resumes;
      // nor do the keys of today's machines: F11 and Alt+Enter for the full screen,
      // Ctrl+F5 for a picture where the desktop keeps PrtSc, the desktop's Super+key.
      const SDL_Keycode k = e.key.keysym.sym;
      const Uint16 m = e.key.keysym.mod;
      if (k == SDLK_PRINTSCREEN || (k == SDLK_F5 && (m & KMOD_CTRL))) {
        pedir_foto();
      } else if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (m & KMOD_ALT))) {
        alternar_pantalla_completa(w_);
        ventana_cambiada_ = true;
      } else if (m & KMOD_GUI) {
        // The desktop's, even where it has no use for it.
      } else if (compartido.pausa.activa.load(std::memory_order_relaxed))
        pausar(false);
      else if (k == SDLK_PAUSE)
        pausar(true);
      else
        empujar_tecla(k > 0 && k < 128 ? static_cast<int>(k) : 0);
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_RIGHT) {
      // Pause, for keyboards without it.
      pausar(!compartido.pausa.activa.load(std::memory_order_relaxed));
    } else if (e.type == SDL_MOUSEWHEEL && e.wheel.y != 0) {
      // The mouse, which the programs never read, sets the machine's pace and the
      // full screen; keys keep their meaning.
      const long r = compartido.ritmo.actual.load(std::memory_order_relaxed);
      const bool arriba = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) != (e.wheel.y > 0);
      compartido.ritmo.actual.store(arriba ? ritmo_arriba(r) : ritmo_abajo(r, medidor_.ritmo()),
                                    std::memory_order_relaxed);
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_MIDDLE) {
      // The way back to the default.
      compartido.ritmo.actual.store(RITMO_1999, std::memory_order_relaxed);
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
               e.button.clicks % 2 == 0) {  // each double click, even one right after another
      alternar_pantalla_completa(w_);
      ventana_cambiada_ = true;
    }
  }

  // The keystrokes due by now, as if typed.
  void inyectar() {
    const auto ahora = reloj::now();
    while (inyectadas_ < opciones_.teclas_ms.size() &&
           ahora >= inicio_ + std::chrono::milliseconds(opciones_.teclas_ms[inyectadas_])) {
      empujar_tecla(13);
      ultima_inyeccion_ = ahora;
      ++inyectadas_;
    }
  }

  // The title, and in the full screen its lines over the picture; then the picture, if aught
  // changed.
  void mostrar() {
    titulo_.poner();
    medidor_.mirar(ms_desde_arranque(),
                   compartido.ritmo.pasos_vistos.load(std::memory_order_relaxed));

    // In the Pause key's hold the palette shown stays too, held change and all.
    const bool quieta = compartido.pausa.activa.load(std::memory_order_relaxed);
    quieta_ = quieta;
    // In the full screen the title bar is gone: the title's lines go over the picture, with
    // the way back. A change of pace or of what the program does shows them a while; a
    // wait, the hold, a picture's fate or the first seconds' controls keep them up.
    const bool completa = SDL_GetWindowFlags(w_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    const double ahora_ms = ms_desde_arranque();
    EstadoMostrado estado;
    estado.ritmo = compartido.ritmo.actual.load(std::memory_order_relaxed);
    estado.espera = static_cast<Espera>(compartido.programa.espera.load(std::memory_order_relaxed));
    estado.espera_ms = compartido.programa.espera_ms.load(std::memory_order_relaxed);
    estado.en_pausa = quieta;
    double hasta_ms = 0;
    const std::string suceso = aviso_vigente(ahora_ms, hasta_ms);
    const bool controles = controles_visibles(ahora_ms);
    std::string clave = texto_estado(nombre_, estado);
    std::string lineas = clave;
    const long long sembrado = compartido.programa.reloj_sembrado.load(std::memory_order_relaxed);
    if (completa && sembrado >= 0) {
      // The passes as the title gives them, read as often.
      const bool exactos = estado.espera != SIMULA || quieta;
      if (exactos || ahora_ms - pasos_aviso_ms_ >= 250) {
        pasos_aviso_ = compartido.ritmo.pasos_vistos.load(std::memory_order_relaxed);
        pasos_aviso_ms_ = ahora_ms;
      }
      lineas += "\nreloj " + std::to_string(sembrado) + " — " +
                con_miles(exactos ? pasos_aviso_ : redondear_pasos(pasos_aviso_)) + " pasos";
    }
    if (!suceso.empty()) {
      lineas += "\n" + suceso;
      clave += "\n" + suceso;
    }
    if (controles) {
      lineas += std::string("\n") + TEXTO_CONTROLES;
      clave += "\ncontroles";
    }
    lineas += "\nF11 o doble clic: salir de la pantalla completa";
    aviso_.mirar(lineas, estado.espera != SIMULA || quieta || !suceso.empty() || controles,
                 completa, ahora_ms, clave);

    // A new frame, the window, a held palette or the notice; nothing while all stands still.
    presentador_.congelar(quieta);
    presentador_.presentar(cuadro_actual(), ventana_cambiada_, aviso_.texto(), aviso_.opacidad());
    ventana_cambiada_ = false;
  }

  // Until the first thing due: the notice's fade, the title's next change, a held palette
  // change, the next injected keystroke; -1 when nothing is, and only an event wakes us.
  int proxima_espera_ms() const {
    int ms = aviso_.proximo_ms(ms_desde_arranque());
    if (titulo_.proxima_ms() >= 0) {
      const int t = static_cast<int>(std::max(0.0, titulo_.proxima_ms() - ms_desde_arranque()) + 1);
      ms = ms < 0 ? t : std::min(ms, t);
    }
    if (!quieta_ && presentador_.paleta_pendiente()) {
      const int p = static_cast<int>(
          std::max(0.0, presentador_.paleta_libre_desde_ms() - ms_desde_arranque()) + 1);
      ms = ms < 0 ? p : std::min(ms, p);
    }
    if (inyectadas_ < opciones_.teclas_ms.size()) {
      const int t =
          milisegundos_hasta(inicio_ + std::chrono::milliseconds(opciones_.teclas_ms[inyectadas_]));
      ms = ms < 0 ? t : std::min(ms, t);
    }
    return ms;
  }

  SDL_Window* w_;
  const char* nombre_;
  const Opciones& opciones_;
  Reposo reposo_;
  Presentador presentador_;
  Titulo titulo_;
  Medidor medidor_;
  Aviso aviso_;
  reloj::time_point inicio_, ultima_inyeccion_;
  std::size_t inyectadas_ = 0;
  bool ventana_cambiada_ = false;
  bool quieta_ = false;            // the hold, as the picture was last shown
  std::uint64_t pasos_aviso_ = 0;  // the passes the full screen's notice gives
  double pasos_aviso_ms_ = -1e9;
};

}  // namespace

int ejecutar(const char* nombre, int (*programa)(), const Opciones& opciones) {
  SDL_Window* w = abrir_ventana(nombre, opciones);
  if (!w) return 1;
  int salida = 0;
  {
    Bucle bucle(w, nombre, opciones);
    std::thread hilo([&] {
      salida = programa();
      SDL_TLSCleanup();  // SDL keeps per-thread error text; this thread ends here
      compartido.programa.terminado.store(true, std::memory_order_release);
      despertar();
    });
    hilo_programa = &hilo;
    bucle.correr();
    if (hilo.joinable()) hilo.join();
    hilo_programa = nullptr;
    despedirse();
    if (opciones.latencia_ms) *opciones.latencia_ms = bucle.desde_la_inyeccion_ms();
    if (opciones.pasos) *opciones.pasos = pasos_hechos();
    if (opciones.espera_ms)
      *opciones.espera_ms = std::chrono::duration<double, std::milli>(tiempo_esperado()).count();
  }
  cerrar_audio();
  SDL_DestroyWindow(w);
  SDL_Quit();
  std::fflush(stdout);
  return compartido.fin.senal ? 128 + compartido.fin.senal : salida;
}

}  // namespace mv::ventana
