/*
 * Turns a run's summary into one line of key=value fields and reads such a line back. Printing and
 * reading share one table of names, whose order also fixes the place of each value. Reading cuts
 * the text into fields, converts them, then prints the result again and compares it with the
 * input.
 */
#include "resumen.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "informe.h"

namespace mv::foto {

const std::array<const char*, CAMPOS> NOMBRES_CAMPOS = {"programa",   "reloj",   "pasos",
                                                        "encendidos", "radio",   "radio_impreso",
                                                        "reinicios",  "paletas", "dimension"};

namespace {

std::string o_guion(const std::optional<long>& v) {
  return v ? std::to_string(*v) : "-";
}

// A whole number, all of v.
bool leer_numero(const std::string& v, long& x) {
  // from_chars stops at the first character it cannot use, so "12x" leaves p short of the end and
  // fails.
  const auto [p, e] = std::from_chars(v.data(), v.data() + v.size(), x);
  return e == std::errc() && p == v.data() + v.size();
}

// For "-" x is left as it was, so the caller must pass it empty.
bool leer_numero(const std::string& v, std::optional<long>& x) {
  if (v == "-") return true;
  long n = 0;
  if (!leer_numero(v, n)) return false;
  x = n;
  return true;
}

}  // namespace

std::array<std::string, CAMPOS> valores(const Resumen& r) {
  return {r.programa,
          std::to_string(r.reloj),
          std::to_string(r.pasos),
          std::to_string(r.encendidos),
          o_guion(r.radio),
          o_guion(r.radio_impreso),
          std::to_string(r.reinicios),
          std::to_string(r.paletas),
          r.dimension ? cifra(*r.dimension, 3) : "-"};
}

std::string linea(const Resumen& r) {
  const std::array<std::string, CAMPOS> v = valores(r);
  std::string s;
  for (std::size_t k = 0; k < CAMPOS; ++k)
    s += std::string(k ? " " : "") + NOMBRES_CAMPOS[k] + "=" + v[k];
  return s + "\n";
}

std::optional<Resumen> leer_resumen(const std::string& texto) {
  if (texto.empty() || texto.back() != '\n') return std::nullopt;
  std::array<std::string, CAMPOS> v;
  std::size_t i = 0;
  for (std::size_t k = 0; k < CAMPOS; ++k) {
    const std::size_t fin = texto.find(k + 1 < CAMPOS ? ' ' : '\n', i);
    if (fin == std::string::npos) return std::nullopt;
    const std::size_t n = std::strlen(NOMBRES_CAMPOS[k]);
    // The length test comes first and keeps the index of '=' inside the field. For "reloj=7" n is
    // 5 and the field 7 long, the least allowed: the value is the one character after '='.
    if (fin - i < n + 2 || texto.compare(i, n, NOMBRES_CAMPOS[k]) != 0 || texto[i + n] != '=')
      return std::nullopt;
    v[k] = texto.substr(i + n + 1, fin - i - n - 1);
    i = fin + 1;
  }
  // Anything after the first newline, such as a second line, is refused.
  if (i != texto.size()) return std::nullopt;
  Resumen r;
  r.programa = v[0];
  if (!leer_numero(v[1], r.reloj) || r.reloj < 0 || r.reloj > 4294967295L ||
      !leer_numero(v[2], r.pasos) || !leer_numero(v[3], r.encendidos) ||
      !leer_numero(v[4], r.radio) || !leer_numero(v[5], r.radio_impreso) ||
      !leer_numero(v[6], r.reinicios) || !leer_numero(v[7], r.paletas))
    return std::nullopt;
  if (v[8] != "-") {
    double d = 0;
    const auto [p, e] =
        std::from_chars(v[8].data(), v[8].data() + v[8].size(), d, std::chars_format::fixed);
    // Fixed format takes no exponent, so "1e3" stops at the e; "inf" and "nan" do parse and are
    // refused here.
    if (e != std::errc() || p != v[8].data() + v[8].size() || !std::isfinite(d))
      return std::nullopt;
    r.dimension = d;
  }
  // Printed again, it must read the same: no other spelling of a number gets through.
  if (linea(r) != texto) return std::nullopt;
  return r;
}

}  // namespace mv::foto
