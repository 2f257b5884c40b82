/*
 * Holds the one state object both threads share, the millisecond clock their deadlines are
 * measured on, and the closing report. At the end, despedirse saves a picture still pending, then
 * prints its outcome and the recipe. linea_receta builds that recipe from the pass count and the
 * seeded clock.
 */
#include "compartido.h"

#include <cstdio>

#include "ritmo.h"

namespace mv::ventana {

Compartido compartido;

namespace {
const reloj::time_point arranque = reloj::now();
}

double ms_desde_arranque() {
  return std::chrono::duration<double, std::milli>(reloj::now() - arranque).count();
}

std::string linea_receta() {
  const std::string n = compartido.arranque.nombre;
  if (!compartido.programa.simulando.load(std::memory_order_relaxed))
    return n + ": terminó en la portada, sin dibujo que rehacer";
  // pasos_hechos adds the countdown's pending passes to a plain, unlocked total, so a call while
  // the program thread runs would race.
  const auto pasos = static_cast<std::uint64_t>(pasos_hechos());
  const std::string cuantos = con_miles(pasos) + (pasos == 1 ? " paso" : " pasos");
  const long long s = compartido.programa.reloj_sembrado.load(std::memory_order_relaxed);
  if (s < 0) return n + ": " + cuantos + ", sin reloj tomado";
  return n + ": reloj " + std::to_string(s) + ", " + cuantos + " (morvelafoto " + n + " --reloj " +
         std::to_string(s) + " --pasos " + std::to_string(pasos) + ")";
}

bool controles_visibles(double ahora_ms) {
  return ahora_ms < CONTROLES_MS && !compartido.programa.simulando.load(std::memory_order_relaxed);
}

void despedirse() {
  // Goes first because guardar_foto leaves the text that aviso_final returns.
  if (compartido.foto.pedida.load(std::memory_order_relaxed)) guardar_foto(pasos_hechos(), true);
  const std::string f = aviso_final();
  if (!f.empty()) std::fprintf(stderr, "%s: %s\n", compartido.arranque.nombre, f.c_str());
  if (compartido.arranque.receta_al_salir) std::fprintf(stderr, "%s\n", linea_receta().c_str());
}

std::string latin1(const std::string& t) {
  std::string l;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      l += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < t.size()) {
      // The lead byte's low two bits become the top two: ó, C3 B3, gives C0 | 33 = F3.
      l += static_cast<char>((c & 3) << 6 | (static_cast<unsigned char>(t[++i]) & 0x3F));
    } else {
      // Skipping the continuation bytes keeps it to one dash per character.
      l += '-';
      while (i + 1 < t.size() && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return l;
}

}  // namespace mv::ventana
