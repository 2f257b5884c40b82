#include "corrida.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "destinos.h"
#include "grafico.h"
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

// The last number the program wrote after its title card.
std::string ultimo_numero(const std::string& texto) {
  const std::string_view fin = tarjeta_b.textos[6];  // both cards end with this prompt
  auto desde = texto.rfind(fin);
  desde = desde == std::string::npos ? 0 : desde + fin.size();
  std::size_t b = texto.size();
  while (b > desde && !(texto[b - 1] >= '0' && texto[b - 1] <= '9')) --b;
  std::size_t a = b;
  while (a > desde && texto[a - 1] >= '0' && texto[a - 1] <= '9') --a;
  if (a == b) return "-";
  if (a > desde && texto[a - 1] == '-') --a;
  return texto.substr(a, b - a);
}

}  // namespace

Corrida correr(const Opciones& o, long reloj, bool con_avance) {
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
  if (!o.gif.empty() && !anim.abrir(o.gif, o.escala)) {
    fallo_al_escribir(o.gif, errno);
    c.ok = false;
    return c;
  }
  const bool con_gif = !o.gif.empty();
#else
  const bool con_gif = false;
#endif
  std::optional<Avance> avance;
  if (con_avance) avance.emplace(base(o, reloj), o.pasos);

  // Called only at the polls that have work: the first (the loop has begun), a frame, or a
  // progress report; every other pass costs the backend one compare.
  constexpr long NUNCA = std::numeric_limits<long>::max();
  long cuadro = con_gif ? 1 : NUNCA;  // frames show the screen after 0, K, 2K... passes
  long informe = avance ? CADA_AVANCE : NUNCA;
  g.cita = 1;
  g.en_cita = [&](long sondeo) -> long {
    empezado = true;
#ifdef MORVELA_GIF
    if (sondeo == cuadro) {
      anim.cuadro(RETARDO);
      cuadro += o.cada;
    }
#endif
    if (sondeo == informe) {
      avance->ver(sondeo);
      informe += CADA_AVANCE;
    }
    const long proximo = std::min(cuadro, informe);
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
    } else if (!sim::guardar_png(ruta, o.escala)) {
      fallo_al_escribir(ruta, errno);
      c.ok = false;
    }
  };

  const auto t0 = Reloj::now();
  const sim::Resultado r = sim::correr(o.programa->principal, g);
  c.segundos = std::chrono::duration<double>(Reloj::now() - t0).count();
  c.pasos = r.sondeos;
  contar_paletas();
  Avance::borrar();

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
  if (!final.empty() && !sim::guardar_png(final, o.escala)) {
    fallo_al_escribir(final, errno);
    c.ok = false;
  }

  std::vector<std::uint8_t> pantalla(static_cast<std::size_t>(ANCHO) * ALTO);
  long encendidos = 0;
  for (int y = 0; y < ALTO; ++y)
    for (int x = 0; x < ANCHO; ++x) {
      const int v = sim::pixel(x, y);
      pantalla[static_cast<std::size_t>(y) * ANCHO + x] = static_cast<std::uint8_t>(v);
      encendidos += v != 0;
    }
  std::string radio = "-";
  if (de_tronco(o.programa)) {
    const int a = alcance(pantalla.data(), ANCHO, ALTO, getmaxx() / 2, getmaxy() / 2);
    if (a >= 0) radio = std::to_string(a);
  }
  const double d = dimension_cajas(pantalla.data(), ANCHO, ALTO);

  c.linea = "programa=" + nombre + " reloj=" + std::to_string(reloj) +
            " pasos=" + std::to_string(r.sondeos) + " encendidos=" + std::to_string(encendidos) +
            " radio=" + radio + " radio_impreso=" + ultimo_numero(r.texto) +
            " reinicios=" + std::to_string(reinicios) + " paletas=" + std::to_string(paletas) +
            " dimension=" + (std::isnan(d) ? std::string("-") : cifra(d, 3)) + "\n";
  return c;
}

}  // namespace mv::foto
