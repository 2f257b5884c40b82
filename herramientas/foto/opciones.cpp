/*
 * Turns the command line into one Encargo, or throws Invalido with a message in Spanish at the
 * first thing wrong. Options are read one by one with getopt_long, and their numbers pass through
 * a single range check. Conflicts between options are judged only after the last has been read, so
 * the order in which the user wrote them does not matter. Output destinations are prepared at the
 * very end, once those checks have passed. Errors that getopt_long finds are worded here from the
 * user's own words, while help and version print and end the process during the reading.
 */
#include "opciones.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "ajustes.h"
#include "destinos.h"
#include "nucleos.h"

namespace mv::foto {

namespace {

// Also serves as a bit mask for the current time, so it has to remain a power of two minus one.
constexpr long MAX_RELOJ = 4294967295L;
// Bounds both --pasos and --cada, so pasos + cada - 1 stays below 2 000 000 000 000 and cannot
// overflow a 64-bit long.
constexpr long MAX_PASOS = 1000000000000L;
constexpr long MAX_CORRIDAS = 65536;  // the clock only seeds through its low 16 bits
// Counts the frame before the first pass and the one at the end, as the sum in leer_encargo does.
constexpr long MAX_CUADROS = 100000;
constexpr long MAX_PUNTOS = 100000;

// The text is a printf format whose one %d, under --trabajos, takes the default worked out for
// this machine. A literal percent sign added to it would have to be doubled.
void ayuda() {
  std::printf(
      "Uso: morvelafoto PROGRAMA [OPCIÓN]...\n"
      "  o: morvelafoto PROGRAMA --atlas=CARPETA --pasos=N --unir PARTE...\n"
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
      "                           (por omisión 1000000; véase abajo morvela5)\n"
      "  -s, --salida=ARCHIVO.png imagen PNG de la pantalla final, con la paleta del final\n"
      "                           (por omisión CARPETA/PROGRAMA-RELOJ.png)\n"
      "  -c, --carpeta=CARPETA    carpeta de las imágenes finales (por omisión, la actual)\n"
      "  -e, --escala=K           cada píxel ocupa K x K en las imágenes (1 a 8; por omisión 1)\n"
      "      --sin-imagen         no guarda la imagen final, solo el resumen\n"
      "      --reinicios=CARPETA  guarda la pantalla justo antes de cada reinicio en\n"
      "                           CARPETA/PROGRAMA-RELOJ-NNN.png (NNN desde 001)\n"
      "      --gif=ARCHIVO.gif    animación GIF de la corrida (no con una galería): cada\n"
      "                           cuadro dura 4 centésimas (el último, 3 s), o más si hace\n"
      "                           falta para que los colores de toda la pantalla no cambien\n"
      "                           más de 3 veces por segundo\n"
      "      --tiempo-fijo        todos los cuadros de --gif duran 4 centésimas, sin ese\n"
      "                           límite de parpadeo\n"
      "      --curvas=ARCHIVO     el crecimiento de la corrida: pasos, encendidos, radio,\n"
      "                           reinicios y paletas tras 0, K, 2K... pasadas y al final;\n"
      "                           una tabla si ARCHIVO acaba en .csv, una gráfica si acaba\n"
      "                           en .svg (no con una galería)\n"
      "      --cada=K             un cuadro de --gif o una fila de --curvas cada K pasadas\n"
      "                           (por omisión 10000); hay uno tras 0, K, 2K... y uno al final\n"
      "      --atlas=CARPETA      atlas: una corrida por cada valor de --reloj=DESDE:HASTA\n"
      "                           (por omisión 0:65535, todas las corridas distintas), en\n"
      "                           paralelo, con su tabla (corridas.csv), sus miniaturas\n"
      "                           (hojas/) y una página para verlas (index.html); la misma\n"
      "                           orden reanuda un atlas interrumpido\n"
      "      --unir               une en el atlas de --atlas los atlas PARTE... hechos aparte,\n"
      "                           del mismo programa y las mismas pasadas\n"
      "  -j, --trabajos=N         corridas a la vez en una galería o un atlas (por omisión,\n"
      "                           %d: los núcleos que este proceso puede usar, los de su\n"
      "                           afinidad, como la fija taskset o Slurm, y no más de los\n"
      "                           que permite la cuota de CPU de su cgroup, cpu.max)\n"
      "      --medir              escribe en la salida de errores una línea «medida» con los\n"
      "                           pasos por segundo\n"
      "  -h, --help               muestra esta ayuda y termina\n"
      "  -V, --version            muestra la versión y termina\n"
      "\n"
      "Las carpetas que faltan se crean. En una galería, el reloj de los nombres lleva\n"
      "ceros delante hasta las cifras del último (morvela3-007.png con --reloj=1:100).\n"
      "Cada archivo se escribe sin nombre en su carpeta (o, donde el sistema de\n"
      "archivos no lo admite, con un nombre .morvela-XXXXXX) y aparece al final,\n"
      "completo: una corrida fallida o interrumpida no deja archivos a medias.\n"
      "Si el ARCHIVO es un enlace simbólico se reemplaza el enlace, no el archivo al\n"
      "que apunta; una carpeta, un dispositivo, una FIFO o un socket no se reemplazan,\n"
      "tampoco si aparecen durante la corrida.\n"
      "Las imágenes llevan la receta en sus textos PNG: programa, reloj, pasos (no las\n"
      "de --reinicios) y versión, como las que guarda Impr Pant en la ventana.\n"
      "\n"
      "Un paso es una consulta al teclado sin tecla, una pasada del bucle, salvo al final\n"
      "del brillo de morvela5, que consulta una vez más: tras k reinicios por brillo, N\n"
      "pasos son N - k pasadas del bucle. El reloj y los pasos que da el título de la\n"
      "ventana hacen aquí la misma imagen.\n"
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
      "Un atlas no escribe resúmenes: son las filas de CARPETA/corridas.csv, con los\n"
      "mismos campos. La página CARPETA/index.html se abre sin servidor; cada miniatura es\n"
      "la pantalla final reducida a 160 x 120, cada punto la media de 4 x 4. Si se\n"
      "interrumpe, nada queda a medias y la misma orden hace solo lo que falta.\n"
      "\n"
      "Estado de salida: 0 si todo fue bien, 1 si no se pudo escribir un archivo o el\n"
      "resumen, 2 si los argumentos no son válidos; 130, 143, 129 o 141 si la terminó\n"
      "SIGINT, SIGTERM, SIGHUP o SIGPIPE, tras borrar los archivos a medias y terminar\n"
      "las corridas de la galería.\n",
      nucleos_disponibles());
}

// Accepts plain decimal digits and nothing else: an empty text, "+5", "5 " and "0x10" are refused.
// opcion is used just for the messages, spelled as the user wrote it. Both bounds must be
// non-negative, because the comparison is made in unsigned arithmetic.
long numero(const std::string& opcion, const char* texto, long minimo, long maximo) {
  const std::string_view t(texto);
  bool ok = !t.empty();
  for (char c : t) ok = ok && c >= '0' && c <= '9';
  const bool negativo =
      t.size() > 1 && t[0] == '-' && t.find_first_not_of("0123456789", 1) == std::string_view::npos;
  // Tested before the general refusal so that "-5" is told the range, while "-" and "-5x" fall
  // through to the message about not being a whole number.
  if (negativo)
    throw Invalido{"el valor de " + opcion + " no puede ser negativo (va de " +
                   std::to_string(minimo) + " a " + std::to_string(maximo) + "): «" + texto + "»"};
  if (!ok) throw Invalido{"el valor de " + opcion + " no es un número entero: «" + texto + "»"};
  // Read as every number typed is, held at the top past any range, so it never overflows.
  std::uint64_t v = 0;
  leer_cifras(t, v);
  // A number too long for 64 bits gets this range message too, since the reading holds it above
  // maximo instead of wrapping round to a small value that would pass.
  if (v < static_cast<std::uint64_t>(minimo) || v > static_cast<std::uint64_t>(maximo))
    throw Invalido{"el valor de " + opcion + " debe ir de " + std::to_string(minimo) + " a " +
                   std::to_string(maximo) + ": «" + texto + "»"};
  // The value is now at most maximo, itself a long, so the conversion loses nothing.
  return static_cast<long>(v);
}

// Options without a short letter. Starting at 1000 keeps them apart from the character codes that
// getopt_long returns for the short ones, since both kinds meet in the same switch.
enum { SIN_IMAGEN = 1000, REINICIOS, GIF, CADA, MEDIR, CURVAS, ATLAS, UNIR, TIEMPO_FIJO };
// An option with a short letter returns that letter here, so one case serves both spellings. The
// null flag pointers make getopt_long return the last field instead of storing it. The closing
// entry with a null name ends getopt_long's search and the loops below that walk this table.
const option largas[] = {
    {"reloj", required_argument, nullptr, 'r'},
    {"pasos", required_argument, nullptr, 'p'},
    {"salida", required_argument, nullptr, 's'},
    {"carpeta", required_argument, nullptr, 'c'},
    {"escala", required_argument, nullptr, 'e'},
    {"sin-imagen", no_argument, nullptr, SIN_IMAGEN},
    {"reinicios", required_argument, nullptr, REINICIOS},
    {"gif", required_argument, nullptr, GIF},
    {"cada", required_argument, nullptr, CADA},
    {"tiempo-fijo", no_argument, nullptr, TIEMPO_FIJO},
    {"curvas", required_argument, nullptr, CURVAS},
    {"atlas", required_argument, nullptr, ATLAS},
    {"unir", no_argument, nullptr, UNIR},
    {"trabajos", required_argument, nullptr, 'j'},
    {"medir", no_argument, nullptr, MEDIR},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The long options a word names: itself when it is whole, else every one it begins.
std::vector<const option*> candidatas(std::string_view nombre) {
  std::vector<const option*> v;
  for (const option* o = largas; o->name; ++o) {
    const std::string_view n(o->name);
    // A whole name wins at once, dropping any longer names already gathered that merely begin with
    // it.
    if (n == nombre) return {o};
    // "re" gathers reloj and reinicios, in table order; "cu" gathers curvas alone.
    if (n.substr(0, nombre.size()) == nombre) v.push_back(o);
  }
  return v;
}

// getopt_long's own messages are English and name the wrong word after a cluster of short
// options, so its errors are worked out again here from what the user wrote.
[[noreturn]] void error_de_opcion(int argc, char** argv, int c) {
  // For a long option, and for the last letter of a short cluster, getopt_long has already moved
  // past the word, so the word at fault is the one before optind.
  const char* anterior = optind > 0 ? argv[optind - 1] : "";
  std::string_view larga;
  if (std::strncmp(anterior, "--", 2) == 0) {
    // Cut at the equals sign so that the name alone is compared: "--medir=3" gives "medir".
    larga = std::string_view(anterior + 2, std::strcspn(anterior + 2, "="));
    const auto v = candidatas(larga);
    // A short option's error leaves the previous word in place, which may be a long option.
    const bool suya = optopt == 0 || (v.size() == 1 && v[0]->val == optopt);
    // In "--medir -xj" the unknown x leaves optind on "-xj", so the previous word is "--medir".
    // Its value is MEDIR, not 'x', so it is set aside and the message names -x.
    if (!suya) larga = {};
  }
  if (larga.empty()) {
    std::string corta = std::string("-") + static_cast<char>(optopt);
    // A byte of a letter outside ASCII means nothing alone: name the whole word.
    if (optopt < 0x20 || optopt > 0x7e) {
      // With letters left to read, optind still points at the cluster; after the last one it
      // points beyond. In UTF-8 the ñ of "-ñ" takes two bytes and the first already fails, so the
      // word is found at argv[optind].
      const char* w = optind < argc && std::strchr(argv[optind], optopt) ? argv[optind] : anterior;
      corta = std::string("«") + w + "»";
    }
    if (c == ':') throw Invalido{"falta el valor de " + corta};
    throw Invalido{"opción desconocida: " + corta};
  }
  const std::string dicha = "--" + std::string(larga);
  const auto v = candidatas(larga);
  // cercana may find no name close enough and return an empty view; the message then ends without
  // a suggestion.
  if (v.empty()) {
    std::vector<std::string_view> nombres;
    for (const option* o = largas; o->name; ++o) nombres.emplace_back(o->name);
    const std::string_view quiso = cercana(larga, nombres);
    throw Invalido{"opción desconocida: " + dicha +
                   (quiso.empty() ? "" : "; ¿quiso decir --" + std::string(quiso) + "?")};
  }
  // The names are joined as a Spanish list, with " o " before the last: "--c" gives "--carpeta,
  // --cada o --curvas", and "--re" gives "--reloj o --reinicios".
  if (v.size() > 1) {
    std::string lista;
    for (std::size_t i = 0; i < v.size(); ++i)
      lista += (i == 0 ? "" : i + 1 == v.size() ? " o " : ", ") + std::string("--") + v[i]->name;
    throw Invalido{"opción ambigua: " + dicha + " (puede ser " + lista + ")"};
  }
  // Unknown and ambiguous names have been dealt with, so one option is left and its value is the
  // trouble: missing here, or given to an option that takes none, as in "--medir=3", below.
  if (c == ':') throw Invalido{"falta el valor de " + dicha};
  throw Invalido{"la opción " + dicha + " no lleva valor: «" + anterior + "»"};
}

}  // namespace

Encargo leer_encargo(int argc, char** argv) {
  Encargo o;
  // Set before the options are read, so that -j simply replaces it.
  o.trabajos = nucleos_disponibles();
  // These record that an option was written, whatever its value. The checks after the loop need
  // that: an empty value, or one equal to the default, must still count as given.
  bool reloj_dado = false, salida_dada = false, carpeta_dada = false, gif_dado = false;
  bool escala_dada = false, curvas_dadas = false, atlas_dado = false, unir = false;
  // Silences getopt_long's own messages; error_de_opcion supplies them instead.
  opterr = 0;
  int c, indice;
  // The leading colon in the short options makes a missing value come back as ':' instead of '?',
  // which error_de_opcion relies on. getopt_long writes indice just for long options, so it is
  // reset before each call; otherwise a short option would inherit the index of an earlier long
  // one.
  while ((indice = -1, c = getopt_long(argc, argv, ":r:p:s:c:e:j:hV", largas, &indice)) != -1) {
    if (c == '?' || c == ':') error_de_opcion(argc, argv, c);
    // The option as the user wrote it, for the messages: "-p", or "--pas" from "--pas=5".
    std::string dicha = std::string("-") + static_cast<char>(c);
    if (indice >= 0) {
      // When the value was a word of its own, as in "--pasos 5", optarg is exactly the previous
      // word and the option is the one before that. With "--pasos=5" optarg points inside the
      // previous word, which is then the option itself.
      const char* w = optarg == argv[optind - 1] ? argv[optind - 2] : argv[optind - 1];
      dicha = std::string(w, std::strcspn(w, "="));
    }
    switch (c) {
      case 'r': {
        const char* dos = std::strchr(optarg, ':');
        if (dos) {
          // The left side is copied because numero needs a text that ends there; the right side
          // already ends with the word. An open interval such as "5:" fails in numero as an empty
          // text, and "1:2:3" fails on its second colon.
          const std::string a(optarg, static_cast<std::size_t>(dos - optarg));
          o.desde = numero(dicha, a.c_str(), 0, MAX_RELOJ);
          o.hasta = numero(dicha, dos + 1, 0, MAX_RELOJ);
          if (o.hasta < o.desde)
            throw Invalido{"el intervalo de " + dicha + " va al revés: «" + optarg + "»"};
          // Both ends count: 0:65535 is 65536 values and passes, 0:65536 is refused. The order was
          // checked first, so the difference cannot be negative.
          if (o.hasta - o.desde + 1 > MAX_CORRIDAS)
            throw Invalido{"un intervalo de " + dicha + " admite a lo sumo " +
                           std::to_string(MAX_CORRIDAS) +
                           " valores (el reloj solo cuenta módulo 65536)"};
        } else {
          // A single value is an interval of one, the same as writing 7:7.
          o.desde = o.hasta = numero(dicha, optarg, 0, MAX_RELOJ);
        }
        reloj_dado = true;
        break;
      }
      case 'p':
        o.pasos = numero(dicha, optarg, 0, MAX_PASOS);
        break;
      case 's':
        o.salida = optarg;
        salida_dada = true;
        break;
      case 'c':
        o.carpeta = optarg;
        carpeta_dada = true;
        // Refused while the user's spelling of the option is still at hand for the message.
        if (o.carpeta.empty()) throw Invalido{"falta la carpeta de " + dicha};
        break;
      case 'e':
        o.escala = static_cast<int>(numero(dicha, optarg, 1, 8));
        escala_dada = true;
        break;
      case 'j':
        // The top of 256 matches the worker table in interrupciones.cpp, where a launch beyond its
        // size fails with EAGAIN. The two limits have to change together.
        o.trabajos = static_cast<int>(numero(dicha, optarg, 1, 256));
        break;
      case SIN_IMAGEN:
        o.sin_imagen = true;
        break;
      case REINICIOS:
        o.reinicios = optarg;
        if (o.reinicios.empty()) throw Invalido{"falta la carpeta de " + dicha};
        break;
      case GIF:
        o.gif = optarg;
        gif_dado = true;
        break;
      case CADA:
        o.cada = numero(dicha, optarg, 1, MAX_PASOS);
        o.cada_dado = true;
        break;
      case MEDIR:
        o.medir = true;
        break;
      case TIEMPO_FIJO:
        o.tiempo_fijo = true;
        break;
      case CURVAS:
        o.curvas = optarg;
        curvas_dadas = true;
        break;
      case ATLAS:
        o.atlas = optarg;
        atlas_dado = true;
        if (o.atlas.empty()) throw Invalido{"falta la carpeta de " + dicha};
        break;
      case UNIR:
        unir = true;
        break;
      case 'h':
        ayuda();
        // Leaving through exit alone would flush too, but hide a failure; flushed here, help sent
        // to a full disk ends with status 1.
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
      case 'V':
        std::printf("morvelafoto (Morvela) %s\n", MORVELA_VERSION);
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
  }
  // By default GNU getopt_long moves the words that are not options to the end, so the program may
  // come before or after them and is now at optind.
  if (optind >= argc) throw Invalido{"falta el PROGRAMA"};
  if (unir && !atlas_dado) throw Invalido{"--unir solo sirve con --atlas"};
  if (unir) {
    // The words after the program are the atlases to join. The check above for a missing program
    // guarantees that this range does not start past its end.
    o.partes.assign(argv + optind + 1, argv + argc);
    if (o.partes.empty()) throw Invalido{"falta el atlas que unir: --unir PARTE..."};
  } else if (argc - optind > 1) {
    // Without --unir a second plain word has no meaning, and the first one too many is named.
    throw Invalido{std::string("sobra el argumento: ") + argv[optind + 1]};
  }
  o.programa = buscar_programa(argv[optind]);
  if (!o.programa)
    throw Invalido{std::string("programa desconocido: «") + argv[optind] +
                   "»; los programas son morvela0, morvela1, morvela2, morvela3, morvela4, "
                   "morvela41 y morvela5"};

  if (atlas_dado) {
    // What would make files of their own for each run, or change its thumbnails.
    const std::pair<bool, const char*> ajenas[] = {
        {salida_dada, "--salida: las imágenes del atlas son sus hojas de miniaturas"},
        {carpeta_dada, "--carpeta: las imágenes del atlas son sus hojas de miniaturas"},
        {gif_dado, "--gif: la animación es de una sola corrida"},
        {curvas_dadas, "--curvas: las curvas son de una sola corrida"},
        {o.cada_dado, "--cada: sirve con --gif o --curvas, de una sola corrida"},
        {!o.reinicios.empty(), "--reinicios: un atlas guarda solo la pantalla final"},
        {escala_dada, "--escala: las miniaturas tienen siempre 160 x 120"},
        {o.sin_imagen, "--sin-imagen: un atlas siempre lleva miniaturas"},
    };
    // The first entry that applies is the one reported, so the order of the table decides which
    // conflict the user hears of.
    for (const auto& [dada, porque] : ajenas)
      if (dada) throw Invalido{std::string("--atlas no va con ") + porque};
    // Kept out of the table because --reloj is welcome when an atlas is being made, and refused
    // just when atlases are joined.
    if (unir && reloj_dado)
      throw Invalido{"--unir toma los relojes de los atlas que une; no va con --reloj"};
    // By default 0 to 65535, one run for each value of the 16 bits that seed a run.
    if (!reloj_dado) o.desde = 0, o.hasta = MAX_CORRIDAS - 1;
    // Has to follow the table above, which would otherwise take this for a --sin-imagen from the
    // user and refuse every atlas.
    o.sin_imagen = true;  // each worker keeps only its thumbnail
  }
  // The mask keeps the low 32 bits of the time, so the default falls within the same range that
  // --reloj accepts.
  if (!reloj_dado && !atlas_dado)
    o.desde = o.hasta = static_cast<long>(std::time(nullptr)) & MAX_RELOJ;
  if (o.galeria() && salida_dada)
    throw Invalido{"--salida es para una sola corrida; en una galería use --carpeta"};
  if (o.galeria() && gif_dado)
    throw Invalido{"--gif es para una sola corrida, no para una galería"};
  if (salida_dada && carpeta_dada) throw Invalido{"--salida y --carpeta no van juntas"};
  // An atlas has had sin_imagen set for it by now, but cannot stop here, since --salida and
  // --carpeta were already refused for it.
  if (o.sin_imagen && (salida_dada || carpeta_dada))
    throw Invalido{"--sin-imagen no va con --salida ni con --carpeta"};
  if (o.galeria() && curvas_dadas)
    throw Invalido{"--curvas es para una sola corrida, no para una galería"};
  // Either of the two outputs gives --cada a use, so the message is for when both are absent.
  if (o.cada_dado && !gif_dado && !curvas_dadas)
    throw Invalido{"--cada solo sirve con --gif o con --curvas"};
  if (o.tiempo_fijo && !gif_dado) throw Invalido{"--tiempo-fijo solo sirve con --gif"};
  if (curvas_dadas) {
    // Passes divided by the interval, rounded up, plus the point at 0. With 25000 passes and one
    // point every 10000 that is 3 + 1 = 4: at 0, 10000, 20000 and 25000. With 20000 passes it is
    // 3, as the end coincides with a multiple. numero keeps a given --cada at 1 or more, so it
    // cannot bring a division by zero.
    const long puntos = (o.pasos + o.cada - 1) / o.cada + 1;
    if (puntos > MAX_PUNTOS)
      throw Invalido{"las curvas tendrían " + std::to_string(puntos) + " puntos; el máximo es " +
                     std::to_string(MAX_PUNTOS) + " (aumente --cada)"};
  }
  if (gif_dado) {
#ifndef MORVELA_GIF
    // In a build without GIF support the option is still recognised, so the user is told why it
    // cannot be used instead of that it is unknown.
    throw Invalido{"esta compilación de morvelafoto no tiene GIF (falta giflib)"};
#endif
    // The same sum as for the curves: a frame before the first pass, one per interval and one at
    // the end, which may be a shorter interval.
    const long cuadros = (o.pasos + o.cada - 1) / o.cada + 1;
    if (cuadros > MAX_CUADROS)
      throw Invalido{"la animación tendría " + std::to_string(cuadros) + " cuadros; el máximo es " +
                     std::to_string(MAX_CUADROS) + " (aumente --cada)"};
  }
  // The last clock is the largest, so its digits set the width for all the names: 1:100 gives 3,
  // and clock 7 is written 007.
  if (o.galeria()) o.cifras_reloj = static_cast<int>(std::to_string(o.hasta).size());

  // Comes after the checks above, so a command line they refuse never gets as far as its
  // destinations. The flags go along because o alone does not tell an option left out from one
  // given an empty value.
  preparar_destinos(o, salida_dada, gif_dado, curvas_dadas);
  return o;
}

}  // namespace mv::foto
