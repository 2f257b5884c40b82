/*
 * Measures distances from the screen's centre, finds text in a picture of the screen and parses
 * what the programs wrote. Text is matched cell by cell against the font's bitmaps, so one stray
 * pixel in a cell hides it. The pixel checks take a Foto, so they also work on a screen wiped
 * since.
 */
#include "ayuda.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grafico.h"

namespace mv {
extern const std::uint8_t fuente8x16[256][16];
}

namespace troncos {

int centro_x() {
  return mv::getmaxx() / 2;
}
int centro_y() {
  return mv::getmaxy() / 2;
}
bool es_centro(int x, int y) {
  return x == centro_x() && y == centro_y();
}
int dist_caja(int x, int y) {
  return std::max(std::abs(x - centro_x()), std::abs(y - centro_y()));
}
double dist(int x, int y) {
  return std::hypot(x - centro_x(), y - centro_y());
}

std::vector<Punto> encendidos() {
  return encendidos(foto());
}

namespace {

bool celda(const Foto& f, int col, int fila, unsigned char c) {
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b) {
      // The top bit is the leftmost pixel. Dark pixels are compared too, and lit ones must have
      // colour 15.
      const int esperado = (mv::fuente8x16[c][r] & (0x80 >> b)) ? 15 : 0;
      if (f[(fila * 16 + r) * mv::ANCHO + col * 8 + b] != esperado) return false;
    }
  return true;
}

}  // namespace

constexpr int COLUMNAS = mv::ANCHO / 8, FILAS = mv::ALTO / 16;

bool muestra_texto_en(const Foto& f, const std::string& s, int col, int fila) {
  if (col < 0 || fila < 0 || fila >= FILAS || col + static_cast<int>(s.size()) > COLUMNAS)
    return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!celda(f, col + static_cast<int>(i), fila, static_cast<unsigned char>(s[i]))) return false;
  return true;
}

bool muestra_texto(const Foto& f, const std::string& s) {
  for (int fila = 0; fila < FILAS; ++fila)
    for (int col = 0; col < COLUMNAS; ++col)
      if (muestra_texto_en(f, s, col, fila)) return true;
  return false;
}

namespace {

bool numero(const std::string& s, std::size_t desde) {
  // No leading zero, so neither 0 nor 07 counts as a number.
  if (desde >= s.size() || s[desde] < '1' || s[desde] > '9') return false;
  for (std::size_t i = desde; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

bool numeros_tras_espacio(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    // In " 27 36" the first number ends at 3, where the next turn starts; two spaces in a row
    // leave an empty number and fail.
    const std::size_t fin = std::min(s.find(' ', i + 1), s.size());
    if (s[i] != ' ' || !numero(s.substr(0, fin), i + 1)) return false;
    i = fin;
  }
  return true;
}

int radio_informado(const std::string& s) {
  const std::string prefijo = "radio= ";
  if (s.compare(0, prefijo.size(), prefijo) != 0 || !numero(s, prefijo.size())) return -1;
  return std::stoi(s.substr(prefijo.size()));
}

mv::simulado::Guion guion(long segundos, std::vector<long> despues_de_la_tarjeta) {
  mv::simulado::Guion g;
  g.segundos = segundos;
  g.teclas.push_back(0);
  g.teclas.insert(g.teclas.end(), despues_de_la_tarjeta.begin(), despues_de_la_tarjeta.end());
  return g;
}

std::string texto_tras_tarjeta(int (*programa)(), const mv::simulado::Resultado& r) {
  // Ending before the first pass leaves the card's text alone.
  const std::string tarjeta = mv::simulado::correr(programa, guion(0, {0})).texto;
  // The card run starts at second 0, so the card's text must not depend on the clock. The marker
  // fails numeros_tras_espacio, as it does not start with a space.
  if (r.texto.compare(0, tarjeta.size(), tarjeta) != 0) return "<sin tarjeta>";
  return r.texto.substr(tarjeta.size());
}

}  // namespace troncos
