// morvelafoto: runs any of the programs headless and keeps what it drew: the last screen, the
// screen before every restart, a time-lapse, and a one-line summary a script can read.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grafico.h"
#include "marco.h"
#include "medidas.h"
#include "plataforma.h"
#include "programas.h"
#include "simulado.h"
#ifdef MORVELA_GIF
#include "animacion.h"
#endif

namespace {

using Reloj = std::chrono::steady_clock;

constexpr long MAX_RELOJ = 4294967295L;
constexpr long MAX_PASOS = 1000000000000L;
constexpr long MAX_CORRIDAS = 65536;  // the clock only seeds through its low 16 bits
constexpr long MAX_CUADROS = 100000;
constexpr int RETARDO = 4;  // hundredths of a second per frame
constexpr int RETARDO_FINAL = 300;

struct Opciones {
  const mv::Programa* programa = nullptr;
  long desde = 0, hasta = 0;
  long pasos = 1000000;
  std::string salida, carpeta, reinicios, gif;
  long cada = 10000;
  bool cada_dado = false;
  int escala = 1;
  int trabajos = 1;
  bool sin_imagen = false;
  bool medir = false;
};

// Thrown for anything wrong with the command line; main turns it into exit status 2.
struct Invalido {
  std::string mensaje;
};

void ayuda() {
  std::printf(
      "Uso: morvelafoto PROGRAMA [OPCIÓN]...\n"
      "Ejecuta un programa de Morvela sin ventana y guarda lo que dibuja.\n"
      "\n"
      "PROGRAMA: morvela0, morvela1, morvela2, morvela3, morvela4, morvela41 o morvela5.\n"
      "La tecla de la portada se pulsa en seguida, las pausas se contestan solas y las\n"
      "esperas no cuestan tiempo: la corrida cuesta solo su cálculo.\n"
      "\n"
      "  -r, --reloj=S            segundos que devuelve el reloj al empezar (por omisión, la\n"
      "                           hora actual); el mismo valor repite la misma corrida\n"
      "  -r, --reloj=DESDE:HASTA  galería: una corrida por cada valor, en paralelo\n"
      "  -p, --pasos=N            pasadas del bucle antes de la tecla que lo termina\n"
      "                           (por omisión 1000000)\n"
      "  -s, --salida=ARCHIVO     imagen PNG de la pantalla final, con la paleta del final\n"
      "                           (por omisión CARPETA/PROGRAMA-RELOJ.png)\n"
      "  -c, --carpeta=CARPETA    carpeta de las imágenes finales (por omisión, la actual)\n"
      "  -e, --escala=K           cada píxel ocupa K x K en las imágenes (1 a 8; por omisión 1)\n"
      "      --sin-imagen         no guarda la imagen final, solo el resumen\n"
      "      --reinicios=CARPETA  guarda la pantalla justo antes de cada reinicio en\n"
      "                           CARPETA/PROGRAMA-RELOJ-NNN.png (NNN desde 001)\n"
      "      --gif=ARCHIVO        animación GIF de la corrida (no con una galería)\n"
      "      --cada=K             un cuadro cada K pasadas (por omisión 10000); hay cuadros\n"
      "                           tras 0, K, 2K... pasadas y uno al final\n"
      "  -j, --trabajos=N         corridas a la vez en una galería (por omisión, %d: los\n"
      "                           núcleos)\n"
      "      --medir              escribe en la salida de errores una línea «medida» con los\n"
      "                           pasos por segundo\n"
      "  -h, --help               muestra esta ayuda y termina\n"
      "  -V, --version            muestra la versión y termina\n"
      "\n"
      "Por cada corrida escribe en la salida estándar una línea de campos clave=valor:\n"
      "  programa, reloj\n"
      "  pasos          pasadas del bucle hechas (consultas al teclado sin tecla)\n"
      "  encendidos     píxeles de color distinto de 0 en la pantalla final\n"
      "  radio          programas de tronco (morvela3, 4, 41 y 5): distancia mayor, en\n"
      "                 píxeles, del centro de la pantalla a un píxel encendido unido a él;\n"
      "                 «-» en los demás o si el centro está apagado\n"
      "  radio_impreso  último número que el programa escribió en pantalla después de la\n"
      "                 portada (los radios de morvela4, «radio= N» de morvela41 y\n"
      "                 morvela5); «-» si no escribió ninguno\n"
      "  reinicios      veces que se borró la pantalla con la simulación ya empezada\n"
      "  paletas        registros del DAC escritos, dividido entre 16 (paletas enteras)\n"
      "  dimension      dimensión por conteo de cajas de los píxeles encendidos: pendiente\n"
      "                 de log N(s) frente a log 1/s con cajas de 2 a 64; «-» si no hay\n"
      "En una galería las líneas salen en el orden de los relojes. En un terminal, las\n"
      "corridas largas muestran su avance en la salida de errores.\n"
      "\n"
      "Estado de salida: 0 si todo fue bien, 1 si no se pudo escribir un archivo,\n"
      "2 si los argumentos no son válidos.\n",
      static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

long numero(const char* opcion, const char* texto, long minimo, long maximo) {
  const std::string_view t(texto);
  bool ok = !t.empty();
  for (char c : t) ok = ok && c >= '0' && c <= '9';
  if (!ok)
    throw Invalido{std::string("el valor de ") + opcion + " no es un número entero: «" + texto +
                   "»"};
  // Past 13 significant digits every value is out of range, so the sum cannot overflow.
  std::string_view d = t;
  while (d.size() > 1 && d[0] == '0') d.remove_prefix(1);
  long v = d.size() > 13 ? maximo + 1 : 0;
  if (d.size() <= 13)
    for (char c : d) v = v * 10 + (c - '0');
  if (v < minimo || v > maximo)
    throw Invalido{std::string("el valor de ") + opcion + " debe ir de " + std::to_string(minimo) +
                   " a " + std::to_string(maximo) + ": «" + texto + "»"};
  return v;
}

std::string carpeta_de(const std::string& archivo) {
  const auto barra = archivo.rfind('/');
  if (barra == std::string::npos) return ".";
  if (barra == 0) return "/";
  return archivo.substr(0, barra);
}

// A folder exists and really takes files (as root, permission bits alone say little).
void comprobar_carpeta(const std::string& carpeta, const char* para) {
  struct stat st;
  if (stat(carpeta.c_str(), &st) != 0)
    throw Invalido{std::string("no existe la carpeta ") + para + ": " + carpeta};
  if (!S_ISDIR(st.st_mode))
    throw Invalido{std::string("no es una carpeta (") + para + "): " + carpeta};
  std::string prueba = carpeta + "/.morvelafoto-XXXXXX";
  const int fd = mkstemp(prueba.data());
  if (fd < 0)
    throw Invalido{std::string("no se puede escribir en la carpeta ") + para + ": " + carpeta};
  close(fd);
  unlink(prueba.c_str());
}

void comprobar_archivo(const std::string& archivo, const char* para) {
  if (archivo.empty() || archivo.back() == '/')
    throw Invalido{std::string("falta el nombre del archivo ") + para + ": «" + archivo + "»"};
  struct stat st;
  if (stat(archivo.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw Invalido{std::string("el archivo ") + para + " es una carpeta: " + archivo};
  comprobar_carpeta(carpeta_de(archivo), para);
}

Opciones leer(int argc, char** argv) {
  enum { SIN_IMAGEN = 1000, REINICIOS, GIF, CADA, MEDIR };
  static const option largas[] = {
      {"reloj", required_argument, nullptr, 'r'},
      {"pasos", required_argument, nullptr, 'p'},
      {"salida", required_argument, nullptr, 's'},
      {"carpeta", required_argument, nullptr, 'c'},
      {"escala", required_argument, nullptr, 'e'},
      {"sin-imagen", no_argument, nullptr, SIN_IMAGEN},
      {"reinicios", required_argument, nullptr, REINICIOS},
      {"gif", required_argument, nullptr, GIF},
      {"cada", required_argument, nullptr, CADA},
      {"trabajos", required_argument, nullptr, 'j'},
      {"medir", no_argument, nullptr, MEDIR},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  Opciones o;
  o.trabajos = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  if (o.trabajos < 1) o.trabajos = 1;
  bool reloj_dado = false, salida_dada = false, carpeta_dada = false;
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":r:p:s:c:e:j:hV", largas, nullptr)) != -1) {
    switch (c) {
      case 'r': {
        const char* dos = std::strchr(optarg, ':');
        if (dos) {
          const std::string a(optarg, static_cast<std::size_t>(dos - optarg));
          o.desde = numero("--reloj", a.c_str(), 0, MAX_RELOJ);
          o.hasta = numero("--reloj", dos + 1, 0, MAX_RELOJ);
          if (o.hasta < o.desde)
            throw Invalido{std::string("el intervalo de --reloj va al revés: «") + optarg + "»"};
          if (o.hasta - o.desde + 1 > MAX_CORRIDAS)
            throw Invalido{"un intervalo de --reloj admite a lo sumo " +
                           std::to_string(MAX_CORRIDAS) +
                           " valores (el reloj solo cuenta "
                           "módulo 65536)"};
        } else {
          o.desde = o.hasta = numero("--reloj", optarg, 0, MAX_RELOJ);
        }
        reloj_dado = true;
        break;
      }
      case 'p':
        o.pasos = numero("--pasos", optarg, 0, MAX_PASOS);
        break;
      case 's':
        o.salida = optarg;
        salida_dada = true;
        break;
      case 'c':
        o.carpeta = optarg;
        carpeta_dada = true;
        break;
      case 'e':
        o.escala = static_cast<int>(numero("--escala", optarg, 1, 8));
        break;
      case 'j':
        o.trabajos = static_cast<int>(numero("--trabajos", optarg, 1, 256));
        break;
      case SIN_IMAGEN:
        o.sin_imagen = true;
        break;
      case REINICIOS:
        o.reinicios = optarg;
        if (o.reinicios.empty()) throw Invalido{"falta la carpeta de --reinicios"};
        break;
      case GIF:
        o.gif = optarg;
        break;
      case CADA:
        o.cada = numero("--cada", optarg, 1, MAX_PASOS);
        o.cada_dado = true;
        break;
      case MEDIR:
        o.medir = true;
        break;
      case 'h':
        ayuda();
        std::exit(0);
      case 'V':
        std::printf("morvelafoto (Morvela) %s\n", MORVELA_VERSION);
        std::exit(0);
      case ':':
        throw Invalido{std::string("falta el valor de ") + argv[optind - 1]};
      default:
        throw Invalido{std::string("opción desconocida: ") + argv[optind - 1]};
    }
  }
  if (optind >= argc) throw Invalido{"falta el PROGRAMA"};
  if (argc - optind > 1) throw Invalido{std::string("sobra el argumento: ") + argv[optind + 1]};
  o.programa = mv::buscar_programa(argv[optind]);
  if (!o.programa)
    throw Invalido{std::string("programa desconocido: «") + argv[optind] +
                   "» (morvela0, morvela1, morvela2, morvela3, morvela4, morvela41 o morvela5)"};

  if (!reloj_dado) o.desde = o.hasta = static_cast<long>(std::time(nullptr)) & MAX_RELOJ;
  const bool galeria = o.hasta > o.desde;
  if (galeria && salida_dada)
    throw Invalido{"--salida es para una sola corrida; en una galería use --carpeta"};
  if (galeria && !o.gif.empty())
    throw Invalido{"--gif es para una sola corrida, no para una galería"};
  if (salida_dada && carpeta_dada) throw Invalido{"--salida y --carpeta no van juntas"};
  if (o.sin_imagen && (salida_dada || carpeta_dada))
    throw Invalido{"--sin-imagen no va con --salida ni con --carpeta"};
  if (o.cada_dado && o.gif.empty()) throw Invalido{"--cada solo sirve con --gif"};

  if (!o.sin_imagen) {
    if (salida_dada)
      comprobar_archivo(o.salida, "de --salida");
    else
      comprobar_carpeta(carpeta_dada ? o.carpeta : ".", "de las imágenes");
    if (!carpeta_dada) o.carpeta = ".";
  }
  if (!o.reinicios.empty()) comprobar_carpeta(o.reinicios, "de --reinicios");
  if (!o.gif.empty()) {
#ifndef MORVELA_GIF
    throw Invalido{"esta compilación de morvelafoto no tiene GIF (falta giflib)"};
#endif
    comprobar_archivo(o.gif, "de --gif");
    const long cuadros = (o.pasos + o.cada - 1) / o.cada + 1;
    if (cuadros > MAX_CUADROS)
      throw Invalido{"la animación tendría " + std::to_string(cuadros) + " cuadros; el máximo es " +
                     std::to_string(MAX_CUADROS) + " (aumente --cada)"};
  }
  return o;
}

// Programs that grow a trunk from the centre of the screen.
bool de_tronco(const mv::Programa* p) {
  const std::string_view n = p->nombre;
  return n == "morvela3" || n == "morvela4" || n == "morvela41" || n == "morvela5";
}

// The last number the program wrote after its title card.
std::string ultimo_numero(const std::string& texto) {
  const std::string_view fin = mv::tarjeta_b.textos[6];  // both cards end with this prompt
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

void escribir_todo(int fd, const std::string& s) {
  std::size_t hecho = 0;
  while (hecho < s.size()) {
    const ssize_t n = write(fd, s.data() + hecho, s.size() - hecho);
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

std::string cifra(double v, int decimales) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimales, v);
  return b;
}

// Progress on a terminal: passes done, passes per second, time left.
class Avance {
 public:
  Avance(std::string que, long total) : que_(std::move(que)), total_(total), t0_(Reloj::now()) {}
  void ver(long hechos) {
    const double s = std::chrono::duration<double>(Reloj::now() - t0_).count();
    if (s <= 0) return;
    const double ritmo = hechos / s;
    const double quedan = ritmo > 0 ? (total_ - hechos) / ritmo : 0;
    std::fprintf(stderr, "\r%s: %ld de %ld pasos (%d %%), %s M pasos/s, quedan %.0f s\033[K",
                 que_.c_str(), hechos, total_, static_cast<int>(100.0 * hechos / total_),
                 cifra(ritmo / 1e6, 1).c_str(), quedan);
  }
  static void borrar() { std::fprintf(stderr, "\r\033[K"); }

 private:
  std::string que_;
  long total_;
  Reloj::time_point t0_;
};

constexpr long CADA_AVANCE = 1L << 20;
constexpr long AVANCE_DESDE = 1L << 23;  // runs shorter than this finish before it would help

struct Corrida {
  bool ok = true;
  std::string linea;    // the summary, with its line feed
  double segundos = 0;  // in the program itself, hooks included
  double segundos_gif = 0;
  long pasos = 0;
};

// One run, start to finish, in this process: the headless backend holds one run at a time.
Corrida correr(const Opciones& o, long reloj, bool con_avance) {
  namespace sim = mv::simulado;
  Corrida c;
  const std::string nombre = o.programa->nombre;
  const std::string base = nombre + "-" + std::to_string(reloj);

  sim::Guion g;
  g.segundos = reloj;
  g.teclas = {0, o.pasos};  // the card's key at once, then the one that ends the loop
  g.responder_esperas = true;

  bool empezado = false;
  long reinicios = 0, paletas = 0;
  std::uint64_t dac = mv::plataforma::escrituras_dac();
  // A palette is 16 register writes; a mode set adds one reset right after the clear it
  // starts with, so each stretch between clears holds at most one, and whole sixteens count.
  auto contar_paletas = [&] {
    const std::uint64_t ahora = mv::plataforma::escrituras_dac();
    paletas += static_cast<long>((ahora - dac) / 16);
    dac = ahora;
  };

#ifdef MORVELA_GIF
  mv::foto::Animacion anim;
  if (!o.gif.empty() && !anim.abrir(o.gif, o.escala)) {
    std::fprintf(stderr, "morvelafoto: no se puede crear %s\n", o.gif.c_str());
    c.ok = false;
    return c;
  }
  const bool con_gif = !o.gif.empty();
#else
  const bool con_gif = false;
#endif
  std::optional<Avance> avance;
  if (con_avance) avance.emplace(base, o.pasos);

  // The hook runs every pass, so all it does there is count down to the next poll that
  // has work: the first (the loop has begun), a frame, or a progress report.
  constexpr long NUNCA = std::numeric_limits<long>::max();
  long faltan = 1;
  long cuadro = con_gif ? 1 : NUNCA;  // frames show the screen after 0, K, 2K... passes
  long informe = avance ? CADA_AVANCE : NUNCA;
  // Kept out of line, so the hook itself stays a decrement and a test.
  const std::function<void(long)> trabajo = [&](long sondeo) {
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
    faltan = proximo == NUNCA ? NUNCA : proximo - sondeo;
  };
  g.al_sondear = [&faltan, &trabajo](long sondeo) {
    if (--faltan == 0) trabajo(sondeo);
  };
  g.antes_de_borrar = [&] {
    contar_paletas();
    if (!empezado) return;  // the frame's own clears around the title card
    ++reinicios;
    if (o.reinicios.empty()) return;
    char num[32];
    std::snprintf(num, sizeof num, "-%03ld.png", reinicios);
    const std::string ruta = o.reinicios + "/" + base + num;
    if (!sim::guardar_png(ruta, o.escala)) {
      std::fprintf(stderr, "morvelafoto: no se pudo escribir %s\n", ruta.c_str());
      c.ok = false;
    }
  };

  const auto t0 = Reloj::now();
  const sim::Resultado r = sim::correr(o.programa->principal, g);
  c.segundos = std::chrono::duration<double>(Reloj::now() - t0).count();
  c.pasos = r.sondeos;
  contar_paletas();
  if (avance) Avance::borrar();

#ifdef MORVELA_GIF
  if (con_gif) {
    anim.cuadro(RETARDO_FINAL);
    c.segundos_gif = anim.segundos();
    if (!anim.cerrar()) {
      std::fprintf(stderr, "morvelafoto: no se pudo escribir %s\n", o.gif.c_str());
      c.ok = false;
    }
  }
#endif

  if (!o.sin_imagen) {
    const std::string ruta = o.salida.empty() ? o.carpeta + "/" + base + ".png" : o.salida;
    if (!sim::guardar_png(ruta, o.escala)) {
      std::fprintf(stderr, "morvelafoto: no se pudo escribir %s\n", ruta.c_str());
      c.ok = false;
    }
  }

  std::vector<std::uint8_t> pantalla(static_cast<std::size_t>(mv::ANCHO) * mv::ALTO);
  long encendidos = 0;
  for (int y = 0; y < mv::ALTO; ++y)
    for (int x = 0; x < mv::ANCHO; ++x) {
      const int v = sim::pixel(x, y);
      pantalla[static_cast<std::size_t>(y) * mv::ANCHO + x] = static_cast<std::uint8_t>(v);
      encendidos += v != 0;
    }
  std::string radio = "-";
  if (de_tronco(o.programa)) {
    const int a = mv::foto::alcance(pantalla.data(), mv::ANCHO, mv::ALTO, mv::getmaxx() / 2,
                                    mv::getmaxy() / 2);
    if (a >= 0) radio = std::to_string(a);
  }
  const double d = mv::foto::dimension_cajas(pantalla.data(), mv::ANCHO, mv::ALTO);

  c.linea = "programa=" + nombre + " reloj=" + std::to_string(reloj) +
            " pasos=" + std::to_string(r.sondeos) + " encendidos=" + std::to_string(encendidos) +
            " radio=" + radio + " radio_impreso=" + ultimo_numero(r.texto) +
            " reinicios=" + std::to_string(reinicios) + " paletas=" + std::to_string(paletas) +
            " dimension=" + (std::isnan(d) ? std::string("-") : cifra(d, 3)) + "\n";
  return c;
}

void medida(const Opciones& o, long corridas, long pasos, double segundos, double gif) {
  std::fprintf(stderr,
               "medida programa=%s corridas=%ld pasos=%ld segundos=%s pasos_por_segundo=%.0f",
               o.programa->nombre, corridas, pasos, cifra(segundos, 4).c_str(),
               segundos > 0 ? pasos / segundos : 0.0);
  if (!o.gif.empty()) std::fprintf(stderr, " segundos_gif=%s", cifra(gif, 4).c_str());
  std::fprintf(stderr, "\n");
}

int una(const Opciones& o) {
  const bool con_avance = isatty(STDERR_FILENO) && o.pasos >= AVANCE_DESDE;
  const Corrida c = correr(o, o.desde, con_avance);
  std::fputs(c.linea.c_str(), stdout);
  std::fflush(stdout);
  if (o.medir) medida(o, 1, c.pasos, c.segundos, c.segundos_gif);
  return c.ok ? 0 : 1;
}

// A gallery: one child process per clock value, at most o.trabajos at a time; the summaries
// come back through pipes and go out in clock order.
int galeria(const Opciones& o) {
  const long n = o.hasta - o.desde + 1;
  std::vector<std::string> lineas(n);
  std::vector<char> hecha(n, 0);
  struct Hijo {
    long i;
    int fd;
  };
  std::map<pid_t, Hijo> vivos;
  long siguiente = 0, impresas = 0, terminadas = 0, fallos = 0;
  const bool con_avance = isatty(STDERR_FILENO);
  const auto t0 = Reloj::now();
  std::fflush(stdout);
  std::fflush(stderr);

  while (impresas < n) {
    while (static_cast<int>(vivos.size()) < o.trabajos && siguiente < n) {
      int p[2];
      if (pipe(p) != 0) break;
      const pid_t pid = fork();
      if (pid == 0) {
        close(p[0]);
        for (auto& [otro, h] : vivos) close(h.fd);
        const Corrida c = correr(o, o.desde + siguiente, false);
        if (c.ok) escribir_todo(p[1], c.linea);
        close(p[1]);
        _exit(c.ok ? 0 : 1);
      }
      close(p[1]);
      if (pid < 0) {
        close(p[0]);
        break;
      }
      vivos[pid] = {siguiente, p[0]};
      ++siguiente;
    }
    if (vivos.empty()) {
      std::fprintf(stderr, "morvelafoto: no se pudo crear un proceso: %s\n", std::strerror(errno));
      return 1;
    }
    int estado = 0;
    const pid_t pid = waitpid(-1, &estado, 0);
    if (pid < 0) continue;
    auto it = vivos.find(pid);
    if (it == vivos.end()) continue;
    const Hijo h = it->second;
    vivos.erase(it);
    char b[512];
    ssize_t k;
    while ((k = read(h.fd, b, sizeof b)) > 0) lineas[h.i].append(b, static_cast<std::size_t>(k));
    close(h.fd);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) ++fallos;
    hecha[h.i] = 1;
    ++terminadas;
    while (impresas < n && hecha[impresas]) {
      std::fputs(lineas[impresas].c_str(), stdout);
      ++impresas;
    }
    std::fflush(stdout);
    if (con_avance) {
      const double s = std::chrono::duration<double>(Reloj::now() - t0).count();
      std::fprintf(stderr, "\r%s: %ld de %ld corridas, quedan %.0f s\033[K", o.programa->nombre,
                   terminadas, n, s / terminadas * (n - terminadas));
    }
  }
  if (con_avance) Avance::borrar();
  if (o.medir)
    medida(o, n, n * o.pasos, std::chrono::duration<double>(Reloj::now() - t0).count(), 0);
  if (fallos) {
    std::fprintf(stderr, "morvelafoto: fallaron %ld de %ld corridas\n", fallos, n);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Opciones o;
  try {
    o = leer(argc, argv);
  } catch (const Invalido& e) {
    std::fprintf(stderr, "morvelafoto: %s\nPruebe «morvelafoto --help».\n", e.mensaje.c_str());
    return 2;
  }
  return o.hasta > o.desde ? galeria(o) : una(o);
}
