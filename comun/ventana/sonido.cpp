// The speaker: a square wave through SDL's audio, opened at the first beep. SDL is set up on the
// window thread only, so the program's first beep asks that thread to open it and waits.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "compartido.h"
#include "grafico.h"

namespace mv {

namespace {

std::atomic<int> frecuencia{0};  // set by the program thread, read by SDL's audio thread
SDL_AudioDeviceID audio = 0;
std::string aviso_audio;
// The program thread's request and the window thread's answer, under pedido_m.
std::mutex pedido_m;
std::condition_variable pedido_cv;
bool pedido = false, probado = false;
bool probado_programa = false;  // the program thread's own copy of probado
int muestras_s = 44100;
double fase = 0;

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
  SinErrores silencio;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec deseado{}, obtenido{};
    deseado.freq = 44100;
    deseado.format = AUDIO_S16SYS;
    deseado.channels = 1;
    deseado.samples = 512;
    deseado.callback = generar_audio;
    audio = SDL_OpenAudioDevice(nullptr, 0, &deseado, &obtenido, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio != 0) {
      muestras_s = obtenido.freq;
      SDL_PauseAudioDevice(audio, 0);
      return;
    }
  }
  aviso_audio = SDL_GetError();
}

}  // namespace

void sound(int hz) {
  if (!probado_programa) {
    std::unique_lock<std::mutex> l(pedido_m);
    pedido = true;
    ventana::despertar();
    pedido_cv.wait(l, [] { return probado || ventana::compartido.fin.pedido.load(); });
    probado_programa = probado;
    if (probado && !audio)
      std::fprintf(stderr, "%s: aviso: sin sonido (%s)\n", ventana::compartido.arranque.nombre,
                   aviso_audio.c_str());
  }
  frecuencia.store(hz, std::memory_order_relaxed);
}

void nosound() {
  frecuencia.store(0, std::memory_order_relaxed);
}

void ventana::atender_audio() {
  {
    std::lock_guard<std::mutex> l(pedido_m);
    if (!pedido || probado) return;
  }
  abrir_audio();
  {
    std::lock_guard<std::mutex> l(pedido_m);
    probado = true;
  }
  pedido_cv.notify_all();
}

void ventana::soltar_audio() {
  // The window is going: a program waiting for its first beep goes on without it.
  { std::lock_guard<std::mutex> l(pedido_m); }
  pedido_cv.notify_all();
}

void ventana::cerrar_audio() {
  if (audio) SDL_CloseAudioDevice(audio);
  audio = 0;
}

}  // namespace mv
