/*
 * Turns the samples of one run into a CSV table or an SVG plot. Curvas picks the format from the
 * extension in abrir; as CSV, anotar writes each row at once, and as SVG it stores the samples,
 * which cerrar hands to dibujo. There the extremes decide between linear and logarithmic scales,
 * and frames, markers and curves are added as text. A write error is kept in fallo_ and error_ and
 * reported by cerrar, so its result has to be checked.
 */
#include "curvas.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "informe.h"

namespace mv::foto {

namespace {

// Page geometry in SVG units, y growing downward. With two panels the first spans 80 to 310 and
// the second 420 to 650, and the page ends 90 below the last one, at 740.
constexpr double ANCHO = 800, IZQUIERDA = 100, DERECHA = 740;
constexpr double ALTO_PANEL = 230, ESPACIO = 110;  // a panel, and what lies between two
constexpr double ARRIBA = 80;                      // the first panel's top

// 10 with the exponent in superscript digits, past what grouping keeps short.
std::string potencia(int e) {
  if (e <= 6) return agrupado(std::lround(std::pow(10.0, e)));
  static const char* const sup[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string r = "10";
  // The lookup takes digits only, with no place for a minus sign. Exponents are not negative here
  // because log scales are fed counts of at least 1.
  for (char c : std::to_string(e)) r += sup[c - '0'];
  return r;
}

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// Works character by character, so the & of an entity just produced is not escaped a second time.
std::string escapado(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

// One axis: en maps a..b linearly onto p0..p1, taking log10 first when log is set. p0 may exceed
// p1, which the vertical axes use to put larger values higher. With a = 0, b = 1400, p0 = 310 and
// p1 = 80, the value 700 falls at 195.
struct Eje {
  bool log = false;
  double a = 0, b = 1;    // the values at both ends; exponents of ten on a log scale
  double p0 = 0, p1 = 1;  // where they fall on the page
  struct Marca {
    double v;
    std::string texto;
  };
  std::vector<Marca> marcas;

  // Zero has no place on a log scale, where log10 gives minus infinity; curva and dibujo ask this
  // before calling en.
  bool cabe(double v) const { return !log || v > 0; }
  double en(double v) const {
    const double t = log ? std::log10(v) : v;
    return p0 + (t - a) / (b - a) * (p1 - p0);
  }
};

// From 0 to the largest value, in steps of 1, 2 or 5 times a power of ten, about five of
// them; or on a log scale, each power of ten marked. redondear takes the ends out to the next
// step or power of ten; else they are the values themselves.
Eje eje(bool log, double menor, double mayor, double p0, double p1, bool redondear) {
  Eje e;
  e.log = log;
  e.p0 = p0;
  e.p1 = p1;
  if (log) {
    // Needs menor above zero, which dibujo makes sure of before it chooses log.
    e.a = std::log10(menor);
    e.b = std::log10(mayor);
    if (redondear) e.a = std::floor(e.a), e.b = std::ceil(e.b);
    // A single value, say 10 to 10, would make en divide by zero, so a decade is added.
    if (e.b <= e.a) e.b = e.a + 1;
    // The tolerance keeps a mark at an end whose logarithm comes out a hair off a whole number.
    // For 50 to 8000 without rounding, the ends are 1.70 and 3.90 and the marks are 100 and 1000.
    for (int k = static_cast<int>(std::ceil(e.a - 1e-9)); k <= e.b + 1e-9; ++k)
      e.marcas.push_back({std::pow(10.0, k), potencia(k)});
    return e;
  }
  // With nothing above zero the logarithm below would not be finite, so the axis runs to 1.
  if (mayor <= 0) mayor = 1;
  // For 1234, a fifth is 246.8 and base is 100: 12.3 steps of 100 are too many, 6.2 steps of 200
  // fit, and a rounded axis ends at 1400.
  const double base = std::pow(10.0, std::floor(std::log10(mayor / 5)));
  // Stays in force when even steps of 5 are more than seven: for 40, base is 1, 40 / 5 is 8, and
  // the step is 10.
  double paso = base * 10;
  for (double f : {1.0, 2.0, 5.0})
    if (mayor / (base * f) <= 7) {
      paso = base * f;
      break;
    }
  if (paso < 1) paso = 1;  // every measure counts whole things
  e.a = 0;
  e.b = redondear ? std::ceil(mayor / paso) * paso : mayor;
  for (double v = 0; v <= e.b + paso * 1e-9; v += paso)
    e.marcas.push_back({v, agrupado(std::lround(v))});
  return e;
}

struct Panel {
  double arriba, abajo;
  std::string nombre, id;
};

// One curve over the samples, broken where a sample has no value or none the scale shows.
std::string curva(const std::vector<Muestra>& m, const Eje& x, const Eje& y,
                  double (*valor)(const Muestra&), const char* color) {
  // Reaches of 5, 7, -1 and 9 give one polyline of two points and another of one, so a gap is
  // never bridged by a line.
  std::string r, puntos;
  auto cerrar_tramo = [&] {
    if (!puntos.empty())
      r += "<polyline fill=\"none\" stroke=\"" + std::string(color) +
           "\" stroke-width=\"1.5\" points=\"" + puntos + "\"/>\n";
    puntos.clear();
  };
  for (const Muestra& s : m) {
    const double v = valor(s);
    if (v < 0 || !x.cabe(static_cast<double>(s.pasos)) || !y.cabe(v)) {
      cerrar_tramo();
      continue;
    }
    if (!puntos.empty()) puntos += ' ';
    puntos += num(x.en(static_cast<double>(s.pasos))) + "," + num(y.en(v));
  }
  cerrar_tramo();
  return r;
}

// Grid lines go through the same en as the curves, so both agree. The panel's id and name and the
// mark texts are inserted unescaped, so they must stay free of markup characters.
std::string ejes(const Eje& x, const Eje& y, const Panel& p) {
  std::string r = "<g class=\"panel\" id=\"" + p.id + "\">\n";
  r += "<rect x=\"" + num(IZQUIERDA) + "\" y=\"" + num(p.arriba) + "\" width=\"" +
       num(DERECHA - IZQUIERDA) + "\" height=\"" + num(p.abajo - p.arriba) +
       "\" fill=\"none\" stroke=\"#888\"/>\n";
  for (const auto& m : x.marcas) {
    const double px = x.en(m.v);
    r += "<line x1=\"" + num(px) + "\" y1=\"" + num(p.arriba) + "\" x2=\"" + num(px) + "\" y2=\"" +
         num(p.abajo) + "\" stroke=\"#eee\"/>\n";
    r += "<text x=\"" + num(px) + "\" y=\"" + num(p.abajo + 18) + "\" text-anchor=\"middle\">" +
         m.texto + "</text>\n";
  }
  for (const auto& m : y.marcas) {
    const double py = y.en(m.v);
    r += "<line x1=\"" + num(IZQUIERDA) + "\" y1=\"" + num(py) + "\" x2=\"" + num(DERECHA) +
         "\" y2=\"" + num(py) + "\" stroke=\"#eee\"/>\n";
    r += "<text x=\"" + num(IZQUIERDA - 6) + "\" y=\"" + num(py + 4) + "\" text-anchor=\"end\">" +
         m.texto + "</text>\n";
  }
  const double medio = (p.arriba + p.abajo) / 2;
  r += "<text class=\"eje\" x=\"" + num((IZQUIERDA + DERECHA) / 2) + "\" y=\"" + num(p.abajo + 40) +
       "\" text-anchor=\"middle\">Pasadas</text>\n";
  r += "<text class=\"eje\" x=\"24\" y=\"" + num(medio) + "\" text-anchor=\"middle\" " +
       "transform=\"rotate(-90 24 " + num(medio) + ")\">" + p.nombre + "</text>\n";
  return r + "</g>\n";
}

}  // namespace

std::string dibujo(const std::string& titulo, const std::vector<Muestra>& m) {
  // The smallest values skip zeros, because a log axis cannot start there, and 0 means none found.
  // mayor_radio starts at -1 and stays negative when no sample has a reach.
  long mayor_pasos = 0, menor_pasos = 0, mayor_luz = 0, menor_luz = 0, mayor_radio = -1;
  long menor_radio = 0;
  for (const Muestra& s : m) {
    mayor_pasos = std::max(mayor_pasos, s.pasos);
    if (s.pasos > 0 && (menor_pasos == 0 || s.pasos < menor_pasos)) menor_pasos = s.pasos;
    mayor_luz = std::max(mayor_luz, s.encendidos);
    if (s.encendidos > 0 && (menor_luz == 0 || s.encendidos < menor_luz)) menor_luz = s.encendidos;
    mayor_radio = std::max<long>(mayor_radio, s.radio);
    if (s.radio > 0 && (menor_radio == 0 || s.radio < menor_radio)) menor_radio = s.radio;
  }
  // Growth without restarts reads best on log-log axes, where a power law is a straight line;
  // restarts, and runs too short to span two decades, read better on linear ones.
  const bool reinicia = !m.empty() && m.back().reinicios > m.front().reinicios;
  // With the first passes at 50, a run up to 4999 stays linear and one up to 5000 can be log.
  // Where a reach was measured, one above zero is needed too, as its panel shares the choice of
  // scale.
  const bool log = !reinicia && menor_pasos > 0 && mayor_pasos >= 100 * menor_pasos &&
                   menor_luz > 0 && (mayor_radio < 0 || menor_radio > 0);
  const bool con_radio = mayor_radio >= 0;

  // ys is filled in the same order as paneles, and the drawing loop pairs the two by index.
  std::vector<Panel> paneles = {{ARRIBA, ARRIBA + ALTO_PANEL, "Píxeles encendidos", "encendidos"}};
  if (con_radio)
    paneles.push_back({ARRIBA + ALTO_PANEL + ESPACIO, ARRIBA + 2 * ALTO_PANEL + ESPACIO,
                       "Alcance desde el centro (píxeles)", "alcance"});
  const double alto = paneles.back().abajo + 90;

  // The horizontal axis ends at the last value itself, so the curves reach the right edge. The
  // vertical ones are rounded outwards and run from abajo to arriba.
  const Eje x = eje(log, static_cast<double>(menor_pasos), static_cast<double>(mayor_pasos),
                    IZQUIERDA, DERECHA, false);
  std::vector<Eje> ys = {eje(log, static_cast<double>(menor_luz), static_cast<double>(mayor_luz),
                             paneles[0].abajo, paneles[0].arriba, true)};
  if (con_radio)
    ys.push_back(eje(log, static_cast<double>(menor_radio), static_cast<double>(mayor_radio),
                     paneles[1].abajo, paneles[1].arriba, true));

  std::string r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  r += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(ANCHO) + "\" height=\"" +
       num(alto) + "\" viewBox=\"0 0 " + num(ANCHO) + " " + num(alto) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  r += "<title>" + escapado(titulo) + "</title>\n";
  r += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  r += "<text x=\"" + num(ANCHO / 2) + "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" +
       escapado(titulo) + "</text>\n";
  std::string nota = log ? "escala logarítmica en los dos ejes" : "escala lineal";
  if (reinicia) nota += "; en rojo, los reinicios";
  if (!m.empty() && m.back().paletas > m.front().paletas)
    nota += "; en naranja, arriba, los cambios de paleta";
  if (!con_radio) nota += "; sin tronco, el alcance no se mide";
  r += "<text x=\"" + num(ANCHO / 2) + "\" y=\"48\" text-anchor=\"middle\" fill=\"#555\">" + nota +
       "</text>\n";

  for (std::size_t k = 0; k < paneles.size(); ++k) r += ejes(x, ys[k], paneles[k]);

  // Restarts across every panel, palette changes along the top of the first.
  for (std::size_t i = 1; i < m.size(); ++i) {
    if (!x.cabe(static_cast<double>(m[i].pasos))) continue;
    const double px = x.en(static_cast<double>(m[i].pasos));
    // reinicios is compared with the sample before, so the line stands at the first sample that
    // shows the rise, and several restarts between two samples share one line.
    if (m[i].reinicios > m[i - 1].reinicios)
      for (const Panel& p : paneles)
        r += "<line class=\"reinicio\" x1=\"" + num(px) + "\" y1=\"" + num(p.arriba) + "\" x2=\"" +
             num(px) + "\" y2=\"" + num(p.abajo) +
             "\" stroke=\"#d22\" stroke-dasharray=\"4 3\"/>\n";
    if (m[i].paletas > m[i - 1].paletas)
      r += "<line class=\"paleta\" x1=\"" + num(px) + "\" y1=\"" + num(paneles[0].arriba) +
           "\" x2=\"" + num(px) + "\" y2=\"" + num(paneles[0].arriba + 8) +
           "\" stroke=\"#e80\"/>\n";
  }
  // Later SVG elements paint over earlier ones, so the curves come after the grid and the markers.
  r += curva(
      m, x, ys[0], [](const Muestra& s) { return static_cast<double>(s.encendidos); }, "#1a5fb4");
  if (con_radio)
    r += curva(
        m, x, ys[1], [](const Muestra& s) { return static_cast<double>(s.radio); }, "#26a269");
  return r + "</svg>\n";
}

bool Curvas::abrir(const std::string& ruta, const std::string& titulo) {
  const auto punto = ruta.rfind('.');
  // Case is ignored, so plot.SVG is drawn too; any other ending gives CSV.
  svg_ = punto != std::string::npos && strcasecmp(ruta.c_str() + punto, ".svg") == 0;
  titulo_ = titulo;
  // Samples and errors of an earlier use are dropped, so the object can be opened again.
  muestras_.clear();
  fallo_ = false;
  error_ = 0;
  if (!archivo_.abrir(ruta)) return false;
  // A failed header does not make abrir return false: the failure waits in fallo_ for cerrar.
  if (!svg_ && std::fputs("pasos,encendidos,radio,reinicios,paletas\n", archivo_.flujo()) < 0) {
    fallo_ = true;
    error_ = errno;
  }
  return true;
}

void Curvas::anotar(const Muestra& m) {
  if (svg_) {
    muestras_.push_back(m);
    return;
  }
  // Nothing is written after the first failure, so error_ keeps the errno of that one.
  if (fallo_) return;
  const std::string radio = m.radio < 0 ? "-" : std::to_string(m.radio);
  if (std::fprintf(archivo_.flujo(), "%ld,%ld,%s,%ld,%ld\n", m.pasos, m.encendidos, radio.c_str(),
                   m.reinicios, m.paletas) < 0) {
    fallo_ = true;
    error_ = errno;
  }
}

bool Curvas::cerrar() {
  if (!archivo_.flujo()) {
    errno = EBADF;
    return false;
  }
  if (svg_ && !fallo_) {
    const std::string s = dibujo(titulo_, muestras_);
    if (std::fwrite(s.data(), 1, s.size(), archivo_.flujo()) != s.size()) {
      fallo_ = true;
      error_ = errno;
    }
  }
  if (fallo_) {
    archivo_.abandonar();
    // errno is set after abandonar, whose own calls could change it; EIO is used when the failure
    // left none.
    errno = error_ ? error_ : EIO;
    return false;
  }
  return archivo_.terminar();
}

}  // namespace mv::foto
