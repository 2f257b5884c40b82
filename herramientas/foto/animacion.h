// An animated GIF of the headless screen, written frame by frame as the run goes, so a long
// time-lapse never sits in memory. Only what changed since the previous frame is encoded,
// except when the colours moved: then the whole screen goes out under its own colour map.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  // False with errno set.
  bool abrir(const std::string& ruta, int escala);
  // Adds the screen as it stands, shown for retardo hundredths of a second.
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
};

}  // namespace mv::foto
