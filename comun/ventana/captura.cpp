// PrtSc and Pause: the two keys of the old machine that never reached the program. PrtSc saves
// the program's own picture, named by the recipe that makes it again; Pause holds the
// program at its next poll until the next key.
#include <cerrno>

#include "carpetas.h"
#include "compartido.h"
#include "grafico.h"
#include "imagen.h"
#include "plataforma.h"
#include "provisional.h"

namespace mv::ventana {

namespace {

constexpr double AVISO_MS = 5000;

std::mutex aviso_m;
std::string aviso;       // under aviso_m
double aviso_hasta = 0;  // under aviso_m
std::string del_final;   // under aviso_m

// What became of a picture, in the title and, as the program ends, on standard error.
void contar(const std::string& texto, bool al_final) {
  if (al_final) {
    std::lock_guard<std::mutex> l(aviso_m);
    del_final = texto;
  }
  avisar(texto);
}

}  // namespace

void avisar(const std::string& texto) {
  {
    std::lock_guard<std::mutex> l(aviso_m);
    aviso = texto;
    aviso_hasta = ms_desde_arranque() + AVISO_MS;
  }
  despertar();
}

std::string aviso_vigente(double ahora_ms, double& hasta_ms) {
  std::lock_guard<std::mutex> l(aviso_m);
  hasta_ms = aviso_hasta;
  return ahora_ms < aviso_hasta ? aviso : std::string();
}

void pausar(bool si) {
  {
    std::lock_guard<std::mutex> l(compartido.espera.m);
    compartido.pausa.activa.store(si, std::memory_order_relaxed);
  }
  compartido.espera.cv.notify_all();
  despertar();
}

void pedir_foto() {
  // Before the first poll there is the card, which no recipe makes again.
  if (!compartido.programa.simulando.load(std::memory_order_relaxed)) {
    avisar("no se guardó la imagen: la simulación aún no ha empezado");
    return;
  }
  {
    std::lock_guard<std::mutex> l(compartido.espera.m);
    compartido.foto.pedida.store(true, std::memory_order_relaxed);
  }
  compartido.espera.cv.notify_all();
  if (compartido.programa.espera.load(std::memory_order_relaxed) != SIMULA)
    avisar("la imagen se guardará cuando siga la simulación");
}

void guardar_foto(long pasos, bool al_final) {
  compartido.foto.pedida.store(false, std::memory_order_relaxed);
  const long long sembrado = compartido.programa.reloj_sembrado.load(std::memory_order_relaxed);
  if (sembrado < 0) {
    contar("no se guardó la imagen: el programa aún no ha tomado la hora", al_final);
    return;
  }
  std::string problema;
  const std::string carpeta = carpeta_imagenes(problema);
  if (carpeta.empty()) {
    avisar("no se guardó la imagen: " + problema);
    return;
  }
  const std::string ruta =
      carpeta + "/" + nombre_receta(compartido.arranque.nombre, sembrado, pasos);
  if (!crear_carpetas(carpeta)) {
    contar("no se guardó la imagen: no se pudo crear la carpeta " + carpeta + ": " + causa(errno),
           al_final);
    return;
  }
  if (ocupante(ruta) != Ocupante::nada) {
    contar("no se guardó la imagen: ya existe " + ruta, al_final);
    return;
  }
  if (!guardar_png(ruta, pixeles, plataforma::paleta(), 1,
                   receta_png(compartido.arranque.nombre, sembrado, pasos), false)) {
    const int e = errno;
    contar(e == EEXIST ? "no se guardó la imagen: ya existe " + ruta
                       : "no se guardó la imagen en " + carpeta + ": " + causa(e),
           al_final);
    return;
  }
  contar("imagen guardada en " + ruta, al_final);
}

std::string aviso_final() {
  std::lock_guard<std::mutex> l(aviso_m);
  return del_final;
}

}  // namespace mv::ventana
