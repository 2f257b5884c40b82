// An animated GIF of the headless screen, written frame by frame as the run goes, so a long
// time-lapse never sits in memory. Only what changed since the previous frame is encoded,
// except when the colours moved: then the whole screen goes out under its own colour map.
// The GIF is what people share, so by default it keeps the window's flash limit: a frame that
// changes the colours of the whole screen comes more than a third of a second after the last
// one that did, the frame before it held on for longer. Every frame is kept as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parpadeo.h"
#include "provisional.h"

struct GifFileType;

namespace mv::foto {

class Lzw;

class Animacion {
 public:
  Animacion();
  Animacion(const Animacion&) = delete;
  Animacion& operator=(const Animacion&) = delete;
  ~Animacion();

  // Opens a temporary file beside ruta; nothing shows under ruta until cerrar succeeds.
  // False with errno set. Without limitar every frame lasts just what cuadro says.
  bool abrir(const std::string& ruta, int escala, bool limitar = true);
  // Adds the screen as it stands, shown for retardo hundredths of a second, or more where the
  // next frame's colours must wait their turn.
  bool cuadro(int retardo);
  // Ends the file and puts it in place. On failure nothing is left behind, and errno says
  // what failed first, here or in an earlier frame.
  bool cerrar();
  // Drops the temporary file.
  void abandonar();

  long cuadros() const { return cuadros_; }
  bool fallo() const { return fallo_; }
  double segundos() const { return segundos_; }  // spent in cuadro()

 private:
  bool escribir(int retardo);
  // The frame still held: its delay, made longer if the colours that follow need it, goes
  // in, and the bytes out to the file. The colours that follow are shown at its end.
  bool soltar(const std::uint8_t rgb[16][3]);
  void vaciar();
  static int salida(GifFileType* gif, const std::uint8_t* datos, int n);

  GifFileType* gif_ = nullptr;
  Provisional archivo_;
  int error_ = 0;  // errno of the first failure
  int escala_ = 1;
  long cuadros_ = 0;
  bool fallo_ = false;
  double segundos_ = 0;
  std::vector<std::uint8_t> previo_, fila_;
  std::uint8_t global_[16][3] = {}, anterior_[16][3] = {};
  std::uint64_t dac_ = 0;
  std::unique_ptr<Lzw> lzw_;
  // giflib's bytes wait here until the frame they end with is let go: its delay is known
  // only when the next frame comes.
  std::vector<std::uint8_t> cola_;
  std::size_t gce_ = 0;   // where the held frame's control extension starts in cola_
  int retardo_ = 0;       // the held frame's delay, hundredths
  double inicio_ms_ = 0;  // when playback shows it
  bool limitar_ = true;
  std::optional<Parpadeo> parpadeo_;
};

}  // namespace mv::foto
