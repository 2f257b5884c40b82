// morvelafoto --atlas and --curvas driven as a user drives them: atlases compared with the
// single runs they stand for, interrupted, sharded, refused and starved of disk.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arnes.h"
#include "imagen.h"

namespace {

namespace fs = std::filesystem;

using prueba::campos;
using prueba::Carpeta;
using prueba::leer_todo;
using prueba::Salida;

// The tool started in carpeta, its output in files so that a kill leaves nothing unread.
pid_t lanzar(const std::string& carpeta, const std::vector<std::string>& args,
             const std::function<void()>& en_el_hijo = {}) {
  const std::string salida = carpeta + "/.salida", errores = carpeta + "/.errores";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(salida.c_str(), "w", stdout) || !freopen(errores.c_str(), "w", stderr)) _exit(127);
    prueba::hacerse_herramienta(carpeta, args, en_el_hijo);
  }
  return pid;
}

Salida esperar(const std::string& carpeta, pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  Salida s = prueba::estado_de(st);
  s.out = leer_todo(carpeta + "/.salida");
  s.err = leer_todo(carpeta + "/.errores");
  fs::remove(carpeta + "/.salida");
  fs::remove(carpeta + "/.errores");
  return s;
}

Salida ejecutar(const std::string& carpeta, const std::vector<std::string>& args,
                const std::function<void()>& en_el_hijo = {}) {
  return esperar(carpeta, lanzar(carpeta, args, en_el_hijo));
}

// Every file under carpeta with its bytes; folders with an empty name's worth.
std::map<std::string, std::string> todo_bajo(const std::string& carpeta) {
  std::map<std::string, std::string> m;
  std::error_code e;
  for (fs::recursive_directory_iterator i(carpeta, e), fin; !e && i != fin; i.increment(e))
    m[fs::relative(i->path(), carpeta).string()] =
        i->is_directory() ? "(carpeta)" : leer_todo(i->path().string());
  return m;
}

// The names only, so that a failure says what differs rather than printing sheets.
void iguales(const std::map<std::string, std::string>& a,
             const std::map<std::string, std::string>& b, const std::string& que) {
  std::vector<std::string> na, nb;
  for (const auto& [n, v] : a) na.push_back(n);
  for (const auto& [n, v] : b) nb.push_back(n);
  ASSERT_EQ(na, nb) << que;
  for (const auto& [n, v] : a) EXPECT_TRUE(v == b.at(n)) << que << ": " << n << " differs";
}

std::vector<std::string> partir(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string t;
  std::istringstream f(s);
  while (std::getline(f, t, sep)) v.push_back(t);
  return v;
}

// A PNG as RGB, whatever its colour type.
struct Rgb {
  int ancho = 0, alto = 0;
  std::vector<std::uint8_t> px;
  const std::uint8_t* en(int x, int y) const {
    return &px[(static_cast<std::size_t>(y) * ancho + x) * 3];
  }
};

Rgb leer_rgb(const std::string& ruta) {
  mv::Png png;
  if (!mv::leer_png(ruta, png)) return {};
  Rgb im;
  im.ancho = png.forma.ancho;
  im.alto = png.forma.alto;
  const std::size_t n = static_cast<std::size_t>(im.ancho) * im.alto;
  const int b = png.forma.bytes_pixel();
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      im.px.push_back(png.forma.tipo == mv::FormaPng::PALETA
                          ? png.forma.paleta.at(png.pixeles[i])[k]
                          : png.pixeles[i * b + k]);
  return im;
}

const std::string CAMPOS_CSV =
    "programa,reloj,pasos,encendidos,radio,radio_impreso,reinicios,paletas,dimension";

TEST(Atlas, FilasYMiniaturasSonLasDeCadaCorrida) {
  // morvela4 restarts and morvela5 changes its palette in these passes; both ranges cross
  // from one sheet into the next.
  struct Caso {
    std::string programa, pasos;
    long desde, hasta;
  };
  for (const Caso& c : {Caso{"morvela4", "400000", 58, 70}, Caso{"morvela5", "300000", 60, 66}}) {
    Carpeta d;
    const std::string rango = std::to_string(c.desde) + ":" + std::to_string(c.hasta);
    const Salida a =
        ejecutar(d.ruta, {c.programa, "--atlas", "atlas", "-p", c.pasos, "-r", rango, "-j", "4"});
    ASSERT_EQ(a.estado, 0) << a.err;
    EXPECT_EQ(a.out, "") << "an atlas prints no summaries";
    EXPECT_EQ(a.err, "") << "a progress line without a terminal";
    const std::vector<std::string> filas = partir(leer_todo(d / "atlas/corridas.csv"), '\n');
    ASSERT_EQ(filas.size(), static_cast<std::size_t>(c.hasta - c.desde + 2));
    EXPECT_EQ(filas[0], CAMPOS_CSV);
    const std::vector<std::string> nombres = partir(CAMPOS_CSV, ',');
    bool reinicia = false, cambia = false;
    for (long r = c.desde; r <= c.hasta; ++r) {
      const std::string reloj = std::to_string(r);
      const Salida s = ejecutar(d.ruta, {c.programa, "-r", reloj, "-p", c.pasos, "-s", "a.png"});
      ASSERT_EQ(s.estado, 0) << s.err;
      auto linea = campos(s.out);
      const std::vector<std::string> valores = partir(filas[r - c.desde + 1], ',');
      ASSERT_EQ(valores.size(), nombres.size()) << filas[r - c.desde + 1];
      for (std::size_t i = 0; i < nombres.size(); ++i)
        EXPECT_EQ(valores[i], linea[nombres[i]]) << c.programa << " " << reloj << " " << nombres[i];
      EXPECT_EQ(linea.size(), nombres.size()) << s.out << ": a field the table lacks";
      reinicia = reinicia || linea["reinicios"] != "0";
      cambia = cambia || linea["paletas"] != "0";

      const Rgb grande = leer_rgb(d / "a.png");
      const Rgb hoja = leer_rgb(d / ("atlas/hojas/" + std::to_string(r / 64) + ".png"));
      ASSERT_EQ(grande.ancho, 640);
      ASSERT_EQ(hoja.ancho, 160 * 8);
      ASSERT_EQ(hoja.alto, 120 * 8);
      const int x0 = static_cast<int>(r % 64 % 8) * 160, y0 = static_cast<int>(r % 64 / 8) * 120;
      long mal = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
          for (int k = 0; k < 3; ++k) {
            unsigned suma = 0;
            for (int dy = 0; dy < 4; ++dy)
              for (int dx = 0; dx < 4; ++dx) suma += grande.en(4 * x + dx, 4 * y + dy)[k];
            mal += hoja.en(x0 + x, y0 + y)[k] != (suma + 8) / 16;
          }
      EXPECT_EQ(mal, 0) << c.programa << " " << reloj << ": thumbnail values off";
    }
    EXPECT_TRUE(reinicia || cambia) << c.programa << ": the case lost what it was chosen for";
  }
}

// An uninterrupted atlas to compare with, and the arguments that make it.
struct Referencia {
  Carpeta d;
  std::vector<std::string> args;
  std::map<std::string, std::string> archivos;
  explicit Referencia(std::vector<std::string> a) : args(std::move(a)) {
    std::vector<std::string> v = args;
    v.insert(v.end(), {"--atlas", "atlas"});
    const Salida s = ejecutar(d.ruta, v);
    EXPECT_EQ(s.estado, 0) << s.err;
    archivos = todo_bajo(d / "atlas");
  }
  std::vector<std::string> en(const std::string& carpeta) const {
    std::vector<std::string> v = args;
    v.insert(v.end(), {"--atlas", carpeta});
    return v;
  }
};

TEST(Atlas, MatadoVariasVecesYRehechoEsElMismo) {
  const Referencia ref({"morvela3", "-r", "0:299", "-p", "300000", "-j", "4"});
  Carpeta d;
  std::mt19937 azar(std::random_device{}());
  std::uniform_int_distribution<int> ms(0, 500);
  int a_medias = 0;
  for (int vez = 0; vez < 6; ++vez) {
    const pid_t pid = lanzar(d.ruta, ref.en("atlas"));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms(azar)));
    kill(pid, SIGKILL);
    const Salida s = esperar(d.ruta, pid);
    a_medias += s.estado != 0;
  }
  EXPECT_GT(a_medias, 0) << "no kill came before the end";
  Salida s;
  for (int i = 0; i < 100; ++i) {
    s = ejecutar(d.ruta, ref.en("atlas"));
    if (s.err.find("está en uso") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(s.estado, 0) << s.err;
  iguales(todo_bajo(d / "atlas"), ref.archivos, "killed and remade");
}

TEST(Atlas, PartesHechasConParallelYUnidasSonElAtlasEntero) {
  if (std::system("parallel --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sin GNU parallel (parallel)";
  // The parts split a sheet between them, and leave one they both lack out of neither.
  const Referencia ref({"morvela41", "-r", "0:150", "-p", "200000", "-j", "2"});
  Carpeta d;
  const std::string orden = "cd " + d.ruta +
                            " && parallel --will-cite -j 2 --link " MORVELAFOTO
                            " morvela41 -p 200000 -j 2 --atlas {1} -r {2} "
                            "::: parte1 parte2 ::: 100:150 0:99";
  ASSERT_EQ(std::system(orden.c_str()), 0);
  const Salida s = ejecutar(
      d.ruta, {"morvela41", "-p", "200000", "--atlas", "unido", "--unir", "parte1", "parte2"});
  ASSERT_EQ(s.estado, 0) << s.err;
  iguales(todo_bajo(d / "unido"), ref.archivos, "merged");
  // Merging again adds nothing and changes nothing.
  const Salida otra = ejecutar(
      d.ruta, {"morvela41", "-p", "200000", "--atlas", "unido", "--unir", "parte2", "parte1"});
  ASSERT_EQ(otra.estado, 0) << otra.err;
  iguales(todo_bajo(d / "unido"), ref.archivos, "merged twice");
}

TEST(Atlas, SinSitioSeDetieneYLuegoSeCompleta) {
  const Referencia ref({"morvela3", "-r", "0:447", "-p", "20000", "-j", "4"});
  Carpeta d;
  // A file-size limit makes writes fail past it, as a full disk would: here the journal,
  // which passes it after a few of the seven sheets.
  const Salida lleno = ejecutar(d.ruta, ref.en("atlas"), [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit l{32768, 32768};
    setrlimit(RLIMIT_FSIZE, &l);
  });
  EXPECT_EQ(lleno.estado, 1);
  EXPECT_NE(lleno.err.find("morvelafoto: no se pudo escribir atlas/"), std::string::npos)
      << lleno.err;
  EXPECT_NE(lleno.err.find("queda a medias; la misma orden lo completa"), std::string::npos)
      << lleno.err;
  EXPECT_FALSE(fs::exists(d / "atlas/corridas.csv")) << "a table of part of the runs";
  EXPECT_FALSE(fs::is_empty(d / "atlas/hojas")) << "it did not stop midway";
  const Salida s = ejecutar(d.ruta, ref.en("atlas"));
  ASSERT_EQ(s.estado, 0) << s.err;
  iguales(todo_bajo(d / "atlas"), ref.archivos, "completed after a full disk");
}

TEST(Atlas, LoQueNoSeHaceSeRechazaSinTocarNada) {
  Carpeta d;
  fs::create_directory(d / "ajena");
  { std::ofstream(d / "ajena/notas.txt") << "mías"; }
  ASSERT_EQ(ejecutar(d.ruta, {"morvela3", "-r", "0:3", "-p", "1000", "--atlas", "de3"}).estado, 0);
  const auto antes = todo_bajo(d.ruta);
  struct Caso {
    std::vector<std::string> args;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {{"morvela3", "--atlas", "ajena"}, "la carpeta ajena no está vacía y no es un atlas"},
      {{"morvela4", "-r", "0:3", "-p", "1000", "--atlas", "de3"}, "es un atlas de morvela3"},
      {{"morvela3", "-r", "0:3", "-p", "2000", "--atlas", "de3"}, "a 1000 pasadas"},
      {{"morvela3", "--atlas", "nueva", "-s", "a.png"}, "--atlas no va con --salida"},
      {{"morvela3", "--atlas", "nueva", "--gif", "a.gif"}, "--atlas no va con --gif"},
      {{"morvela3", "--atlas", "nueva", "-c", "g"}, "--atlas no va con --carpeta"},
      {{"morvela3", "--atlas", "nueva", "-r", "0:4294967296"}, "debe ir de 0 a 4294967295"},
      {{"morvela3", "--atlas", "nueva", "-r", "9:3"}, "va al revés"},
      {{"morvela3", "-p", "1000", "--atlas", "nueva", "--unir", "ajena"}, "no es un atlas"},
  };
  for (const Caso& c : casos) {
    const Salida s = ejecutar(d.ruta, c.args);
    std::string todo;
    for (const auto& a : c.args) todo += " " + a;
    EXPECT_EQ(s.estado, 2) << todo;
    EXPECT_EQ(s.out, "") << todo;
    EXPECT_EQ(s.err.rfind("morvelafoto: ", 0), 0u) << todo << ": " << s.err;
    EXPECT_NE(s.err.find(c.mensaje), std::string::npos) << todo << ": " << s.err;
    EXPECT_EQ(s.err.substr(s.err.find('\n') + 1), "Pruebe «morvelafoto --help».\n") << todo;
    iguales(todo_bajo(d.ruta), antes, todo);
  }
}

TEST(Atlas, EnUnTerminalMuestraElAvanceYDondeQuedaLaPagina) {
  Carpeta d;
  int maestro = -1;
  const pid_t pid = forkpty(&maestro, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(d.ruta.c_str()) != 0) _exit(127);
    execl(MORVELAFOTO, MORVELAFOTO, "morvela3", "-r", "0:9", "-p", "100000", "--atlas", "atlas",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  std::string visto;
  char b[4096];
  ssize_t n;
  while ((n = read(maestro, b, sizeof b)) > 0) visto.append(b, static_cast<std::size_t>(n));
  close(maestro);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << visto;
  EXPECT_NE(visto.find("morvela3: 10 de 10 corridas (100 %), "), std::string::npos) << visto;
  EXPECT_NE(visto.find(" por segundo, quedan "), std::string::npos) << visto;
  EXPECT_NE(visto.find("morvelafoto: atlas listo: atlas/index.html"), std::string::npos) << visto;
}

TEST(Curvas, LaUltimaFilaEsElResumenYLaGraficaNombraSusEjes) {
  // morvela4 restarts within these passes, morvela5 changes its palette; 70 000 does not
  // divide them, so the last row is the end's own.
  for (const auto& [programa, reloj] : {std::pair{"morvela4", "65"}, {"morvela5", "60"}}) {
    Carpeta d;
    const std::vector<std::string> args = {programa, "-r",    reloj,          "-p",       "400000",
                                           "--cada", "70000", "--sin-imagen", "--curvas", "c.csv"};
    const Salida s = ejecutar(d.ruta, args);
    ASSERT_EQ(s.estado, 0) << s.err;
    auto linea = campos(s.out);
    const std::vector<std::string> filas = partir(leer_todo(d / "c.csv"), '\n');
    ASSERT_EQ(filas.size(), 1u + 7u) << "a header, 0, 70 000 ... 350 000 and the end";
    EXPECT_EQ(filas[0], "pasos,encendidos,radio,reinicios,paletas");
    const std::vector<std::string> ultima = partir(filas.back(), ',');
    ASSERT_EQ(ultima.size(), 5u);
    EXPECT_EQ(ultima[0], linea["pasos"]);
    EXPECT_EQ(ultima[1], linea["encendidos"]);
    EXPECT_EQ(ultima[2], linea["radio"]);
    EXPECT_EQ(ultima[3], linea["reinicios"]);
    EXPECT_EQ(ultima[4], linea["paletas"]);
    EXPECT_TRUE(linea["reinicios"] != "0" || linea["paletas"] != "0") << programa;

    std::vector<std::string> svg = args;
    svg.back() = "c.svg";
    ASSERT_EQ(ejecutar(d.ruta, svg).estado, 0);
    // Parsed by Python's own XML reader: the labels of every axis, one a line.
    const std::string orden =
        "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; "
        "r = E.parse(sys.argv[1]).getroot(); "
        "assert r.tag == '{http://www.w3.org/2000/svg}svg'; "
        "[print(t.text) for t in r.iter('{http://www.w3.org/2000/svg}text') "
        "if t.get('class') == 'eje']\" " +
        (d / "c.svg") + " > " + (d / "ejes.txt");
    ASSERT_EQ(std::system(orden.c_str()), 0) << "not valid XML, or not an SVG";
    EXPECT_EQ(leer_todo(d / "ejes.txt"),
              "Pasadas\nPíxeles encendidos\nPasadas\nAlcance desde el centro (píxeles)\n");
  }
}

}  // namespace
