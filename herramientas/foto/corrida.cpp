#include "corrida.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "curvas.h"
#include "destinos.h"
#include "grafico.h"
#include "imagen.h"
#include "informe.h"
#include "marco.h"
#include "medidas.h"
#include "plataforma.h"
#include "provisional.h"
#include "simulado.h"
#ifdef MORVELA_GIF
#include "animacion.h"
#endif

namespace mv::foto {

namespace {

constexpr int RETARDO = 4;  // hundredths of a second per frame
constexpr int RETARDO_FINAL = 300;
constexpr long CADA_AVANCE = 1L << 20;

// Programs that grow a trunk from the centre of the screen.
bool de_tronco(const Programa* p) {
  const std::string_view n = p->nombre;
  return n == "morvela3" || n == "morvela4" || n == "morvela41" || n == "morvela5";
}

// The last number the program wrote after its title card, if any.
std::optional<long> ultimo_numero(const std::string& texto) {
  const std::string_view fin = tarjeta_b.textos[6];  // both cards end with this prompt
  auto desde = texto.rfind(fin);
  desde = desde == std::string::npos ? 0 : desde + fin.size();
  std::size_t b = texto.size();
  while (b > desde && !(texto[b - 1] >= '0' && texto[b - 1] <= '9')) --b;
  std::size_t a = b;
  while (a > desde && texto[a - 1] >= '0' && texto[a - 1] <= '9') --a;
  if (a == b) return std::nullopt;
  if (a > desde && texto[a - 1] == '-') --a;
  long n = 0;
  const auto [p, e] = std::from_chars(texto.data() + a, texto.data() + b, n);
  if (e != std::errc()) return std::nullopt;
  return n;
}

long encendidos(const std::uint8_t* p) {
  long n = 0;
  for (int i = 0; i < ANCHO * ALTO; ++i) n += p[i] != 0;
  return n;
}

int radio(const Programa* programa, const std::uint8_t* p) {
  return de_tronco(programa) ? alcance(p, ANCHO, ALTO, getmaxx() / 2, getmaxy() / 2) : -1;
}

}  // namespace

Corrida correr(const Encargo& o, long reloj, bool con_avance) {
  namespace sim = simulado;
  Corrida c;
  const std::string nombre = o.programa->nombre;

  sim::Guion g;
  g.segundos = reloj;
  g.teclas = {0, o.pasos};  // the card's key at once, then the one that ends the loop
  g.responder_esperas = true;

  bool empezado = false;
  long reinicios = 0, paletas = 0;
  std::uint64_t dac = plataforma::escrituras_dac();
  // A palette is 16 register writes; a mode set adds one reset right after the clear it
  // starts with, so each stretch between clears holds at most one, and whole sixteens count.
  auto contar_paletas = [&] {
    const std::uint64_t ahora = plataforma::escrituras_dac();
    paletas += static_cast<long>((ahora - dac) / 16);
    dac = ahora;
  };

#ifdef MORVELA_GIF
  Animacion anim;
  if (!o.gif.empty() && !anim.abrir(o.gif, o.escala, !o.tiempo_fijo)) {
    fallo_al_escribir(o.gif, errno);
    c.ok = false;
    return c;
  }
  const bool con_gif = !o.gif.empty();
#else
  const bool con_gif = false;
#endif
  std::optional<Progreso> avance;
  if (con_avance) avance.emplace(base(o, reloj), o.pasos);
  Curvas curvas;
  const bool con_curvas = !o.curvas.empty();
  if (con_curvas && !curvas.abrir(o.curvas, nombre + ", reloj " + std::to_string(reloj) + ", " +
                                                agrupado(o.pasos) + " pasadas")) {
    fallo_al_escribir(o.curvas, errno);
    c.ok = false;
    return c;
  }
  // What the summary will say, as things stand after that many passes.
  auto medir = [&](long pasos) {
    Muestra m;
    m.pasos = pasos;
    m.encendidos = encendidos(pixeles);
    m.radio = radio(o.programa, pixeles);
    m.reinicios = reinicios;
    m.paletas = paletas + static_cast<long>((plataforma::escrituras_dac() - dac) / 16);
    return m;
  };

  // Called only at the polls that have work: the first (the loop has begun), a frame, a
  // sample or a progress report; every other pass costs the backend one compare.
  constexpr long NUNCA = std::numeric_limits<long>::max();
  long cuadro = con_gif ? 1 : NUNCA;      // frames show the screen after 0, K, 2K... passes
  long muestra = con_curvas ? 1 : NUNCA;  // and so do samples: the n-th poll follows n - 1
  long informe = avance ? CADA_AVANCE : NUNCA;
  g.cita = 1;
  g.en_cita = [&](long paso) -> long {
    empezado = true;
#ifdef MORVELA_GIF
    if (paso == cuadro) {
      anim.cuadro(RETARDO);
      cuadro += o.cada;
    }
#endif
    if (paso == muestra) {
      curvas.anotar(medir(paso - 1));
      muestra += o.cada;
    }
    if (paso == informe) {
      avance->ver(paso);
      informe += CADA_AVANCE;
    }
    const long proximo = std::min({cuadro, muestra, informe});
    return proximo == NUNCA ? 0 : proximo;
  };
  g.antes_de_borrar = [&] {
    contar_paletas();
    if (!empezado) return;  // the frame's own clears around the title card
    ++reinicios;
    if (o.reinicios.empty()) return;
    const std::string ruta = imagen_reinicio(o, reloj, reinicios);
    // Its name is known only now: checked here, as the other targets are before the run.
    std::string como;
    if (!reemplazable(ocupante(ruta, como))) {
      aviso("no se pudo escribir " + ruta + ": ya existe y es " + como + ", que no se reemplaza");
      c.ok = false;
    } else if (!guardar_png(ruta, pixeles, plataforma::paleta(), o.escala,
                            receta_png(nombre, reloj, -1))) {
      fallo_al_escribir(ruta, errno);
      c.ok = false;
    }
  };

  const auto t0 = Reloj::now();
  const sim::Resultado r = sim::correr(o.programa->principal, g);
  c.segundos = std::chrono::duration<double>(Reloj::now() - t0).count();
  contar_paletas();
  Progreso::borrar();

#ifdef MORVELA_GIF
  if (con_gif) {
    anim.cuadro(RETARDO_FINAL);
    c.segundos_gif = anim.segundos();
    if (!anim.cerrar()) {
      fallo_al_escribir(o.gif, errno);
      c.ok = false;
    }
  }
#endif

  const std::string final = imagen_final(o, reloj);
  if (!final.empty() && !guardar_png(final, pixeles, plataforma::paleta(), o.escala,
                                     receta_png(nombre, reloj, r.pasos))) {
    fallo_al_escribir(final, errno);
    c.ok = false;
  }

  const Muestra fin = medir(r.pasos);
  if (con_curvas) {
    curvas.anotar(fin);
    if (!curvas.cerrar()) {
      fallo_al_escribir(o.curvas, errno);
      c.ok = false;
    }
  }
  const double d = dimension_cajas(pixeles, ANCHO, ALTO);

  Resumen& resumen = c.resumen;
  resumen.programa = nombre;
  resumen.reloj = reloj;
  resumen.pasos = fin.pasos;
  resumen.encendidos = fin.encendidos;
  if (fin.radio >= 0) resumen.radio = fin.radio;
  resumen.radio_impreso = ultimo_numero(r.texto);
  resumen.reinicios = fin.reinicios;
  resumen.paletas = fin.paletas;
  if (!std::isnan(d)) resumen.dimension = d;
  return c;
}

}  // namespace mv::foto
