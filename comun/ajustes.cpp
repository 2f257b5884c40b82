/*
 * Turns the command line and the clock from the environment into settings, and turns settings and
 * running state back into Spanish text. leer_opciones goes through the arguments and hands each
 * value to leer_ritmo or leer_reloj, which both rest on leer_cifras and then check the range; the
 * first error ends the reading with Orden::INVALIDA and one line of explanation. In the other
 * direction, texto_estado joins what texto_ritmo, con_miles and redondear_pasos produce. The
 * functions keep no state between calls.
 */
#include "ajustes.h"

#include <algorithm>

namespace mv {

namespace {

// The range check is enough for texts of any length, because leer_cifras holds a huge number at
// the top of 64 bits instead of letting it wrap back into range.
bool leer_entero(std::string_view t, std::uint64_t maximo, std::uint64_t& v) {
  return leer_cifras(t, v) && v <= maximo;
}

// Both messages take their limits from the constants, so they follow a change there. They are
// built during static initialisation, so leer_opciones must not run from another file's static
// initialiser.
const std::string ERROR_RITMO = "debe ser un número de pasos por segundo de " +
                                std::to_string(RITMO_MINIMO) + " a " +
                                std::to_string(RITMO_MAXIMO) + ", o max";
const std::string ERROR_RELOJ =
    "debe ser un número de segundos de 0 a " + std::to_string(RELOJ_MAXIMO);

std::string citar(std::string_view s) {
  return "«" + std::string(s) + "»";
}

}  // namespace

// Keeps the nearest name so far and whether another one is just as near. A tie gives an empty
// answer, unless a later name is nearer still and clears it.
std::string_view cercana(std::string_view palabra, const std::vector<std::string_view>& nombres) {
  // Edits between the two, an adjacent swap counting as one.
  auto distancia = [](std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits between the first i bytes of a and the first j of b. Row and
    // column 0 compare with an empty text, so they cost one edit per byte.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min(
            {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // The swap looks two back in both texts. For "rtimo" and "ritmo", d[3][3] becomes d[1][1]
        // + 1 = 1, where single edits alone would give 2.
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    return d[a.size()][b.size()];
  };
  std::string_view mejor;
  std::size_t menor = 0;
  bool empate = false;
  for (std::string_view n : nombres) {
    // The start of a name is that name ("--pantalla"); otherwise one slip, or two in a name
    // of five letters or more: "--rtimo" is --ritmo, "--rejol" --reloj, but "--gris" is
    // nobody's.
    const bool comienzo = palabra.size() >= 2 && n.substr(0, palabra.size()) == palabra;
    // A beginning counts as one edit however much is left to type: "pantalla" lacks nine
    // characters of "pantalla-completa" and would otherwise be far over the limit.
    const std::size_t d = comienzo ? 1 : distancia(palabra, n);
    const std::size_t tope = n.size() >= 5 ? 2 : 1;
    if (d > tope) continue;
    // An empty mejor means that no name has been accepted yet, so the names themselves must not be
    // empty. It also keeps the starting 0 in menor from being compared.
    if (mejor.empty() || d < menor) {
      mejor = n;
      menor = d;
      empate = false;
    } else if (d == menor) {
      empate = true;
    }
  }
  return empate ? std::string_view() : mejor;
}

// ritmo is written only on success, so a refused text leaves the caller's pace as it was.
bool leer_ritmo(std::string_view texto, long& ritmo) {
  if (texto == "max" || texto == "máximo") {
    ritmo = RITMO_LIBRE;
    return true;
  }
  std::uint64_t v;
  // The order matters: an empty text fails before v is given a value, and the short circuit then
  // keeps v from being read.
  if (!leer_entero(texto, RITMO_MAXIMO, v) || v < RITMO_MINIMO) return false;
  ritmo = static_cast<long>(v);
  return true;
}

bool leer_reloj(std::string_view texto, std::uint32_t& segundos) {
  std::uint64_t v;
  if (!leer_entero(texto, RELOJ_MAXIMO, v)) return false;
  // The cast loses nothing, since RELOJ_MAXIMO is the largest 32-bit value.
  segundos = static_cast<std::uint32_t>(v);
  return true;
}

std::string con_miles(std::uint64_t n, const char* separador) {
  const std::string cifras = std::to_string(n);
  std::string t;
  for (std::size_t i = 0; i < cifras.size(); ++i) {
    // A separator goes before a digit when the digits left, itself included, are a multiple of
    // three: 5120000 gets one at i = 1 (six left) and at i = 4 (three left). The test on i keeps
    // 150000 from starting with one.
    if (i > 0 && (cifras.size() - i) % 3 == 0) t += separador;
    t += cifras[i];
  }
  return t;
}

bool leer_cifras(std::string_view t, std::uint64_t& v) {
  if (t.empty()) return false;
  constexpr std::uint64_t TOPE = ~std::uint64_t{0};
  // v is overwritten even when a later character makes the text fail, so it means something only
  // after a true result.
  v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // The test asks whether v * 10 + d would pass TOPE without computing it. Once v is at TOPE,
    // any further digit leaves it there.
    v = v > (TOPE - d) / 10 ? TOPE : v * 10 + d;  // held at the top, so it never overflows
  }
  return true;
}

// Cuts down and never rounds up: 12345678 stops at escala 100000, where the quotient is 123, and
// gives 12300000. Below 1000 the scale stays 1 and the number comes back whole.
std::uint64_t redondear_pasos(std::uint64_t n) {
  std::uint64_t escala = 1;
  while (n / escala >= 1000) escala *= 10;
  return n / escala * escala;
}

std::string texto_ritmo(long ritmo) {
  if (ritmo == RITMO_LIBRE) return "máximo";
  return con_miles(static_cast<std::uint64_t>(ritmo)) + " pasos/s";
}

std::string texto_estado(const std::string& nombre, const EstadoMostrado& e) {
  std::string t = nombre + " — " + texto_ritmo(e.ritmo);
  // A negative clock means the program is not seeded yet, so the step count is left out along with
  // it.
  if (e.reloj >= 0)
    t += " — reloj " + std::to_string(e.reloj) + " — " +
         con_miles(e.exactos ? e.pasos : redondear_pasos(e.pasos)) + " pasos";
  // A pause hides the wait it interrupts. The length of a timed wait is rounded to the nearest
  // second: 1499 ms reads as 1 s and 1500 ms as 2 s.
  if (e.en_pausa)
    t += " — en pausa";
  else if (e.espera == ESPERA_TECLA)
    t += " — pausa: oprime una tecla";
  else if (e.espera == ESPERA_TIEMPO)
    // A key typed now is kept for after the wait; said, so nobody presses twice.
    t += " — espera de " + std::to_string((e.espera_ms + 500) / 1000) +
         " s — la tecla cuenta al terminar";
  if (!e.aviso.empty()) t += " — " + e.aviso;
  if (e.controles) t += std::string(" — ") + TEXTO_CONTROLES;
  return t;
}

LecturaOpciones leer_opciones(int argc, const char* const* argv, const char* entorno_reloj) {
  LecturaOpciones l;
  // Asking for help is never an error, whatever else the line holds.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help" || a == "-V" || a == "--version") {
      // The first of these on the line decides, even where it stands as another option's value:
      // "--ritmo --help" shows the help.
      l.orden = a == "-h" || a == "--help" ? Orden::AYUDA : Orden::VERSION;
      return l;
    }
  }
  // Remembers that the clock came from the command line; MORVELA_RELOJ is then not even read, so a
  // bad value there does no harm.
  bool reloj_dado = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // --nombre=valor or --nombre valor.
    auto valor = [&](std::string_view nombre, std::string_view& v) {
      // True means that the argument is this option, not that a value was found. When the value is
      // missing, l.error is set and v stays empty, which is why the callers check l.error before
      // reading v.
      if (a.substr(0, nombre.size()) != nombre) return false;
      if (a.size() == nombre.size()) {
        if (i + 1 >= argc) {
          l.error = "falta el valor de " + std::string(nombre);
          return true;
        }
        // Advances the outer loop's index, so the value is not read again as an argument. Whatever
        // comes next is taken, even another option.
        v = argv[++i];
        return true;
      }
      // A longer word such as "--ritmos" is not this option and goes on to the unknown ones.
      if (a[nombre.size()] != '=') return false;
      v = a.substr(nombre.size() + 1);
      return true;
    };
    std::string_view v;
    if (a == "--pantalla-completa") {
      l.ajustes.pantalla_completa = true;
    } else if (valor("--ritmo", v)) {
      if (l.error.empty() && !leer_ritmo(v, l.ajustes.ritmo))
        l.error = "--ritmo " + ERROR_RITMO + ": " + citar(v);
    } else if (valor("--reloj", v)) {
      if (l.error.empty() && !leer_reloj(v, l.ajustes.reloj))
        l.error = "--reloj " + ERROR_RELOJ + ": " + citar(v);
      l.ajustes.reloj_fijo = reloj_dado = true;
    } else if (a.size() > 2 && a.substr(0, 2) == "--") {
      // Only the part before "=" is compared and named, so a long value cannot hide a near match.
      const std::string_view dicha = a.substr(0, a.find('='));
      const std::string_view quiso =
          cercana(dicha.substr(2), {"ritmo", "reloj", "pantalla-completa", "help", "version"});
      l.error = "opción desconocida: " + std::string(dicha);
      if (!quiso.empty()) l.error += "; ¿quiso decir --" + std::string(quiso) + "?";
    } else {
      // Reached by plain words, single-dash arguments and a bare "--".
      l.ignorados.emplace_back(a);
    }
    // Common exit for every branch above: the suffix is added once, and nothing after the first
    // error is read.
    if (!l.error.empty()) {
      l.orden = Orden::INVALIDA;
      l.error += PRUEBE_AYUDA;
      return l;
    }
  }
  // An empty variable counts as unset, not as a bad number.
  if (!reloj_dado && entorno_reloj && *entorno_reloj) {
    if (!leer_reloj(entorno_reloj, l.ajustes.reloj)) {
      l.orden = Orden::INVALIDA;
      l.error = "MORVELA_RELOJ " + ERROR_RELOJ + ": " + citar(entorno_reloj) + PRUEBE_AYUDA;
      return l;
    }
    l.ajustes.reloj_fijo = true;
  }
  return l;
}

// The limits and the default pace come from the constants, but the wheel's list of paces is
// literal text and has to be updated by hand.
std::string ayuda(const char* nombre) {
  const std::string n = nombre;
  return "Uso: " + n +
         " [OPCIÓN]...\n"
         "Uno de los siete programas de Morvela, que generan puntos y los agregan en forma\n"
         "aleatoria. Muestra su portada, espera una tecla y simula, un paso del caminante en\n"
         "cada vuelta, hasta que se oprime otra tecla.\n"
         "\n"
         "  --ritmo=N            pasos por segundo, de " +
         std::to_string(RITMO_MINIMO) + " a " + std::to_string(RITMO_MAXIMO) + " (por omisión " +
         std::to_string(RITMO_1999) +
         ",\n"
         "                       una estimación de un PC de 1999, no una medida)\n"
         "  --ritmo=max          a toda la velocidad de esta máquina\n"
         "  --reloj=S            el reloj marca S segundos durante toda la corrida (0 a\n"
         "                       " +
         std::to_string(RELOJ_MAXIMO) +
         "), así que la misma S repite el mismo dibujo\n"
         "  --pantalla-completa  empieza a pantalla completa\n"
         "  -h, --help           muestra esta ayuda y termina\n"
         "  -V, --version        muestra la versión y termina\n"
         "Cualquier otro argumento se ignora, con un aviso, salvo una opción --... que no\n"
         "es ninguna de estas: es un error, que dice la que quizá quiso decir.\n"
         "\n"
         "Teclado: cualquier tecla quita la portada y cualquier tecla termina la simulación;\n"
         "solas no cuentan Mayúsculas, Control, Alt, Alt Gr, Super ni las de bloqueo. Una\n"
         "tecla oprimida en una espera cuenta cuando la espera acaba. Esc es del programa.\n"
         "Estas no llegan al programa, ni lo que se oprime con Super, que es del escritorio:\n"
         "  Impr Pant o Ctrl+F5  guarda la imagen del programa, con su paleta, en la\n"
         "                       carpeta de imágenes (XDG_PICTURES_DIR de user-dirs.dirs,\n"
         "                       o la carpeta personal) como PROGRAMA-relojS-pasosN.png,\n"
         "                       sin reemplazar nada\n"
         "  Pausa                detiene el programa, y sus esperas, hasta la tecla\n"
         "                       siguiente, que no llega al programa; el clic derecho\n"
         "                       hace lo mismo\n"
         "  F11 o Alt+Intro      pone o quita la pantalla completa\n"
         "Ratón: la rueda sube o baja el ritmo por pasos redondos (1000, 2000, 5000, 10000,\n"
         "20000, 50000, 150000, 300000, 1500000, 15000000, 150000000, max); el botón del\n"
         "medio vuelve a " +
         std::to_string(RITMO_1999) +
         "; el doble clic pone o quita la pantalla completa.\n"
         "\n"
         "El título de la ventana (a pantalla completa, un aviso sobre la imagen) dice el\n"
         "ritmo, si el programa espera y la receta del dibujo: el reloj con que sembró el\n"
         "azar y los pasos hechos. morvelafoto PROGRAMA --reloj S --pasos N hace la misma\n"
         "imagen; al terminar, la salida de errores da esa orden. Un paso es una consulta\n"
         "al teclado sin tecla, una pasada del bucle, salvo al final del brillo de\n"
         "morvela5, que consulta una vez más: tras k reinicios por brillo, N pasos son\n"
         "N - k pasadas del bucle.\n"
         "\n"
         "Parpadeo: lo que se ve de la paleta cambia a lo sumo 3 veces por segundo, a\n"
         "cualquier ritmo, para no dar destellos a las personas fotosensibles; los cambios\n"
         "que llegan antes se muestran en el siguiente momento permitido, y el dibujo del\n"
         "programa no cambia.\n"
         "\n"
         "Entorno: MORVELA_RELOJ=S es lo mismo que --reloj=S (la opción manda).\n"
         "Estado de salida: 0 al terminar con una tecla o al cerrar la ventana; 1 sin\n"
         "pantalla gráfica o si se pierde la conexión con ella; 2 con opciones no válidas;\n"
         "130 con Ctrl-C (SIGINT) y 143 con SIGTERM.\n";
}

}  // namespace mv
