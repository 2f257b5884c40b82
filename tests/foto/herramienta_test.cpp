// morvelafoto driven as a user drives it: real runs of the programs, files read back with
// libpng and giflib.
#include <dirent.h>
#include <fcntl.h>
#ifdef FOTO_GIF
#include <gif_lib.h>
#endif
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../sistema_limitado.h"
#include "arnes.h"
#include "imagen.h"

namespace {

using prueba::campos;
using prueba::Carpeta;
using prueba::estado_de;
using prueba::Salida;
constexpr auto& contenido = prueba::leer_todo;  // what a file holds, whole

// Collects bytes until read returns 0 or an error. On a pipe the 0 comes only once no process
// holds its write end, so the call lasts as long as the tool, or a child that inherited the pipe,
// is running. An empty string means that nothing was written.
std::string leer_fd(int fd) {
  std::string s;
  char b[4096];
  ssize_t n;
  while ((n = read(fd, b, sizeof b)) > 0) s.append(b, static_cast<std::size_t>(n));
  return s;
}

// A started run. The holder owns both descriptors: esperar closes them, and a test that ends the
// run by hand must do so itself. The -1 values mark a launch that failed, and esperar skips
// descriptors that are negative.
struct Proceso {
  pid_t pid = -1;
  int out = -1, err = -1;
};

// Starts the tool in carpeta with stdout and stderr on pipes; en_el_hijo runs in the child
// right before the tool replaces it.
Proceso lanzar(const std::string& carpeta, const std::vector<std::string>& args,
               const std::function<void()>& en_el_hijo = {}) {
  int o[2], e[2];
  // Both pipes must exist before the fork, so that parent and child share them.
  if (pipe(o) != 0 || pipe(e) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    // The child keeps just the duplicates on 1 and 2. Dropping the read ends matters: if the child
    // still held o[0], a parent that closed its own end would not make the tool's next write raise
    // SIGPIPE, which the gallery test with a departed reader relies on.
    close(o[0]), close(o[1]), close(e[0]), close(e[1]);
    prueba::hacerse_herramienta(carpeta, args, en_el_hijo);
  }
  // The parent gives up its copies of the write ends. With one left open here, leer_fd would wait
  // for an end of file that cannot come, since the reader itself would count as a writer.
  close(o[1]);
  close(e[1]);
  return {pid, o[0], e[0]};
}

// Drains both pipes, closes them and reaps the process, so it can be called once for a Proceso.
// The reads come before waitpid because a tool blocked on a full pipe would not exit, and the wait
// would then last forever.
Salida esperar(const Proceso& p) {
  // stderr is small; read stdout first, then stderr.
  const std::string out = p.out >= 0 ? leer_fd(p.out) : "";
  // Reading in sequence works only while stderr fits in the pipe's buffer. A tool that filled
  // stderr with stdout still open would block, and so would the read above.
  const std::string err = p.err >= 0 ? leer_fd(p.err) : "";
  if (p.out >= 0) close(p.out);
  if (p.err >= 0) close(p.err);
  int st = 0;
  waitpid(p.pid, &st, 0);
  // estado_de builds a new Salida from the wait status, so the two texts are stored after it.
  Salida s = estado_de(st);
  s.out = out;
  s.err = err;
  return s;
}

// The whole life of a run in one call. Tests that must act on a live process, by a signal or by
// changing its target, call lanzar and esperar apart instead.
Salida ejecutar(const std::string& carpeta, const std::vector<std::string>& args,
                const std::function<void()>& en_el_hijo = {}) {
  return esperar(lanzar(carpeta, args, en_el_hijo));
}

// Runs the tool with a terminal as its standard streams; returns all it wrote there.
Salida ejecutar_en_terminal(const std::string& carpeta, const std::vector<std::string>& args) {
  int maestro = -1;
  // forkpty puts the child in a session of its own with the terminal as descriptors 0, 1 and 2.
  // Both output streams therefore arrive mixed at maestro, in the order written; the text is kept
  // in err, and out stays empty.
  const pid_t pid = forkpty(&maestro, nullptr, nullptr, nullptr);
  if (pid == 0) prueba::hacerse_herramienta(carpeta, args);
  Salida s;
  if (pid < 0) return s;
  s.err = leer_fd(maestro);  // ends with EIO once the child is gone
  close(maestro);
  int st = 0;
  waitpid(pid, &st, 0);
  // Only the exit code is kept here: a death by signal reads as -1, and the signal's number is not
  // stored.
  s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

// Lists one level of carpeta by name, hidden entries included, so a leftover temporary file upsets
// any comparison made with the list. A folder that cannot be opened gives an empty list.
std::vector<std::string> archivos(const std::string& carpeta) {
  std::vector<std::string> v;
  if (DIR* d = opendir(carpeta.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") v.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order, while the tests compare whole lists.
  std::sort(v.begin(), v.end());
  return v;
}

// Every file and folder under carpeta, as paths relative to it.
std::vector<std::string> todo_bajo(const std::string& carpeta) {
  namespace fs = std::filesystem;
  std::vector<std::string> v;
  std::error_code e;
  // The error_code forms keep the walk from throwing: a missing folder gives an empty list, and an
  // error on the way ends the walk with what was found so far. Links to folders are listed but not
  // entered.
  for (fs::recursive_directory_iterator i(carpeta, e), fin; !e && i != fin; i.increment(e))
    v.push_back(fs::relative(i->path(), carpeta).string());
  // Sorted, a folder comes just before what it holds: a, a/b, a/b/c.png. The expected lists are
  // written in that order.
  std::sort(v.begin(), v.end());
  return v;
}

// The tool's temporary files: hidden, in the target's folder.
bool temporal(const std::string& ruta) {
  const auto barra = ruta.rfind('/');
  // Only the last component is looked at, and 9 is the length of the prefix. For "r/.morvela-x"
  // the slash is at 1 and the comparison starts at 2. A name shorter than the prefix is simply
  // unequal.
  return ruta.compare(barra == std::string::npos ? 0 : barra + 1, 9, ".morvela-") == 0;
}

using Rgb = std::array<std::uint8_t, 3>;

// A paletted picture with one index per byte, row after row from the top. An ancho of 0 means that
// the file could not be read as one, which is what callers test before they index.
struct Imagen {
  int ancho = 0, alto = 0;
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> paleta;
  std::map<std::string, std::string> textos;  // the tEXt chunks
  // Coordinates are not checked. In a picture 640 wide, (2, 1) is index 1 * 640 + 2 = 642.
  int en(int x, int y) const { return indices[static_cast<std::size_t>(y) * ancho + x]; }
  Rgb color(int x, int y) const { return paleta[en(x, y)]; }
  // Index 0 counts as dark whatever colour the palette gives it, so a change of palette does not
  // alter the count.
  long encendidos() const {
    long n = 0;
    for (auto v : indices) n += v != 0;
    return n;
  }
};

Imagen leer_png(const std::string& ruta) {
  Imagen im;
  mv::Png png;
  // A picture that is not paletted is refused like an unreadable one: both come back as the empty
  // Imagen, so the tests also hold the tool to writing palettes.
  if (!mv::leer_png(ruta, png) || png.forma.tipo != mv::FormaPng::PALETA) return im;
  // Should a key appear twice, its last value stays.
  for (const mv::TextoPng& t : png.forma.textos) im.textos[t.clave] = t.valor;
  im.ancho = png.forma.ancho;
  im.alto = png.forma.alto;
  im.paleta = png.forma.paleta;
  im.indices = std::move(png.pixeles);
  return im;
}

#ifdef FOTO_GIF
// Every frame as shown: each one painted over the last.
struct GifLeido {
  // Set only at the very end of leer_gif, so a file that fails to open, to decode or to bring a
  // global map leaves it false.
  bool ok = false;
  int ancho = 0, alto = 0;
  std::vector<int> colores_por_mapa;  // global first, then each local map
  int locales = 0;
  // In hundredths of a second, the unit of the format: 300 is three seconds.
  std::vector<int> retardos;
  // Kept apart from cuadros because two frames can show the same picture with different maps, or
  // different pictures with the same map; the flashing test needs to know when the map itself
  // changed.
  std::vector<std::vector<Rgb>> mapas;  // the colours each frame is drawn in
  std::vector<Rgb> global;
  std::vector<std::vector<Rgb>> cuadros;
};

GifLeido leer_gif(const std::string& ruta) {
  GifLeido a;
  int error = 0;
  GifFileType* g = DGifOpenFileName(ruta.c_str(), &error);
  if (!g) return a;
  // DGifSlurp decodes every frame into memory and fails on a truncated stream, which is what makes
  // ok a test of wholeness. A file without a global map is rejected too, since the code below
  // reads it.
  if (DGifSlurp(g) != GIF_OK || !g->SColorMap) {
    DGifCloseFile(g, &error);
    return a;
  }
  a.ancho = g->SWidth;
  a.alto = g->SHeight;
  a.colores_por_mapa.push_back(g->SColorMap->ColorCount);
  for (int i = 0; i < g->SColorMap->ColorCount; ++i) {
    const GifColorType& c = g->SColorMap->Colors[i];
    a.global.push_back({c.Red, c.Green, c.Blue});
  }
  // One canvas serves all the frames, black at first. Each frame is painted onto it and a copy is
  // stored, so a frame that covers only part of the screen still yields a full picture.
  std::vector<Rgb> lienzo(static_cast<std::size_t>(a.ancho) * a.alto, Rgb{});
  for (int k = 0; k < g->ImageCount; ++k) {
    const SavedImage& im = g->SavedImages[k];
    const GifImageDesc& d = im.ImageDesc;
    // A local map replaces the global one for its frame alone.
    const ColorMapObject* m = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (d.ColorMap) {
      ++a.locales;
      a.colores_por_mapa.push_back(d.ColorMap->ColorCount);
    }
    // Zeroed first, so that a frame with no graphics control extension counts as having no delay.
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(g, k, &gcb);
    a.retardos.push_back(gcb.DelayTime);
    std::vector<Rgb> mapa;
    for (int i = 0; i < m->ColorCount; ++i)
      mapa.push_back({m->Colors[i].Red, m->Colors[i].Green, m->Colors[i].Blue});
    a.mapas.push_back(mapa);
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        // The raster is laid out by the frame's own width and the canvas by the screen's. For a
        // frame 10 wide at Left 5, Top 2 on a canvas of 640, pixel (3, 1) is read at 1 * 10 + 3 =
        // 13 and painted at 3 * 640 + 5 + 3 = 1928. Indices are painted as they come: transparency
        // and disposal are not applied.
        const int v = im.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
        const GifColorType& c = m->Colors[v];
        lienzo[static_cast<std::size_t>(d.Top + y) * a.ancho + d.Left + x] = {c.Red, c.Green,
                                                                              c.Blue};
      }
    a.cuadros.push_back(lienzo);
  }
  a.ok = true;
  DGifCloseFile(g, &error);
  return a;
}

#endif

// Counts the pixels whose palette index differs, not their colour. b must have at least as many
// pixels as a, for the loop runs over a's size alone.
long distintos(const Imagen& a, const Imagen& b) {
  long n = 0;
  for (std::size_t i = 0; i < a.indices.size(); ++i) n += a.indices[i] != b.indices[i];
  return n;
}

// Checks that a run ended well and printed a single summary, then hands that line back with its
// newline. The checks are EXPECT because gtest's ASSERT needs a function that returns void; after
// a failure the caller carries on with whatever was printed.
std::string una_linea(const Salida& s) {
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 1) << s.out;
  return s.out;
}

const std::vector<std::string> PROGRAMAS = {"morvela0", "morvela1",  "morvela2", "morvela3",
                                            "morvela4", "morvela41", "morvela5"};

// Signals and kills are aimed at a moment of a run by the CPU time it has spent: unlike the
// clock's, a loaded machine does not move it.

// The CPU time, user and system, the process has spent, in seconds; -1 once it has ended.
double cpu_de(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  // A process that is gone has no such file: the line stays empty, no parenthesis is found and the
  // answer is -1.
  std::getline(f, linea);
  // The second field is the program's name in parentheses, and the name may itself contain spaces
  // or parentheses. Starting after the last ')' is what keeps the field count right.
  const auto cierre = linea.rfind(')');
  if (cierre == std::string::npos) return -1;
  std::istringstream resto(linea.substr(cierre + 2));
  char estado = 0;
  std::string campo;
  long usuario = 0, sistema = 0;
  resto >> estado;
  // The state was field 3. These ten reads skip fields 4 to 13, which leaves the stream at 14 and
  // 15, the user and system times.
  for (int i = 4; i <= 13; ++i) resto >> campo;
  resto >> usuario >> sistema;
  // A process that ended but has not been reaped keeps its entry, in state Z. Callers reap later,
  // in esperar, so that state must count as ended.
  if (!resto || estado == 'Z' || estado == 'X') return -1;
  // The kernel reports clock ticks. With 100 ticks a second, 7 ticks are 0.07 s, and no moment can
  // be aimed at more finely than one tick.
  return static_cast<double>(usuario + sistema) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The least CPU time of two whole runs of args, in seconds, so that no aim lands past the end.
double cpu_de_una_corrida(const std::vector<std::string>& args) {
  const auto cpu = [] {
    rusage r;
    // RUSAGE_CHILDREN adds up the children already waited for. It grows only when esperar reaps a
    // run, so the difference before and after gives that run's cost, provided no other child is
    // reaped in between.
    getrusage(RUSAGE_CHILDREN, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  double t = 1e9;
  for (int k = 0; k < 2; ++k) {
    Carpeta d;
    const double antes = cpu();
    una_linea(ejecutar(d.ruta, args));
    t = std::min(t, cpu() - antes);
  }
  return t;
}

// Until the process has spent segundos of CPU time, or has ended (or, blocked, a minute).
void hasta_gastar(pid_t pid, double segundos) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  double t;
  // The clock limit covers a process that has stopped spending CPU. The caller is not told which
  // condition ended the wait, so it must judge by the run's Salida.
  while ((t = cpu_de(pid)) >= 0 && t < segundos && std::chrono::steady_clock::now() < limite)
    usleep(1000);
}

TEST(Morvelafoto, MismosArgumentosMismosBytes) {
  // morvela41 restarts within these passes; morvela5 changes its palette many times.
  struct Caso {
    std::vector<std::string> args;
    // How many files the run must leave: the final picture, plus one restart picture in the first
    // case or the animation in the second. An exact count shows that the case still reaches what
    // it is meant to cover.
    std::size_t archivos;
  };
  for (const Caso& c : {Caso{{"morvela41", "-r", "11", "-p", "1500000", "--reinicios", "."}, 2},
#ifdef FOTO_GIF
                        Caso{{"morvela5", "-r", "1234", "-p", "2000000", "-e", "2", "--gif",
                              "t.gif", "--cada", "50000"},
                             2}
#else
                        Caso{{"morvela5", "-r", "1234", "-p", "2000000", "-e", "2"}, 1}
#endif
       }) {
    // Two folders, so that the second run cannot find or reuse anything of the first.
    Carpeta a, b;
    const Salida sa = ejecutar(a.ruta, c.args), sb = ejecutar(b.ruta, c.args);
    ASSERT_EQ(sa.estado, 0) << sa.err;
    EXPECT_EQ(sa.out, sb.out);
    const auto lista = archivos(a.ruta);
    EXPECT_EQ(lista, archivos(b.ruta));
    EXPECT_EQ(lista.size(), c.archivos) << c.args[0];
    for (const auto& f : lista) {
      const std::string x = contenido(a / f);
      // Two empty files would also be equal.
      EXPECT_FALSE(x.empty()) << f;
      // Compared as a bool, so that a failure does not print two binary files.
      EXPECT_TRUE(x == contenido(b / f)) << f;
    }
  }
}

TEST(Morvelafoto, PasosExactos) {
  // A run of N + 1 passes differs from one of N by what one walker step can change.
  for (const auto& p : PROGRAMAS) {
    Carpeta c;
    for (long n : {0L, 1L, 54321L, 54322L}) {
      auto m = campos(una_linea(ejecutar(
          c.ruta, {p, "-r", "777", "-p", std::to_string(n), "-s", std::to_string(n) + ".png"})));
      EXPECT_EQ(m["pasos"], std::to_string(n)) << p;
    }
    const Imagen a = leer_png(c / "54321.png"), b = leer_png(c / "54322.png");
    ASSERT_EQ(a.indices.size(), 640u * 480u) << p;
    EXPECT_LE(distintos(a, b), 3) << p;
    // The bound above would also hold for a program that draws nothing, since its pictures would
    // not differ at all. This comparison with the start rules that out.
    EXPECT_GT(distintos(leer_png(c / "0.png"), a), 10) << p << ": the run did nothing";
  }
}

// The smallest pass count whose run reaches its first restart.
long primer_reinicio(const std::string& carpeta, const std::string& p, const std::string& reloj,
                     long hasta) {
  // One full run for each question. The search depends on the same clock giving the same walk, so
  // that a longer run contains the shorter one and the count cannot fall as n grows.
  auto reinicios = [&](long n) {
    return std::stol(
        campos(ejecutar(carpeta, {p, "-r", reloj, "-p", std::to_string(n), "--sin-imagen"})
                   .out)["reinicios"]);
  };
  // Without a restart inside the bound there is nothing to bracket; -1 tells the caller so.
  if (reinicios(hasta) < 1) return -1;
  long a = 0, b = hasta;  // reinicios(a) == 0, reinicios(b) >= 1
  // Halving keeps both conditions true until the ends are neighbours, so that b is the first pass
  // with a restart and b - 1 has none. From 300000 it takes at most 19 runs, since 2 to the 19th
  // is 524288.
  while (b - a > 1) {
    const long m = a + (b - a) / 2;
    (reinicios(m) >= 1 ? b : a) = m;
  }
  return b;
}

TEST(Morvelafoto, ReinicioMuestraElTroncoEntero) {
  struct Caso {
    const char* programa;
    const char* reloj;
    long hasta;
    int fila_texto;  // the text row the restart's "radio= N" covers, whose cells are opaque
  };
  // morvela5 restarts only after its rare shimmer; this clock reaches one at pass 1299122.
  for (const Caso& c : {Caso{"morvela4", "10", 300000, -1}, Caso{"morvela41", "11", 1500000, -1},
                        Caso{"morvela5", "15356", 1400000, 10}}) {
    Carpeta d;
    const long p = primer_reinicio(d.ruta, c.programa, c.reloj, c.hasta);
    // p has to be above 1 because the next run takes p - 1 passes and must have walked; -1, for no
    // restart found, fails here too.
    ASSERT_GT(p, 1) << c.programa << ": no restart found";
    const auto antes = campos(una_linea(ejecutar(
        d.ruta, {c.programa, "-r", c.reloj, "-p", std::to_string(p - 1), "-s", "antes.png"})));
    const auto despues =
        campos(una_linea(ejecutar(d.ruta, {c.programa, "-r", c.reloj, "-p", std::to_string(p), "-s",
                                           "despues.png", "--reinicios", "."})));
    EXPECT_EQ(antes.at("reinicios"), "0");
    EXPECT_EQ(despues.at("reinicios"), "1");
    // Restart pictures are named by program, clock and a restart number of three digits that
    // starts at 001.
    const std::string nombre = std::string(c.programa) + "-" + c.reloj + "-001.png";
    EXPECT_EQ(archivos(d.ruta), (std::vector<std::string>{"antes.png", "despues.png", nombre}));

    // The picture holds everything lit before the restart's pass, save the walker it moved.
    const Imagen ia = leer_png(d / "antes.png"), ir = leer_png(d / nombre),
                 id = leer_png(d / "despues.png");
    ASSERT_EQ(ir.indices.size(), 640u * 480u);
    long perdidos = 0;
    // Counts pixels lit one pass earlier that are dark in the restart's picture. i / 640 is the
    // pixel's row and dividing by 16 gives its text row: index 102400 is row 160, text row 10,
    // which is left out for morvela5. With -1 no row is left out.
    for (std::size_t i = 0; i < ia.indices.size(); ++i)
      perdidos += ia.indices[i] != 0 && ir.indices[i] == 0 &&
                  static_cast<int>(i / 640 / 16) != c.fila_texto;
    EXPECT_LE(perdidos, 1) << c.programa;
    // An empty picture taken before a sparse screen could pass the count of losses; this demands a
    // real trunk.
    EXPECT_GE(ir.encendidos(), 300) << c.programa;
    // Right after, the screen holds the new seed and little else.
    EXPECT_LE(id.encendidos(), 3) << c.programa;
  }
}

// The poll that ends morvela5's shimmer counts as a pass, but a key there ends the program
// only after the restart: the picture at the pass count before it is the restarted screen, in
// the summary's picture, the curves' row and the animation's frame alike.
TEST(Morvelafoto, AlFinalDelBrilloLaCurvaYElCuadroSonLaImagenDeLaTecla) {
  struct Caso {
    const char* reloj;
    long hasta;  // passes within which the clock reaches its first shimmer
  };
  for (const Caso& c : {Caso{"15356", 1400000}, Caso{"1900350576", 21000000}}) {
    Carpeta d;
    const long p = primer_reinicio(d.ruta, "morvela5", c.reloj, c.hasta);
    ASSERT_GT(p, 1) << c.reloj << ": no restart found";
    const std::string n = std::to_string(p);
    const auto tecla = campos(
        una_linea(ejecutar(d.ruta, {"morvela5", "-r", c.reloj, "-p", n, "-s", "tecla.png"})));
    const auto antes = campos(una_linea(ejecutar(
        d.ruta, {"morvela5", "-r", c.reloj, "-p", std::to_string(p - 1), "--sin-imagen"})));
    // The pass before is still the old trunk: the case is the one that matters.
    ASSERT_EQ(antes.at("reinicios"), "0");
    ASSERT_EQ(tecla.at("reinicios"), "1");

    // One sampling step of p passes puts a row and a frame exactly at the restart. The run goes
    // two passes further, so that pass p is a sample inside the run and not its last picture.
    std::vector<std::string> args = {
        "morvela5",     "-r",       c.reloj, "-p",     std::to_string(p + 2),
        "--sin-imagen", "--curvas", "c.csv", "--cada", n};
#ifdef FOTO_GIF
    args.insert(args.end(), {"--gif", "t.gif"});
#endif
    una_linea(ejecutar(d.ruta, args));
    std::istringstream filas(contenido(d / "c.csv"));
    std::string fila, vista;
    while (std::getline(filas, fila))
      if (fila.rfind(n + ",", 0) == 0) vista = fila;
    // The row's columns are passes, lit pixels, radius, restarts and palette changes, each taken
    // from the summary of the run that stopped at p. If no row was found, vista is empty and the
    // comparison fails.
    EXPECT_EQ(vista, n + "," + tecla.at("encendidos") + "," + tecla.at("radio") + "," +
                         tecla.at("reinicios") + "," + tecla.at("paletas"))
        << c.reloj;
#ifdef FOTO_GIF
    const Imagen im = leer_png(d / "tecla.png");
    const GifLeido a = leer_gif(d / "t.gif");
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.cuadros.size(), 3u);  // after 0 and p passes, and the last
    ASSERT_EQ(im.ancho, a.ancho);
    long malos = 0;
    // Compared as colours, each file through its own map, because equal indices would prove
    // nothing if the maps differed.
    for (int y = 0; y < im.alto; ++y)
      for (int x = 0; x < im.ancho; ++x)
        malos += a.cuadros[1][static_cast<std::size_t>(y) * a.ancho + x] != im.color(x, y);
    EXPECT_EQ(malos, 0) << c.reloj << ": the frame after " << p << " passes";
#endif
  }
}

// With 0 passes, whatever is drawn or cleared happens before the walk starts. It must neither
// raise the count nor leave a restart picture; --sin-imagen leaves the folder to those pictures
// alone.
TEST(Morvelafoto, LosBorradosDeLaPortadaNoSonReinicios) {
  for (const auto& p : PROGRAMAS) {
    Carpeta c;
    auto m = campos(una_linea(
        ejecutar(c.ruta, {p, "-r", "10", "-p", "0", "--sin-imagen", "--reinicios", "."})));
    EXPECT_EQ(m["reinicios"], "0") << p;
    EXPECT_TRUE(archivos(c.ruta).empty()) << p;
  }
}

TEST(Morvelafoto, ElGifSeDecodificaCuadroACuadro) {
#ifndef FOTO_GIF
  GTEST_SKIP() << "sin giflib (libgif-dev)";
#else
  struct Caso {
    const char* programa;
    long pasos, cada;
    int escala;
    // One frame at the start, one at each multiple of cada and one at the end if it is not a
    // multiple: 250000 passes by 100000 give 0, 100000, 200000 and 250000, so 4; 500 by 1 give
    // 501; and 0 passes give a single frame.
    std::size_t cuadros;
  };
  for (const Caso& c :
       {Caso{"morvela5", 3000000, 100000, 1, 31}, Caso{"morvela3", 250000, 100000, 2, 4},
        Caso{"morvela4", 0, 100, 1, 1}, Caso{"morvela1", 500, 1, 1, 501}}) {
    Carpeta d;
    const auto m =
        campos(una_linea(ejecutar(d.ruta, {c.programa, "-r", "1234", "-p", std::to_string(c.pasos),
                                           "-e", std::to_string(c.escala), "-s", "fin.png", "--gif",
                                           "t.gif", "--cada", std::to_string(c.cada)})));
    const GifLeido a = leer_gif(d / "t.gif");
    ASSERT_TRUE(a.ok) << c.programa;
    EXPECT_EQ(a.ancho, 640 * c.escala);
    EXPECT_EQ(a.alto, 480 * c.escala);
    ASSERT_EQ(a.cuadros.size(), c.cuadros) << c.programa;
    for (int n : a.colores_por_mapa) EXPECT_EQ(n, 16);
    // The last frame stays for three seconds before the loop begins again.
    EXPECT_EQ(a.retardos.back(), 300);

    // The last frame as shown is the final picture, colour for colour.
    const Imagen fin = leer_png(d / "fin.png");
    ASSERT_EQ(fin.ancho, a.ancho);
    long malos = 0;
    for (int y = 0; y < fin.alto; ++y)
      for (int x = 0; x < fin.ancho; ++x)
        malos += a.cuadros.back()[static_cast<std::size_t>(y) * a.ancho + x] != fin.color(x, y);
    EXPECT_EQ(malos, 0) << c.programa;
    if (std::string(c.programa) == "morvela5") {
      // Makes sure the run changed its palette at all, since otherwise the two checks below would
      // have nothing to show.
      ASSERT_GT(std::stol(m.at("paletas")), 0);
      EXPECT_GT(a.locales, 0) << "palette changes must reach the animation";
      EXPECT_NE(fin.paleta, a.global);
    } else {
      EXPECT_EQ(a.locales, 0) << c.programa;
    }
  }
#endif
}

#ifdef FOTO_GIF
// When playback changes the colours of the whole screen, in ms from the start, over two turns
// of the loop; the last frame is followed by the first.
std::vector<long> cambios_de_colores(const GifLeido& a) {
  long total = 0;
  // Delays come in hundredths of a second, and ten ms make one.
  for (int r : a.retardos) total += r * 10L;
  std::vector<long> t;
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    long ms = vuelta * total;
    for (std::size_t k = 0; k < a.mapas.size(); ++k) {
      // Before the first frame comes the last one of the previous turn.
      const auto& antes = k > 0 ? a.mapas[k - 1] : a.mapas.back();
      // The very first frame of the first turn has nothing before it, so it is not a change. With
      // delays 10, 10, 300 and maps A, B, B, a turn lasts 3200 ms and the changes fall at 100,
      // 3200 (back to A) and 3300. The second turn is there to catch bursts that straddle the
      // seam.
      if ((k > 0 || vuelta > 0) && a.mapas[k] != antes) t.push_back(ms);
      ms += a.retardos[k] * 10L;
    }
  }
  return t;
}

// The fewest ms that four changes in a row span: under 1000, four fall within one second.
long cuatro_cambios_ms(const std::vector<long>& t) {
  // With fewer than four changes the maximum stays, and the test's lower bound holds by itself.
  long m = std::numeric_limits<long>::max();
  for (std::size_t i = 0; i + 3 < t.size(); ++i) m = std::min(m, t[i + 3] - t[i]);
  return m;
}
#endif

TEST(Morvelafoto, ElGifNoCambiaLosColoresMasDeTresVecesPorSegundo) {
#ifndef FOTO_GIF
  GTEST_SKIP() << "sin giflib (libgif-dev)";
#else
  struct Caso {
    const char *programa, *reloj;
    long pasos, cada;
  };
  // Palette changes in bursts, a few frames apart; and none at all.
  for (const Caso& c :
       {Caso{"morvela5", "1999", 20000000, 50000}, Caso{"morvela5", "1234", 6000000, 20000},
        Caso{"morvela3", "1234", 300000, 10000}}) {
    SCOPED_TRACE(std::string(c.programa) + " " + c.reloj);
    Carpeta d;
    const std::vector<std::string> args = {c.programa,
                                           "-r",
                                           c.reloj,
                                           "-p",
                                           std::to_string(c.pasos),
                                           "--cada",
                                           std::to_string(c.cada),
                                           "--sin-imagen"};
    // Works on a copy, so the two runs share all their arguments but the ones added here.
    auto con = [&](std::vector<std::string> mas) {
      std::vector<std::string> v = args;
      v.insert(v.end(), mas.begin(), mas.end());
      return v;
    };
    una_linea(ejecutar(d.ruta, con({"--gif", "limitado.gif"})));
    // The same run with plain timing is the reference: what the limit did is read off as the
    // difference between the two files.
    una_linea(ejecutar(d.ruta, con({"--gif", "fijo.gif", "--tiempo-fijo"})));
    const GifLeido l = leer_gif(d / "limitado.gif"), f = leer_gif(d / "fijo.gif");
    ASSERT_TRUE(l.ok && f.ok);

    // Plain timing: every frame alike but the last, which stays a while.
    ASSERT_GE(f.retardos.size(), 3u);
    for (std::size_t k = 0; k + 1 < f.retardos.size(); ++k)
      EXPECT_EQ(f.retardos[k], f.retardos[0]) << "frame " << k;
    EXPECT_GT(f.retardos.back(), f.retardos[0]);

    // The same frames, none lost, none changed.
    ASSERT_EQ(l.cuadros.size(), f.cuadros.size());
    for (std::size_t k = 0; k < f.cuadros.size(); ++k)
      EXPECT_TRUE(l.cuadros[k] == f.cuadros[k] && l.mapas[k] == f.mapas[k]) << "frame " << k;

    const auto tf = cambios_de_colores(f), tl = cambios_de_colores(l);
    // The limit may move a change of colours but not drop one.
    EXPECT_EQ(tl.size(), tf.size());
    EXPECT_GE(cuatro_cambios_ms(tl), 1000) << "four changes of colours within a second";
    // A frame lasts longer only where the next one changes the colours.
    for (std::size_t k = 0; k < l.retardos.size(); ++k) {
      EXPECT_GE(l.retardos[k], f.retardos[k]) << "frame " << k;
      // The remainder makes the first frame follow the last, as playback does.
      const auto& siguiente = l.mapas[(k + 1) % l.mapas.size()];
      if (l.retardos[k] > f.retardos[k]) {
        EXPECT_NE(siguiente, l.mapas[k]) << "frame " << k;
      }
    }
    if (std::string(c.programa) == "morvela5") {
      // The case shows the limit at work.
      EXPECT_LT(cuatro_cambios_ms(tf), 1000);
    } else {
      EXPECT_TRUE(tf.empty());
      // With no change of colours there is nothing to stretch, and the two files must agree to the
      // byte.
      EXPECT_EQ(contenido(d / "limitado.gif"), contenido(d / "fijo.gif"));
    }
  }
#endif
}

TEST(Morvelafoto, GaleriaEnOrdenYIgualQueCadaCorrida) {
  Carpeta d, sola;
  const Salida s = ejecutar(d.ruta, {"morvela3", "-r", "5:9", "-p", "30000", "-j", "2"});
  ASSERT_EQ(s.estado, 0) << s.err;
  std::istringstream lineas(s.out);
  std::string linea;
  std::vector<std::string> relojes;
  while (std::getline(lineas, linea)) relojes.push_back(campos(linea)["reloj"]);
  EXPECT_EQ(relojes, (std::vector<std::string>{"5", "6", "7", "8", "9"}));
  EXPECT_EQ(archivos(d.ruta),
            (std::vector<std::string>{"morvela3-5.png", "morvela3-6.png", "morvela3-7.png",
                                      "morvela3-8.png", "morvela3-9.png"}));
  const Salida u = ejecutar(sola.ruta, {"morvela3", "-r", "7", "-p", "30000"});
  // A new stream, since the first one has been read to its end. The third line belongs to clock 7.
  std::istringstream l2(s.out);
  for (int i = 0; i < 3; ++i) std::getline(l2, linea);
  EXPECT_EQ(u.out, linea + "\n");
  EXPECT_TRUE(contenido(sola / "morvela3-7.png") == contenido(d / "morvela3-7.png"));
  // Neighbouring clocks must give different pictures; if they were all alike, the equality above
  // would say nothing.
  EXPECT_NE(contenido(d / "morvela3-6.png"), contenido(d / "morvela3-7.png"));
}

#ifdef FOTO_GIF
// Lets ordinary code choose its cases with an if, so that the lists of arguments need no
// preprocessor branches inside them.
constexpr bool CON_GIF = true;
#else
constexpr bool CON_GIF = false;
#endif

TEST(Morvelafoto, ArgumentosMalosDejanTodoComoEstaba) {
  Carpeta otra, nodos;
  { std::ofstream(otra / "archivo") << "x"; }
  // Targets that are not regular files, left as they are by every case.
  std::map<std::string, mode_t> tipos;
  // Records the kind a node was made with, but only if making it worked. The count is checked
  // afterwards, and at the end each node is compared with its recorded kind.
  const auto nodo = [&](const std::string& n, mode_t tipo, bool hecho) {
    if (hecho) tipos[n] = tipo;
    return hecho;
  };
  const bool disp = nodo("disp.png", S_IFCHR,
                         mknod((nodos / "disp.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0);
  nodo("tubo.png", S_IFIFO, mkfifo((nodos / "tubo.png").c_str(), 0666) == 0);
  nodo("tubo.gif", S_IFIFO, mkfifo((nodos / "tubo.gif").c_str(), 0666) == 0);
  // This is the name a gallery gives to clock 2, so a run of 1:3 has an unusable target in its
  // middle. It must be found before clock 1 is drawn.
  nodo("morvela3-2.png", S_IFIFO, mkfifo((nodos / "morvela3-2.png").c_str(), 0666) == 0);
  nodo("enlace.png", S_IFLNK, symlink("/dev/null", (nodos / "enlace.png").c_str()) == 0);
  nodo("a-carpeta.png", S_IFLNK,
       symlink(nodos.ruta.c_str(), (nodos / "a-carpeta.png").c_str()) == 0);
  nodo("carpeta.png", S_IFDIR, mkdir((nodos / "carpeta.png").c_str(), 0777) == 0);
  const int enchufe = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un dir{};
  dir.sun_family = AF_UNIX;
  std::snprintf(dir.sun_path, sizeof dir.sun_path, "%s", (nodos / "enchufe.png").c_str());
  // Binding the socket is what creates its node. The descriptor stays open until the end of the
  // test, though the node would outlast it.
  nodo("enchufe.png", S_IFSOCK, bind(enchufe, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0);
  ASSERT_EQ(tipos.size(), disp ? 8u : 7u)
      << "could not make the special files";  // mknod needs root

  struct Caso {
    std::vector<std::string> args;
    std::string mensaje;  // a part of the message; "" when any will do
  };
  const std::string largo_png = std::string(252, 'a') + ".png";  // one byte past the limit
  // A link to itself: following it can only end in the system's error for too many links.
  ASSERT_EQ(symlink("bucle", (otra / "bucle").c_str()), 0);
  const std::string nada_nuevo = ": el sistema de archivos no deja crear nada allí";
  // In each case the tool must refuse before it draws: status 2, nothing on stdout, one line on
  // stderr and an untouched folder.
  const std::vector<Caso> casos = {
      {{}, "falta el PROGRAMA"},
      {{"morvela9"}, "programa desconocido: «morvela9»; los programas son morvela0, morvela1, "},
      {{"morvela3", "morvela4"}, "sobra el argumento: morvela4"},
      {{"morvela3", "--opcion-rara"}, "opción desconocida: --opcion-rara (pruebe --help)"},
      {{"morvela3", "--psaos", "5"}, "opción desconocida: --psaos; ¿quiso decir --pasos?"},
      {{"morvela3", "--relok=5"}, "opción desconocida: --relok; ¿quiso decir --reloj?"},
      {{"--sin-imagne", "morvela3"}, "¿quiso decir --sin-imagen?"},
      {{"-xq", "morvela3"}, "opción desconocida: -x"},
      {{"morvela3", "-ñ"}, "opción desconocida: «-ñ»"},
      {{"--re", "5", "morvela3"}, "opción ambigua: --re (puede ser --reloj o --reinicios)"},
      {{"morvela3", "--c", "5"}, "opción ambigua: --c (puede ser --carpeta, --cada o --curvas)"},
      {{"morvela3", "--medir=3"}, "la opción --medir no lleva valor"},
      {{"morvela3", "-p"}, "falta el valor de -p"},
      {{"morvela3", "--pasos"}, "falta el valor de --pasos"},
      {{"morvela3", "--pas=12a"}, "el valor de --pas no es un número entero"},
      {{"morvela3", "-p", "12a"}, "el valor de -p no es un número entero"},
      {{"morvela3", "-p", "-5"}, "el valor de -p no puede ser negativo (va de 0 a "},
      {{"morvela3", "--pasos", "-5"}, "el valor de --pasos no puede ser negativo"},
      {{"morvela3", "-p", ""}, ""},
      {{"morvela3", "--pasos=1e6"}, ""},
      {{"morvela3", "-p", "99999999999999999999"}, "debe ir de 0 a"},
      {{"morvela3", "-r", "5:3"}, "va al revés"},
      {{"morvela3", "-r", "1:"}, ""},
      {{"morvela3", "-r", "4294967296"}, ""},
      {{"morvela3", "-r", "0:65536"}, ""},
      {{"morvela3", "-e", "0"}, ""},
      {{"morvela3", "-e", "9"}, ""},
      {{"morvela3", "-j", "0"}, ""},
      {{"morvela3", "--cada", "10"}, "--cada solo sirve con --gif"},
      {{"morvela3", "--gif", "a.gif", "--cada", "0"}, ""},
      {{"morvela3", "--gif", "a.gif", "--cada", "1", "-p", "1000000"}, "aumente --cada"},
      {{"morvela3", "-c", otra / "archivo"}, "no es una carpeta"},
      {{"morvela3", "-c", otra / "archivo/sub"}, "no es una carpeta"},
      {{"morvela3", "-c", "/proc"},
       "no se puede escribir en la carpeta de las imágenes: /proc" + nada_nuevo},
      {{"morvela3", "-s", "/proc/a.png"},
       "no se puede escribir en la carpeta de --salida: /proc" + nada_nuevo},
      {{"morvela3", "-s", "/proc/nueva/a.png"},
       "no se puede crear la carpeta de --salida: /proc/nueva" + nada_nuevo},
      {{"morvela3", "-s", otra / "bucle/a.png"},
       "no se puede crear la carpeta de --salida: " + (otra / "bucle") +
           ": demasiados enlaces simbólicos seguidos"},
      {{"morvela3", "-s", std::string(300, 'c') + "/a.png"},
       "no se puede crear la carpeta de --salida: " + std::string(300, 'c') +
           ": el nombre es demasiado largo"},
      // A refusal after some folders were made takes them away again.
      {{"morvela3", "--gif", "nueva/sub/a.gif", "-c", "/proc"}, "no se puede escribir"},
      {{"morvela3", "-s", "nueva/a.png", "--reinicios", "/proc/x"}, "no se puede crear"},
      {{"morvela3", "-s", "hueco/"}, "falta el nombre del archivo de --salida"},
      {{"morvela3", "-s", ""}, "falta el nombre del archivo de --salida"},
      {{"morvela3", "--gif", ""}, "falta el nombre del archivo de --gif"},
      {{"morvela3", "-c", ""}, "falta la carpeta de -c"},
      {{"morvela3", "--reinicios="}, "falta la carpeta de --reinicios"},
      {{"morvela3", "-s", "x.jpg"}, "debe acabar en .png: «x.jpg»"},
      {{"morvela3", "--gif", "x.png"}, "debe acabar en .gif"},
      {{"morvela3", "-s", "a.png", "--gif", "a.png"}, "--salida y --gif son el mismo archivo"},
      {{"morvela3", "-s", "./a.gif", "--gif", "a.gif"}, "el mismo archivo"},
      {{"morvela3", "-r", "7", "--gif", "morvela3-7.png"}, "la imagen final y --gif"},
      {{"morvela4", "-r", "7", "-s", "f/morvela4-7-002.png", "--reinicios", "f/"},
       "es también una imagen de --reinicios"},
      {{"morvela3", "-s", largo_png}, "pasa de 255 bytes"},
      {{"morvela3", "--gif", std::string(252, 'a') + ".gif"}, "pasa de 255 bytes"},
      {{"morvela3", "-c", std::string(2100, 'a') + "/" + std::string(2100, 'b')},
       "pasa de 4095 bytes"},
      {{"morvela3", "-s", nodos / "tubo.png"}, "no es un archivo normal"},
      {{"morvela3", "-s", nodos / "enlace.png"}, "no es un archivo normal"},
      {{"morvela3", "-s", nodos / "enchufe.png"}, "no es un archivo normal"},
      {{"morvela3", "-s", nodos / "carpeta.png"}, "es una carpeta"},
      {{"morvela3", "-s", nodos / "a-carpeta.png"}, "es una carpeta"},
      {{"morvela3", "--sin-imagen", "--gif", nodos / "tubo.gif"}, "no es un archivo normal"},
      {{"morvela3", "-r", "1:3", "-c", nodos.ruta}, "no es un archivo normal"},
      {{"morvela3", "-r", "1:3", "-s", "a.png"}, "en una galería use --carpeta"},
      {{"morvela3", "-r", "1:3", "--gif", "a.gif"}, ""},
      {{"morvela3", "--sin-imagen", "-s", "a.png"}, ""},
  };
  std::vector<Caso> todos = casos;
  if (disp) todos.push_back({{"morvela3", "-s", nodos / "disp.png"}, "no es un archivo normal"});
  for (const auto& c : todos) {
    Carpeta d;
    const Salida s = ejecutar(d.ruta, c.args);
    std::string todo;
    bool gif = false;
    for (const auto& a : c.args) {
      todo += ' ';
      // Some arguments are thousands of bytes long; the first 80 identify the case.
      todo.append(a, 0, 80);
      // The prefix also takes in the form --gif=FILE.
      gif = gif || a.rfind("--gif", 0) == 0;
    }
    EXPECT_EQ(s.estado, 2) << todo;
    EXPECT_EQ(s.out, "") << todo;
    EXPECT_EQ(s.err.rfind("morvelafoto: ", 0), 0u) << todo << ": " << s.err;
    // One line, like the programs' own, pointing to the help.
    EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 1) << todo << ": " << s.err;
    const std::string pista = " (pruebe --help)\n";
    EXPECT_TRUE(s.err.size() > pista.size() &&
                s.err.compare(s.err.size() - pista.size(), pista.size(), pista) == 0)
        << todo << ": " << s.err;
    // A tool built without GIF support objects to the option itself before it looks at the value,
    // so those cases expect that message. A case that accepts any message keeps its empty string,
    // which find locates at 0.
    const std::string mensaje = gif && !CON_GIF && !c.mensaje.empty() ? "no tiene GIF" : c.mensaje;
    EXPECT_NE(s.err.find(mensaje), std::string::npos) << todo << ": " << s.err;
    // Folders are listed too, so one created on the way to a refusal and not removed is noticed.
    EXPECT_TRUE(todo_bajo(d.ruta).empty()) << todo;
  }
  EXPECT_EQ(archivos(otra.ruta), (std::vector<std::string>{"archivo", "bucle"}));
  for (const auto& [n, tipo] : tipos) {
    struct stat st;
    // lstat, because two of the nodes are links and it is the link itself that must still be
    // there.
    ASSERT_EQ(lstat((nodos / n).c_str(), &st), 0) << n;
    EXPECT_EQ(st.st_mode & S_IFMT, tipo) << n;
  }
  EXPECT_EQ(archivos(nodos.ruta).size(), tipos.size());
  close(enchufe);
}

TEST(Morvelafoto, LaRecetaVaEnLaImagen) {
  // The final picture names what makes it again, as a picture saved from a window does; a
  // restart's picture, taken between two passes, names no passes.
  Carpeta d;
  const Salida v = ejecutar(d.ruta, {"--version"});
  // Takes what follows the last space, without the newline. For "morvelafoto 9.9\n" the size is 16
  // and the space is at 11, which gives 16 - 11 - 2 = 3 characters from position 12.
  const std::string version =
      v.out.substr(v.out.rfind(' ') + 1, v.out.size() - v.out.rfind(' ') - 2);
  ejecutar(d.ruta, {"morvela4", "-r", "10", "-p", "300000", "-s", "final.png", "--reinicios", "."});
  // The whole map is compared, so an unexpected text fails as much as a missing one. The \xF3 is
  // an accented o in Latin-1, the character set of PNG's text chunks, and not UTF-8.
  const std::map<std::string, std::string> final{
      {"programa", "morvela4"}, {"reloj", "10"}, {"pasos", "300000"}, {"versi\xF3n", version}};
  EXPECT_EQ(leer_png(d / "final.png").textos, final);
  const std::map<std::string, std::string> reinicio{
      {"programa", "morvela4"}, {"reloj", "10"}, {"versi\xF3n", version}};
  EXPECT_EQ(leer_png(d / "morvela4-10-001.png").textos, reinicio);
}

TEST(Morvelafoto, AyudaYVersion) {
  Carpeta d;
  const Salida h = ejecutar(d.ruta, {"--help"});
  EXPECT_EQ(h.estado, 0);
  EXPECT_EQ(h.out.rfind("Uso: morvelafoto PROGRAMA", 0), 0u);
  for (const char* o :
       {"--reloj", "--pasos", "--salida", "--carpeta", "--escala", "--reinicios", "--gif", "--cada",
        "--trabajos", "--medir", "--sin-imagen", "--tiempo-fijo"})
    EXPECT_NE(h.out.find(o), std::string::npos) << o;
  const Salida v = ejecutar(d.ruta, {"--version"});
  EXPECT_EQ(v.estado, 0);
  EXPECT_EQ(v.out.rfind("morvelafoto ", 0), 0u);
  EXPECT_TRUE(archivos(d.ruta).empty());
}

TEST(Morvelafoto, AvanceSoloEnUnTerminal) {
  // Long enough for the progress line, which only a terminal gets.
  const std::vector<std::string> args = {"morvela5", "-r", "3", "-p", "9000000", "--sin-imagen"};
  Carpeta d;
  const Salida tubo = ejecutar(d.ruta, args);
  EXPECT_EQ(tubo.estado, 0);
  // Exactly empty: through a pipe not even a stray control sequence may appear.
  EXPECT_EQ(tubo.err, "");
  const Salida tty = ejecutar_en_terminal(d.ruta, args);
  EXPECT_EQ(tty.estado, 0);
  EXPECT_NE(tty.err.find("M pasos/s"), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find("quedan"), std::string::npos) << tty.err;
  // The summary goes to stdout, but on the terminal both streams end up in the same text.
  EXPECT_NE(tty.err.find("programa=morvela5"), std::string::npos);
}

TEST(Morvelafoto, MedirDaPasosPorSegundo) {
  Carpeta d;
  const Salida s = ejecutar(d.ruta, {"morvela3", "-r", "1", "-p", "200000", "--medir"});
  ASSERT_EQ(s.estado, 0);
  auto m = campos(s.err);
  // The measurement goes to stderr, which leaves stdout to the summary. Only a positive speed is
  // asked for, since its size depends on the machine.
  EXPECT_EQ(s.err.rfind("medida ", 0), 0u) << s.err;
  EXPECT_EQ(m["pasos"], "200000");
  EXPECT_GT(std::stod(m["pasos_por_segundo"]), 0);
}

// What a finished file must be: a whole picture or a whole animation.
bool entero(const std::string& ruta) {
  const auto acaba = [&](const char* e) {
    // Case is ignored because the tool accepts names such as C.PNG. The length check comes first,
    // so that the pointer does not step before the start of the text.
    return ruta.size() >= 4 && strcasecmp(ruta.c_str() + ruta.size() - 4, e) == 0;
  };
  if (acaba(".png")) {
    const Imagen im = leer_png(ruta);
    // The screen is 640 by 480 times a whole scale: a width of 5120 is scale 8 and asks for a
    // height of 3840. A picture that could not be read has width 0 and fails first.
    return im.ancho > 0 && im.ancho % 640 == 0 && im.alto == im.ancho / 640 * 480;
  }
#ifdef FOTO_GIF
  if (acaba(".gif")) return leer_gif(ruta).ok;
#endif
  // A file with another ending counts as not whole, so sin_restos reports files that no run should
  // have made.
  return false;
}

// No temporary file anywhere under carpeta, and every file there whole.
void sin_restos(const std::string& carpeta, const std::string& que) {
  for (const auto& f : todo_bajo(carpeta)) {
    EXPECT_FALSE(temporal(f)) << que << ": left " << f;
    if (!std::filesystem::is_directory(carpeta + "/" + f)) {
      EXPECT_TRUE(entero(carpeta + "/" + f)) << que << ": " << f << " is not whole";
    }
  }
}

TEST(Morvelafoto, LasCarpetasQueFaltanSeCrean) {
  struct Caso {
    std::vector<std::string> args;
    std::vector<std::string> quedan;
  };
  const std::string largo = std::string(251, 'a') + ".png";  // 255 bytes: the longest name
  std::vector<Caso> casos = {
      // As the README and the manual page write them.
      {{"morvela3", "-r", "1", "-p", "1000", "--carpeta", "galeria/"},
       {"galeria", "galeria/morvela3-1.png"}},
      {{"morvela4", "-r", "10", "-p", "300000", "--sin-imagen", "--reinicios", "fotos/"},
       {"fotos", "fotos/morvela4-10-001.png"}},
      {{"morvela3", "-r", "1", "-p", "1000", "-s", "a/b/c.png"}, {"a", "a/b", "a/b/c.png"}},
      {{"morvela3", "-r", "1", "-p", "1000", "-s", "a//b/./C.PNG"}, {"a", "a/b", "a/b/C.PNG"}},
      {{"morvela3", "-r", "1", "-p", "1000", "-s", largo}, {largo}},
      {{"morvela3", "-r", "1:2", "-p", "1000", "-c", "g/h"},
       {"g", "g/h", "g/h/morvela3-1.png", "g/h/morvela3-2.png"}},
  };
  if (CON_GIF)
    casos.push_back({{"morvela3", "-r", "1", "-p", "1000", "--sin-imagen", "--gif", "x/y.gif"},
                     {"x", "x/y.gif"}});
  for (const Caso& c : casos) {
    Carpeta d;
    const Salida s = ejecutar(d.ruta, c.args);
    EXPECT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(s.out.find("programa="), 0u) << s.out;
    EXPECT_EQ(todo_bajo(d.ruta), c.quedan) << c.args.back();
    sin_restos(d.ruta, c.args.back());
  }
}

TEST(Morvelafoto, UnEnlaceSeReemplazaSinTocarLoQueApunta) {
  struct Caso {
    const char* enlace;
    const char* apunta;  // relative to the link's folder
  };
  for (const Caso& c : {Caso{"enlace.png", "real.png"}, Caso{"roto.png", "no-existe.png"}}) {
    Carpeta d;
    { std::ofstream(d / "real.png") << "x"; }
    ASSERT_EQ(symlink(c.apunta, (d / c.enlace).c_str()), 0);
    una_linea(ejecutar(d.ruta, {"morvela3", "-r", "1", "-p", "1000", "-s", c.enlace}));
    struct stat st;
    // lstat looks at the name itself: the link must have given way to a regular file. With stat, a
    // link still in place would pass.
    ASSERT_EQ(lstat((d / c.enlace).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.enlace;
    EXPECT_TRUE(entero(d / c.enlace)) << c.enlace;
    // What the link pointed to keeps its single byte, and below, a target that did not exist must
    // not have come into being.
    EXPECT_EQ(contenido(d / "real.png"), "x") << c.enlace;
    EXPECT_FALSE(std::filesystem::exists(d / "no-existe.png")) << c.enlace;
  }
}

TEST(Morvelafoto, NoSigueUnEnlacePlantadoConElNombreProvisionalDeAntes) {
  // The old temporary name was the target's plus ".tmp" and the pid, which the child knows
  // before it becomes the tool.
  Carpeta d, ajena;
  { std::ofstream(ajena / "victima") << "intacta"; }
  std::vector<std::string> args = {"morvela3", "-r", "1", "-p", "1000", "-s", "a.png"};
  std::vector<std::string> nombres = {"a.png"};
  if (CON_GIF) {
    args.insert(args.end(), {"--gif", "t.gif"});
    nombres.push_back("t.gif");
  }
  const std::string victima = ajena / "victima";
  const Salida s = ejecutar(d.ruta, args, [&] {
    // Runs in the child, whose pid the exec keeps, so getpid gives the number the tool will have.
    // The names are relative, so the child must already be in the folder. _exit leaves without
    // running the cleanup of the test process it was copied from.
    for (const auto& n : nombres)
      if (symlink(victima.c_str(), (n + ".tmp" + std::to_string(getpid())).c_str()) != 0)
        _exit(126);
  });
  una_linea(s);
  EXPECT_EQ(contenido(victima), "intacta");
  for (const auto& n : nombres) EXPECT_TRUE(entero(d / n)) << n;
  for (const auto& f : archivos(d.ruta)) {
    struct stat st;
    ASSERT_EQ(lstat((d / f).c_str(), &st), 0);
    const bool plantado = f.find(".tmp") != std::string::npos;
    // The planted links must still be links and everything else must be a regular file; a planted
    // name that was replaced or removed does not go unnoticed.
    EXPECT_EQ(S_ISLNK(st.st_mode), plantado) << f;
    EXPECT_FALSE(temporal(f)) << f;
  }
}

const std::string TAMANO_MAXIMO = "el archivo pasa del tamaño máximo permitido";

// A file-size limit makes every write fail past its first bytes, as a full disk would. As a
// shell's ulimit -f leaves it, SIGXFSZ would kill the writer there: the tool ignores it.
void limitar_archivos_como_un_shell() {
  // Signal settings of default or ignore survive an exec, so what is set here is what the tool
  // starts with.
  signal(SIGXFSZ, SIG_DFL);
  // The limit covers regular files only. The pipes are not affected, so the tool can still say
  // what went wrong.
  const rlimit l{1024, 1024};
  setrlimit(RLIMIT_FSIZE, &l);
}

// The same where SIGXFSZ was ignored already.
void limitar_archivos() {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit l{1024, 1024};
  setrlimit(RLIMIT_FSIZE, &l);
}

struct CasoDeEscritura {
  std::vector<std::string> args;
  // Written as the message must print it, relative to the folder the tool runs in.
  std::string archivo;  // the first file whose write fails
  bool galeria;
};

std::vector<CasoDeEscritura> casos_de_escritura() {
  // Scale 8 makes the pictures large enough to pass the 1024 bytes that the limiters allow.
  std::vector<CasoDeEscritura> v = {
      {{"morvela3", "-r", "1", "-p", "1000", "-e", "8", "-s", "a.png"}, "a.png", false},
      {{"morvela4", "-r", "10", "-p", "300000", "-e", "8", "--sin-imagen", "--reinicios", "r"},
       "r/morvela4-10-001.png",
       false},
      {{"morvela3", "-r", "1:2", "-p", "1000", "-e", "8", "-c", "g"}, "g/morvela3-1.png", true},
  };
  if (CON_GIF)
    v.push_back(
        {{"morvela3", "-r", "1", "-p", "1000", "--sin-imagen", "--gif", "t.gif"}, "t.gif", false});
  return v;
}

TEST(Morvelafoto, LosErroresDeEscrituraDicenPorQue) {
  for (const auto limitar : {limitar_archivos, limitar_archivos_como_un_shell})
    for (const auto& c : casos_de_escritura()) {
      Carpeta d;
      const Salida s = ejecutar(d.ruta, c.args, limitar);
      EXPECT_EQ(s.senal, 0) << c.archivo << ": killed by " << strsignal(s.senal);
      EXPECT_EQ(s.estado, 1) << c.archivo;
      EXPECT_EQ(s.out, "") << c.archivo << ": a failed run prints no summary";
      const std::string porque =
          "morvelafoto: no se pudo escribir " + c.archivo + ": " + TAMANO_MAXIMO + "\n";
      EXPECT_NE(s.err.find(porque), std::string::npos) << s.err;
      if (c.galeria) {
        // Both runs of the gallery must fail and be counted: the first failure does not stop the
        // second.
        EXPECT_NE(s.err.find("fallaron 2 de 2 corridas"), std::string::npos) << s.err;
      }
      // The message comes from the tool alone; the image library's own complaints must not show
      // through.
      EXPECT_EQ(s.err.find("libpng"), std::string::npos) << s.err;
      EXPECT_EQ(s.err.find("Write Error"), std::string::npos) << s.err;
      // The folders made for the output may stay, but no file, not even a partial one.
      for (const auto& f : todo_bajo(d.ruta))
        EXPECT_TRUE(std::filesystem::is_directory(d / f)) << c.archivo << ": left " << f;
    }
}

TEST(Morvelafoto, LosMotivosSalenEnEspanolConCualquierLocale) {
  // A Spanish locale made for this test alone, where the system has its sources, beside the
  // C one, whose C library speaks English.
  Carpeta locales, d;
  std::vector<std::string> idiomas = {"C.UTF-8"};
  const std::string orden = "localedef -i es_ES -f UTF-8 " + (locales / "es_ES.UTF-8") + " 2>&1";
  // The sources are looked for first, so localedef runs only where it can succeed. When either
  // step fails, the test goes on with C.UTF-8 alone.
  const bool con_es =
      access("/usr/share/i18n/locales/es_ES", R_OK) == 0 && std::system(orden.c_str()) == 0;
  if (con_es) {
    // Set in the test process itself, since the children inherit it; it is removed at the end of
    // the test.
    setenv("LOCPATH", locales.ruta.c_str(), 1);
    idiomas.push_back("es_ES.UTF-8");
  }
  const auto en = [](const std::string& idioma, const std::function<void()>& mas) {
    // Captured by value, because the function returned runs later, in the child. LC_ALL and
    // LC_MESSAGES take precedence over LANG and would hide the language chosen here.
    return [idioma, mas] {
      setenv("LANG", idioma.c_str(), 1);
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
      if (mas) mas();
    };
  };
  for (const std::string& idioma : idiomas) {
    const Salida s =
        ejecutar(d.ruta, {"morvela3", "-r", "1", "-p", "1000", "-e", "8", "-s", "a.png"},
                 en(idioma, limitar_archivos));
    EXPECT_EQ(s.estado, 1) << idioma;
    EXPECT_NE(s.err.find("morvelafoto: no se pudo escribir a.png: " + TAMANO_MAXIMO + "\n"),
              std::string::npos)
        << idioma << ": " << s.err;
  }
  if (!con_es) GTEST_SKIP() << "sin locales (es_ES): solo se probó C.UTF-8";
  // The summary keeps its decimal point whatever the locale.
  const std::vector<std::string> args = {"morvela3", "-r", "1", "-p", "5000", "--sin-imagen"};
  const std::string linea = una_linea(ejecutar(d.ruta, args, en("es_ES.UTF-8", {})));
  EXPECT_EQ(linea, una_linea(ejecutar(d.ruta, args)));
  EXPECT_NE(campos(linea)["dimension"].find('.'), std::string::npos) << linea;
  unsetenv("LOCPATH");
}

TEST(Morvelafoto, UnResumenQueNoSePuedeEscribirEsUnError) {
  struct Destino {
    const char* que;
    std::function<void()> poner;
    std::string motivo;
  };
  const std::vector<Destino> destinos = {
      {"/dev/full",
       [] {
         // Opening /dev/full succeeds and each write to it fails for lack of space, so the error
         // can only show up when the summary is written. It takes the place of the pipe that
         // lanzar had put on descriptor 1.
         const int fd = open("/dev/full", O_WRONLY);
         dup2(fd, 1);
       },
       "no queda espacio en el disco"},
      {"salida cerrada", [] { close(1); }, "no está abierto"},
  };
  for (const auto& destino : destinos)
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"morvela3", "-r", "1", "-p", "1000"},
          std::vector<std::string>{"morvela3", "-r", "1:4", "-p", "1000", "-j", "2"}}) {
      Carpeta d;
      const Salida s = ejecutar(d.ruta, args, destino.poner);
      EXPECT_EQ(s.estado, 1) << destino.que << " " << args[2];
      EXPECT_NE(s.err.find("morvelafoto: no se pudo escribir el resumen: " + destino.motivo),
                std::string::npos)
          << destino.que << ": " << s.err;
      // Pictures finished before the summary failed may remain, but they must be whole.
      sin_restos(d.ruta, destino.que);
    }
}

TEST(Morvelafoto, InterrumpirNoDejaArchivosAMedias) {
  std::vector<std::vector<std::string>> casos = {
      // Most of this run is the writing of one large picture.
      {"morvela5", "-r", "1234", "-p", "200000", "-e", "8", "-s", "fin.png"},
      {"morvela4", "-r", "10", "-p", "3000000", "-e", "8", "--sin-imagen", "--reinicios", "r"},
  };
  if (CON_GIF)
    casos.push_back({"morvela5", "-r", "1234", "-p", "3000000", "--cada", "20000", "-e", "2",
                     "--gif", "t.gif", "-s", "fin.png"});
  const int senales[] = {SIGINT, SIGTERM, SIGHUP};
  // A fixed seed, so that each execution aims at the same fractions of the run.
  std::mt19937 azar(13);
  constexpr int VECES = 9;
  for (const auto& args : casos) {
    const double t = cpu_de_una_corrida(args);
    int interrumpidas = 0;
    for (int k = 0; k < VECES; ++k) {
      Carpeta d;
      const int senal = senales[k % 3];
      // The stretch from 5% to 90% of the run is cut into nine slices, with one random moment in
      // each: for k = 0 it lies between 0.05 and about 0.144 of t, for k = 8 between about 0.806
      // and 0.9. Chance cannot then leave a part of the run untried.
      const double momento =
          t * (0.05 + 0.85 * (k + std::uniform_real_distribution<double>(0, 1)(azar)) / VECES);
      const Proceso p = lanzar(d.ruta, args);
      hasta_gastar(p.pid, momento);
      // The process has not been reaped yet, so its pid still belongs to it even if it has just
      // ended, and the signal then does nothing.
      kill(p.pid, senal);
      const Salida s = esperar(p);
      const std::string que =
          args[0] + " " + strsignal(senal) + " at " + std::to_string(momento) + " s of CPU";
      // After cleaning up, the tool must die of the signal itself and not exit with a code of its
      // own. A run that had already finished must have finished well.
      if (s.senal == senal)
        ++interrumpidas;
      else
        EXPECT_EQ(s.estado, 0) << que << ": " << s.err;
      sin_restos(d.ruta, que);
    }
    // At least 4 of the 9 runs must have been cut short, or the checks above would have seen
    // mostly finished ones.
    EXPECT_GE(interrumpidas, VECES / 2) << args[0] << ": most runs ended before the signal";
  }
}

bool con_tmpfile(const std::string& carpeta) {
  // Asks for a file without a name in the folder, which not every filesystem supports. Trying is
  // the way to know, and closing it leaves nothing behind.
  const int fd = open(carpeta.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

TEST(Morvelafoto, UnDestinoQueCambiaDuranteLaCorridaNoSeReemplaza) {
  struct Caso {
    std::vector<std::string> args;
    std::string destino;
    bool antes;  // there before the run, at a name no check before the run knows
    // Puts the obstacle at the given name and returns 0 when it worked.
    std::function<int(const std::string&)> poner;
    std::string motivo;
  };
  const auto fifo = [](const std::string& r) { return mkfifo(r.c_str(), 0666); };
  const std::vector<std::string> larga = {"morvela3", "-r", "1", "-p", "30000000"};
  const auto con = [&](std::vector<std::string> mas) {
    std::vector<std::string> v = larga;
    v.insert(v.end(), mas.begin(), mas.end());
    return v;
  };
  std::vector<Caso> casos = {
      {con({"-s", "a.png"}), "a.png", false, fifo, "ahora es una FIFO"},
      {con({"-s", "a.png"}), "a.png", false,
       [](const std::string& r) { return mkfifo("f", 0666) || symlink("f", r.c_str()); },
       "ahora es un enlace a una FIFO"},
      {{"morvela4", "-r", "10", "-p", "300000", "--sin-imagen", "--reinicios", "r"},
       "r/morvela4-10-001.png",
       true,
       fifo,
       ""},
  };
  if (geteuid() == 0)
    casos.push_back(
        {con({"-s", "a.png"}), "a.png", false,
         [](const std::string& r) { return mknod(r.c_str(), S_IFCHR | 0666, makedev(1, 3)); },
         "ahora es un dispositivo"});
  if (CON_GIF)
    casos.push_back({con({"--sin-imagen", "--gif", "t.gif", "--cada", "1000000"}), "t.gif", false,
                     [](const std::string& r) { return mkdir(r.c_str(), 0777); },
                     "ahora es una carpeta"});
  for (const Caso& c : casos) {
    Carpeta d;
    const std::string planta = d / c.destino;
    mode_t tipo = 0;
    const auto plantar = [&] {
      // The names given to poner are relative, and one of them also makes a FIFO beside its link,
      // so this process has to be in the folder. The previous one is restored below.
      if (chdir(d.ruta.c_str()) != 0 || c.poner(c.destino) != 0) return false;
      struct stat st;
      // The kind found right after planting is what must still be there once the run has failed.
      tipo = lstat(planta.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
      return true;
    };
    const std::string antes = std::filesystem::current_path();
    if (c.antes) {
      // A restart picture's name depends on how many restarts come, so this FIFO can be in place
      // from the start: the run meets it only when it comes to write.
      ASSERT_EQ(mkdir((d / "r").c_str(), 0777), 0);
      ASSERT_TRUE(plantar()) << c.destino;
    }
    const Proceso p = lanzar(d.ruta, c.args);
    if (!c.antes) {
      // Past the checks before the run: in the run, where it spends its time. Stopped while
      // the target changes, so that it cannot end first.
      double t = 0;
      while ((t = cpu_de(p.pid)) >= 0 && t < 0.05) usleep(1000);
      // A negative time means the process is over, and the target would then have been changed
      // after the fact.
      ASSERT_GE(t, 0) << c.destino << ": the run ended too soon";
      kill(p.pid, SIGSTOP);
      EXPECT_TRUE(plantar()) << c.destino;
      kill(p.pid, SIGCONT);
    }
    std::filesystem::current_path(antes);
    const Salida s = esperar(p);
    const std::string motivo =
        c.antes ? "ya existe y es una FIFO, que no se reemplaza"
                : "el destino cambió durante la corrida: " + c.motivo + ", que no se reemplaza";
    EXPECT_EQ(s.estado, 1) << c.destino;
    EXPECT_EQ(s.out, "") << c.destino;
    // The whole of stderr is compared, so one failure must produce one message and nothing more.
    EXPECT_EQ(s.err, "morvelafoto: no se pudo escribir " + c.destino + ": " + motivo + "\n");
    struct stat st;
    ASSERT_EQ(lstat(planta.c_str(), &st), 0) << c.destino;
    EXPECT_EQ(st.st_mode & S_IFMT, tipo) << c.destino;
    for (const auto& f : todo_bajo(d.ruta)) {
      EXPECT_FALSE(temporal(f)) << c.destino << ": left " << f;
      // Only what the test planted, or the folder it made, may be in the listing.
      EXPECT_TRUE(f == c.destino || f == "f" || f == "r") << c.destino << ": left " << f;
    }
  }
}

TEST(Morvelafoto, MatarAMitadDeLaCorridaNoDejaNadaDondeHayOTmpfile) {
#ifndef FOTO_GIF
  GTEST_SKIP() << "sin giflib (libgif-dev)";
#else
  // The time-lapse is open all the run long; the large final picture is written at the end.
  const std::vector<std::string> args = {"morvela5", "-r",    "1234",   "-p", "3000000",
                                         "--cada",   "20000", "-e",     "2",  "--gif",
                                         "t.gif",    "-s",    "fin.png"};
  const double t = cpu_de_una_corrida(args);
  struct Caso {
    prueba::Limite limite;
    int senal;
    bool queda;  // the temporary name is left: SIGKILL where it cannot go without a name
  };
  std::mt19937 azar(21);
  constexpr int VECES = 4;
  // With O_TMPFILE the file has no name until it is complete, so even SIGKILL leaves nothing.
  // Without it the file has a temporary name: on SIGINT the tool can still remove it, on SIGKILL
  // it cannot, and the name stays. That third case also proves that the limit really forces the
  // other path.
  for (const Caso& c : {Caso{prueba::Limite::ninguno, SIGKILL, false},
                        Caso{prueba::Limite::sin_tmpfile, SIGINT, false},
                        Caso{prueba::Limite::sin_tmpfile, SIGKILL, true}}) {
    int interrumpidas = 0;
    for (int k = 0; k < VECES; ++k) {
      Carpeta d;
      if (c.limite == prueba::Limite::ninguno && !con_tmpfile(d.ruta))
        GTEST_SKIP() << d.ruta << " no admite O_TMPFILE";
      const double momento =
          t * (0.1 + 0.7 * (k + std::uniform_real_distribution<double>(0, 1)(azar)) / VECES);
      const prueba::Limite l = c.limite;
      const Proceso p = lanzar(d.ruta, args, [l] {
        // If the limit cannot be set, the child leaves with 125, which the check on the status
        // below reports instead of testing the wrong path unnoticed.
        if (!prueba::limitar(l)) _exit(125);
      });
      hasta_gastar(p.pid, momento);
      kill(p.pid, c.senal);
      const Salida s = esperar(p);
      const std::string que = std::string(prueba::nombre(c.limite)) + ", " + strsignal(c.senal) +
                              " at " + std::to_string(momento) + " s of CPU";
      if (s.senal != c.senal) {
        EXPECT_EQ(s.estado, 0) << que << ": " << s.err;
        // The run ended before the signal, so it says nothing about interruption and is not
        // counted.
        continue;
      }
      ++interrumpidas;
      int temporales = 0;
      for (const auto& f : todo_bajo(d.ruta)) {
        if (temporal(f)) {
          ++temporales;
          continue;
        }
        EXPECT_TRUE(entero(d / f)) << que << ": " << f << " is not whole";
      }
      if (c.queda) {
        // Any temporary name is enough here: the picture and the animation can both be open at the
        // moment of the kill.
        EXPECT_GE(temporales, 1) << que << ": the fallback was not taken";
      } else {
        EXPECT_EQ(temporales, 0) << que;
      }
    }
    EXPECT_GE(interrumpidas, VECES / 2) << prueba::nombre(c.limite) << ": the runs ended first";
  }
#endif
}

// The tool's processes: the children of pid.
std::set<pid_t> hijos_de(pid_t pid) {
  std::set<pid_t> v;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string n = e.path().filename();
    // Processes are the entries of /proc whose names are all digits.
    if (n.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "stat");
    std::string linea;
    std::getline(f, linea);
    const auto cierre = linea.rfind(')');
    // A process can end between the listing and the reading of its file; it is then passed over.
    if (cierre == std::string::npos) continue;
    std::istringstream resto(linea.substr(cierre + 2));
    char estado;
    pid_t padre;
    // The parent's pid is the field right after the state. Only direct children match.
    if (resto >> estado >> padre && padre == pid) v.insert(std::stoi(n));
  }
  return v;
}

TEST(Morvelafoto, LaGaleriaNoDejaProcesosAlMorirElPadre) {
  // Orphaned workers come back to this process, which can then tell when they are gone.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct Caso {
    int senal;  // sent to the parent alone; 0: the reader of its output goes away
  };
  for (const Caso& c : {Caso{SIGKILL}, Caso{SIGTERM}, Caso{SIGINT}, Caso{SIGHUP}, Caso{0}}) {
    Carpeta d;
    // Runs that never end, writing a large picture at every restart; or short ones, whose
    // summaries keep coming.
    const std::vector<std::string> args =
        c.senal ? std::vector<std::string>{"morvela4",    "-r", "0:99", "-p", "1000000000000",
                                           "-j",          "3",  "-e",   "8",  "--sin-imagen",
                                           "--reinicios", "r"}
                : std::vector<std::string>{"morvela3", "-r", "0:9999", "-p", "100000",
                                           "-j",       "3",  "-c",     "g"};
    const Proceso p = lanzar(d.ruta, args);
    const std::string que = c.senal ? strsignal(c.senal) : "reader gone";
    std::set<pid_t> trabajadores;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (trabajadores.size() < 3 && std::chrono::steady_clock::now() < limite) {
      const auto h = hijos_de(p.pid);
      // Gathered over many looks, since the workers do not all start at once and those of short
      // runs may already have been replaced.
      trabajadores.insert(h.begin(), h.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(trabajadores.size(), 3u) << que;
    if (c.senal) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the runs
      // To the parent's pid alone, not to its group: the workers have to go away by their own
      // means.
      kill(p.pid, c.senal);
    } else {
      char b;
      // Waits for the first whole summary, so that the parent is known to be printing. Once the
      // only reader closes, its next line meets a broken pipe.
      while (read(p.out, &b, 1) == 1 && b != '\n') {
      }
      close(p.out);
    }
    // Everything reaped within a second: the parent, and every worker it left behind.
    int estado_padre = 0;
    bool padre = false, quedan = true;
    const auto plazo = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < plazo) {
      int st = 0;
      // With -1 it reaps the parent as well as any orphan handed to this process. 0 means that
      // some are still alive, and ECHILD that none is left, which is the result wanted. A child
      // left over from an earlier case would confuse this.
      const pid_t r = waitpid(-1, &st, WNOHANG);
      if (r == p.pid) estado_padre = st, padre = true;
      if (r < 0 && errno == ECHILD) {
        quedan = false;
        break;
      }
      if (r <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(quedan) << que << ": processes left after a second";
    ASSERT_TRUE(padre) << que;
    EXPECT_TRUE(WIFSIGNALED(estado_padre)) << que;
    // The parent must show the signal as its cause of death; when the reader left, that is
    // SIGPIPE.
    EXPECT_EQ(WTERMSIG(estado_padre), c.senal ? c.senal : SIGPIPE) << que;
    if (quedan) {
      for (pid_t t : trabajadores) kill(t, SIGKILL);
      // Clears the stragglers of a failed case, so that they do not appear among the next one's
      // children.
      while (waitpid(-1, nullptr, 0) > 0) {
      }
    }
    // In the case of the departed reader this descriptor was closed above.
    if (c.senal) close(p.out);
    close(p.err);
    sin_restos(d.ruta, que);
  }
}

// Each summary line starts a line of its own on the terminal, never after a progress line.
void resumenes_en_su_linea(const std::string& tty, std::size_t lineas) {
  std::size_t vistas = 0;
  for (auto i = tty.find("programa="); i != std::string::npos; i = tty.find("programa=", i + 1)) {
    ++vistas;
    const bool tras_salto = i == 0 || tty[i - 1] == '\n';
    // Those four characters are a carriage return and the sequence that erases to the end of the
    // line. Right after them the cursor stands on an empty line, as good a start as after a
    // newline.
    const bool tras_borrado = i >= 4 && tty.compare(i - 4, 4, "\r\033[K") == 0;
    EXPECT_TRUE(tras_salto || tras_borrado) << tty.substr(i >= 60 ? i - 60 : 0, 80);
  }
  // Without the count, a terminal text with no summaries would pass.
  EXPECT_EQ(vistas, lineas) << tty;
}

TEST(Morvelafoto, ElAvanceSeBorraAntesDeCadaResumen) {
  Carpeta d;
  const Salida s = ejecutar_en_terminal(
      d.ruta, {"morvela3", "-r", "1:6", "-p", "200000", "-j", "2", "--sin-imagen"});
  EXPECT_EQ(s.estado, 0);
  EXPECT_NE(s.err.find("corridas, quedan"), std::string::npos) << s.err;
  resumenes_en_su_linea(s.err, 6);
}

TEST(Morvelafoto, LosNombresDeUnaGaleriaLlevanCeros) {
  struct Caso {
    // The clock range must be the third argument, since the last check takes its first number from
    // there.
    std::vector<std::string> args;
    std::vector<std::string> nombres;
  };
  for (const Caso& c : {
           // Clocks are padded to the width of the range's last one, so that names sort by number:
           // 8:10 gives 08, 09 and 10, and 99:100 gives 099 and 100. In the third case clock 9 has
           // no restart within the passes, so only clock 10 leaves a picture.
           Caso{{"morvela3", "-r", "8:10", "-p", "1000"},
                {"morvela3-08.png", "morvela3-09.png", "morvela3-10.png"}},
           Caso{{"morvela3", "-r", "99:100", "-p", "1000"},
                {"morvela3-099.png", "morvela3-100.png"}},
           Caso{{"morvela4", "-r", "9:10", "-p", "300000", "--sin-imagen", "--reinicios", "."},
                {"morvela4-10-001.png"}},
       }) {
    Carpeta d;
    const Salida s = ejecutar(d.ruta, c.args);
    ASSERT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(archivos(d.ruta), c.nombres);
    // The summaries keep the clock as it is.
    EXPECT_EQ(campos(s.out.substr(0, s.out.find('\n')))["reloj"],
              c.args[2].substr(0, c.args[2].find(':')));
  }
}

}  // namespace
