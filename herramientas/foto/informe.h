// What the tool tells: the progress line on a terminal, its messages, the summary lines on
// standard output and the «medida» line.
#pragma once

#include <chrono>
#include <string>

#include "ajustes.h"
#include "opciones.h"

namespace mv::foto {

using Reloj = std::chrono::steady_clock;

// The progress line, on standard error when it is a terminal.
class Progreso {
 public:
  Progreso(std::string que, long total) : que_(std::move(que)), total_(total), t0_(Reloj::now()) {}
  void ver(long hechos);  // passes done, passes per second, time left
  static void galeria(const char* programa, long hechas, long total, double segundos);
  // hechas of total things, nuevas of them in this many seconds: the rate and the time left.
  static void cuenta(const char* que, long hechas, long total, const char* cosas, long nuevas,
                     double segundos);
  static void borrar();  // clears the line if one is shown

 private:
  std::string que_;
  long total_;
  Reloj::time_point t0_;
};

// "morvelafoto: MENSAJE" on standard error, on a line of its own.
void aviso(const std::string& mensaje);
// That a file could not be written, and why.
void fallo_al_escribir(const std::string& ruta, int error);

// Summary lines on standard output, whole; false with errno set when they could not go out.
bool resumen(const std::string& lineas);
// All of s to fd; false with errno set.
bool escribir_todo(int fd, const std::string& s);

// mas: further fields, each after a space.
void medida(const Encargo& o, long corridas, long pasos, double segundos, double gif,
            const std::string& mas = "");

std::string cifra(double v, int decimales);
// "45 s", "12 min 5 s", "3 h 20 min".
std::string duracion(double segundos);
// "1 234 567", grouped with no-break spaces as Spanish writes them.
std::string agrupado(long v);

}  // namespace mv::foto
