// morvelafoto --atlas and --curvas driven as a user drives them: atlases compared with the
// single runs they stand for, interrupted, sharded, refused and starved of disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../sistema_limitado.h"
#include "arnes.h"
#include "diario.h"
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
    // This comes before hacerse_herramienta changes folder, so a relative carpeta would still mean
    // the same place. A failed redirect leaves through _exit with 127, as a failed chdir or exec
    // does, without running the test program's own exit handlers in the child.
    if (!freopen(salida.c_str(), "w", stdout) || !freopen(errores.c_str(), "w", stderr)) _exit(127);
    prueba::hacerse_herramienta(carpeta, args, en_el_hijo);
  }
  return pid;
}

// Reaps the child first and reads its output after, so what the tool wrote is complete. It must be
// called once for each lanzar: it frees the process entry and clears the two output files before
// the folder is compared with anything.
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

// Starts and reaps in one call, so when it returns the folder holds only what the tool left there.
Salida ejecutar(const std::string& carpeta, const std::vector<std::string>& args,
                const std::function<void()>& en_el_hijo = {}) {
  return esperar(carpeta, lanzar(carpeta, args, en_el_hijo));
}

// The same, for a run that might never end: killed past the deadline, with status -2.
Salida ejecutar_con_plazo(const std::string& carpeta, const std::vector<std::string>& args,
                          std::chrono::seconds plazo) {
  // The deadline uses the steady clock, so a change of the system's time neither shortens nor
  // stretches it.
  const pid_t pid = lanzar(carpeta, args);
  const auto hasta = std::chrono::steady_clock::now() + plazo;
  // Looked at without reaping it, which esperar does.
  siginfo_t info{};
  // WNOHANG makes waitid return 0 with si_pid still 0 while the child runs, which keeps the loop
  // going. WNOWAIT leaves an ended child waitable, so that the waitpid in esperar still gets its
  // status.
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0) {
    if (std::chrono::steady_clock::now() > hasta) {
      // The kill must be followed by esperar, which reaps the child and collects its output so
      // far. Its estado would be -1, as for a death by signal, so it is overwritten with -2 to
      // tell a missed deadline apart.
      kill(pid, SIGKILL);
      Salida s = esperar(carpeta, pid);
      s.estado = -2;
      return s;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return esperar(carpeta, pid);
}

// Waits until no process holds the lock of the atlas in carpeta (a killed atlas's workers go
// a moment after it); true once none does, or there is no such folder.
bool sin_cerrojo(const std::string& carpeta) {
  // The lock is probed by taking it: flock on the folder itself, without blocking, succeeds only
  // when nobody else holds it. Closing the descriptor gives it back at once, so the probe doesn't
  // stand in the way of the next run. After 30 seconds of failed tries the answer is false.
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool libre = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    if (libre) return true;
    if (std::chrono::steady_clock::now() > hasta) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Every file under carpeta with its bytes; folders with an empty name's worth.
std::map<std::string, std::string> todo_bajo(const std::string& carpeta) {
  // The keys are paths relative to carpeta and the map sorts them, so neither the atlas's folder
  // name nor the order of the directory listing counts in a comparison. A folder that can't be
  // opened gives an empty map rather than an exception.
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
  // The names are compared first because b.at(n) below would throw on a name that b lacks. A
  // failed ASSERT leaves only this function; the calling test is marked as failed but goes on.
  std::vector<std::string> na, nb;
  for (const auto& [n, v] : a) na.push_back(n);
  for (const auto& [n, v] : b) nb.push_back(n);
  ASSERT_EQ(na, nb) << que;
  for (const auto& [n, v] : a) EXPECT_TRUE(v == b.at(n)) << que << ": " << n << " differs";
}

// A separator at the very end adds no empty piece: "a\nb\n" gives two lines, which is why the row
// counts in the tests are just header plus runs. Empty pieces in the middle are kept, and an empty
// string gives an empty vector.
std::vector<std::string> partir(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string t;
  std::istringstream f(s);
  while (std::getline(f, t, sep)) v.push_back(t);
  return v;
}

// A PNG as RGB, whatever its colour type.
struct Rgb {
  // Three bytes a pixel, row after row from the top left. The offset is computed in size_t, and en
  // checks no bounds, so callers must stay inside ancho and alto.
  int ancho = 0, alto = 0;
  std::vector<std::uint8_t> px;
  const std::uint8_t* en(int x, int y) const {
    return &px[(static_cast<std::size_t>(y) * ancho + x) * 3];
  }
};

// An unreadable file gives a 0 by 0 image with no pixels, so a test has to assert the size before
// it calls en.
Rgb leer_rgb(const std::string& ruta) {
  mv::Png png;
  if (!mv::leer_png(ruta, png)) return {};
  Rgb im;
  im.ancho = png.forma.ancho;
  im.alto = png.forma.alto;
  const std::size_t n = static_cast<std::size_t>(im.ancho) * im.alto;
  const int b = png.forma.bytes_pixel();
  // With a palette each pixel is a single index, looked up for its three components. Otherwise a
  // pixel takes b bytes, of which the first three are copied and the rest skipped.
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      im.px.push_back(png.forma.tipo == mv::FormaPng::PALETA
                          ? png.forma.paleta.at(png.pixeles[i])[k]
                          : png.pixeles[i * b + k]);
  return im;
}

// The header of corridas.csv, in column order. The same names are the keys of the summary line, so
// one split of this string pairs each column with its field.
const std::string CAMPOS_CSV =
    "programa,reloj,pasos,encendidos,radio,radio_impreso,reinicios,paletas,dimension";

// Checks that an atlas is nothing but its single runs put together: each clock of the range is run
// again alone, its summary compared with the table's row and its picture, shrunk here, with its
// cell of the sheet.
TEST(Atlas, FilasYMiniaturasSonLasDeCadaCorrida) {
  // morvela4 restarts and morvela5 changes its palette in these passes; both ranges cross
  // from one sheet into the next.
  struct Caso {
    std::string programa, pasos;
    long desde, hasta;
  };
  // Sheets hold 64 clocks, so 58 to 70 and 60 to 66 both pass from sheet 0 (up to 63) to sheet 1.
  // With -j 4 the rows must still come out in clock order.
  for (const Caso& c : {Caso{"morvela4", "400000", 58, 70}, Caso{"morvela5", "300000", 60, 66}}) {
    Carpeta d;
    const std::string rango = std::to_string(c.desde) + ":" + std::to_string(c.hasta);
    const Salida a =
        ejecutar(d.ruta, {c.programa, "--atlas", "atlas", "-p", c.pasos, "-r", rango, "-j", "4"});
    ASSERT_EQ(a.estado, 0) << a.err;
    EXPECT_EQ(a.out, "") << "an atlas prints no summaries";
    EXPECT_EQ(a.err, "") << "a progress line without a terminal";
    const std::vector<std::string> filas = partir(leer_todo(d / "atlas/corridas.csv"), '\n');
    // One row a run plus the header: 58 to 70 is 13 runs, so 70 - 58 + 2 = 14 lines.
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
      // Reading linea with [] adds a missing key with an empty value, so a field the summary lacks
      // shows up here as a mismatch. Only then can the size check after the loop single out fields
      // that the summary has and the table doesn't.
      for (std::size_t i = 0; i < nombres.size(); ++i)
        EXPECT_EQ(valores[i], linea[nombres[i]]) << c.programa << " " << reloj << " " << nombres[i];
      EXPECT_EQ(linea.size(), nombres.size()) << s.out << ": a field the table lacks";
      reinicia = reinicia || linea["reinicios"] != "0";
      cambia = cambia || linea["paletas"] != "0";

      const Rgb grande = leer_rgb(d / "a.png");
      // The sheet is r / 64 and the cell r % 64, eight to a row. Clock 70 is cell 6 of sheet 1, at
      // x0 = 960, y0 = 0; clock 58 is cell 58 of sheet 0, column 2 and row 7, at x0 = 320, y0 =
      // 840.
      const Rgb hoja = leer_rgb(d / ("atlas/hojas/" + std::to_string(r / 64) + ".png"));
      ASSERT_EQ(grande.ancho, 640);
      ASSERT_EQ(hoja.ancho, 160 * 8);
      ASSERT_EQ(hoja.alto, 120 * 8);
      const int x0 = static_cast<int>(r % 64 % 8) * 160, y0 = static_cast<int>(r % 64 / 8) * 120;
      // Mismatches are counted and reported once; an EXPECT for each value could print 160 * 120 *
      // 3 = 57600 failures for one bad thumbnail.
      long mal = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
          for (int k = 0; k < 3; ++k) {
            // Each thumbnail value is the mean of a 4 by 4 block of the 640-wide picture, for each
            // component, rounded to nearest with halves going up: a sum of 24 gives (24 + 8) / 16
            // = 2, a sum of 23 gives 1.
            unsigned suma = 0;
            for (int dy = 0; dy < 4; ++dy)
              for (int dx = 0; dx < 4; ++dx) suma += grande.en(4 * x + dx, 4 * y + dy)[k];
            mal += hoja.en(x0 + x, y0 + y)[k] != (suma + 8) / 16;
          }
      EXPECT_EQ(mal, 0) << c.programa << " " << reloj << ": thumbnail values off";
    }
    // Guards the choice of clocks: if no run of the range restarted or changed its palette, the
    // comparisons above would pass without having tried either.
    EXPECT_TRUE(reinicia || cambia) << c.programa << ": the case lost what it was chosen for";
  }
}

// An uninterrupted atlas to compare with, and the arguments that make it.
struct Referencia {
  Carpeta d;
  std::vector<std::string> args;
  std::map<std::string, std::string> archivos;
  // A constructor can't hold gtest's ASSERT, so a failed run is only recorded and the test goes on
  // with whatever files there are. The snapshot takes in the journal as well as sheets and table,
  // so every atlas compared with it must match in those bytes too.
  explicit Referencia(std::vector<std::string> a) : args(std::move(a)) {
    std::vector<std::string> v = args;
    v.insert(v.end(), {"--atlas", "atlas"});
    const Salida s = ejecutar(d.ruta, v);
    EXPECT_EQ(s.estado, 0) << s.err;
    archivos = todo_bajo(d / "atlas");
  }
  // The same order aimed at another folder. Repeating it on an unfinished atlas is how the tests
  // resume one.
  std::vector<std::string> en(const std::string& carpeta) const {
    std::vector<std::string> v = args;
    v.insert(v.end(), {"--atlas", carpeta});
    return v;
  }
};

// Six runs in a row work on the same folder, each killed after a random 0 to 500 ms, so later ones
// start from what earlier ones left. The delays differ on each execution of the test; the final
// atlas must not.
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
    // A killed run has estado -1 and one that ended in time has 0. A run turned away because the
    // atlas is in use has 1, and counts here as well.
    a_medias += s.estado != 0;
  }
  EXPECT_GT(a_medias, 0) << "no kill came before the end";
  Salida s;
  // SIGKILL reaches only the process that was started, so its workers may hold the lock a little
  // longer. The order is repeated, 20 ms apart and up to 100 times, while that is the complaint;
  // any other result ends the loop and is judged below.
  for (int i = 0; i < 100; ++i) {
    s = ejecutar(d.ruta, ref.en("atlas"));
    if (s.err.find("está en uso") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(s.estado, 0) << s.err;
  iguales(todo_bajo(d / "atlas"), ref.archivos, "killed and remade");
}

TEST(Atlas, MatadoAlEmpezarSeReanuda) {
  // Clocks 0 to 63 fill exactly one sheet, and 3000 steps keep each run short, since the atlas is
  // made again dozens of times here.
  const Referencia ref({"morvela3", "-r", "0:63", "-p", "3000", "-j", "2"});
  // What a start killed before its journal can leave, by older versions too.
  const std::vector<std::vector<std::string>> restos = {
      {"hojas/", ".pendientes/"},
      {"hojas/"},
      {".morvela-Ab12Cd"},
      {"hojas/", "hojas/.morvela-Ab12Cd", ".pendientes/"},
  };
  for (const auto& r : restos) {
    Carpeta d;
    fs::create_directory(d / "atlas");
    for (const std::string& n : r) {
      // A name ending in a slash is a folder and the others are files with a few bytes in them.
      // The lists are made in order, so hojas/ has to stand before what goes inside it.
      if (n.back() == '/')
        fs::create_directory(d / ("atlas/" + n));
      else
        std::ofstream(d / ("atlas/" + n)) << "a medias";
    }
    const Salida s = ejecutar(d.ruta, ref.en("atlas"));
    ASSERT_EQ(s.estado, 0) << r[0] << ": " << s.err;
    // The comparison covers names too, so a leftover the reference doesn't have makes this fail
    // even when the atlas itself is right.
    iguales(todo_bajo(d / "atlas"), ref.archivos, "after " + r[0]);
  }
  // Killed in its first milliseconds, over and over: every folder it leaves is taken again.
  Carpeta d;
  // The delay grows by 250 µs a turn, from 0 to 39 * 250 = 9750 µs, to sweep the start rather than
  // hit it by luck. Each turn has a folder of its own, so each one is a first start.
  for (int vez = 0; vez < 40; ++vez) {
    const std::string a = "a" + std::to_string(vez);
    const pid_t pid = lanzar(d.ruta, ref.en(a));
    std::this_thread::sleep_for(std::chrono::microseconds(250 * vez));
    kill(pid, SIGKILL);
    esperar(d.ruta, pid);
    // Without this wait the next run could be refused because the atlas is in use, which would say
    // nothing about resuming. A kill that came before the folder was made passes at once.
    ASSERT_TRUE(sin_cerrojo(d / a)) << "the killed atlas's workers still hold " << a;
    const Salida s = ejecutar(d.ruta, ref.en(a));
    ASSERT_EQ(s.estado, 0) << "killed after " << 250 * vez << " µs: " << s.err;
    iguales(todo_bajo(d / a), ref.archivos, "killed at its start and remade");
  }
}

// Two equal orders race for one new folder. Either may win and both may succeed, one after the
// other; what is not allowed is that both fail, that a loser gives another reason than the lock,
// or that the atlas comes out different.
TEST(Atlas, DosALaVezEnUnaCarpetaNueva) {
  const Referencia ref({"morvela3", "-r", "0:63", "-p", "3000", "-j", "2"});
  for (const prueba::Limite limite : {prueba::Limite::ninguno, prueba::Limite::sin_tmpfile}) {
    Carpeta d;
    for (int vez = 0; vez < 15; ++vez) {
      const std::string a = std::string("a").append(std::to_string(vez));
      // Both wait on one pipe, so they start as close together as the machine allows.
      int salida[2];
      ASSERT_EQ(pipe(salida), 0);
      // The read returns only at end of file, when every copy of the write end is closed: the
      // parent's and the one each child inherited. So each child closes its own first, or it would
      // wait for itself forever. Statuses 126 and 125 keep a failure here apart from the tool's
      // own.
      const auto en_el_hijo = [&] {
        close(salida[1]);
        char c;
        if (read(salida[0], &c, 1) < 0) _exit(126);
        if (!prueba::limitar(limite)) _exit(125);
      };
      // Each run gets a working folder of its own, as lanzar's output files would otherwise
      // collide; the shared atlas is one level up.
      const std::string d1 = d / "uno", d2 = d / "dos";
      fs::create_directory(d1);
      fs::create_directory(d2);
      const pid_t p1 = lanzar(d1, ref.en("../" + a), en_el_hijo);
      const pid_t p2 = lanzar(d2, ref.en("../" + a), en_el_hijo);
      // Closing the parent's write end, after both children exist, is what releases them. It must
      // come before esperar, which would otherwise wait for children that are still waiting for
      // this.
      close(salida[0]);
      close(salida[1]);
      const Salida s1 = esperar(d1, p1), s2 = esperar(d2, p2);
      for (const Salida* s : {&s1, &s2})
        if (s->estado != 0) {
          EXPECT_EQ(s->estado, 1) << prueba::nombre(limite) << ": " << s->err;
          EXPECT_NE(s->err.find("morvelafoto: el atlas ../" + a + " está en uso por otro"),
                    std::string::npos)
              << prueba::nombre(limite) << ": " << s->err;
        }
      EXPECT_TRUE(s1.estado == 0 || s2.estado == 0) << s1.err << s2.err;
      // A third run, with nobody competing, completes the atlas or finds it done, so the
      // comparison holds whichever run won.
      const Salida s = ejecutar(d.ruta, ref.en(a));
      ASSERT_EQ(s.estado, 0) << s.err;
      iguales(todo_bajo(d / a), ref.archivos, "started twice at once");
    }
  }
}

TEST(Atlas, UnDiarioQueNoEsUnArchivoNormalSeRechazaSinEsperar) {
  const Referencia ref({"morvela3", "-r", "0:9", "-p", "3000"});
  struct Caso {
    std::string archivo;  // in the atlas
    std::string que;      // fifo, cero (a link to /dev/zero) or enorme (a sparse 2 GiB)
    int estado;
    std::string mensaje;
  };
  const std::string fifo = "es una FIFO, no un archivo normal";
  const std::string cero = "es un dispositivo, no un archivo normal";
  // The same obstacle gives status 2 in the atlas's own journal and 1 in a pending one. The size
  // limit in the message, 1073741824 bytes, is 1 GiB.
  const std::vector<Caso> casos = {
      {"atlas.diario", "fifo", 2, "no se puede leer atlas/atlas.diario: " + fifo},
      {"atlas.diario", "cero", 2, "no se puede leer atlas/atlas.diario: " + cero},
      {"atlas.diario", "enorme", 1, "no se pudo leer atlas/atlas.diario: pasa de 1073741824 bytes"},
      {".pendientes/0.diario", "fifo", 1, "no se pudo leer atlas/.pendientes/0.diario: " + fifo},
      {".pendientes/0.diario", "cero", 1, "no se pudo leer atlas/.pendientes/0.diario: " + cero},
  };
  for (const Caso& c : casos) {
    const std::string caso = c.archivo + " (" + c.que + ")";
    Carpeta d;
    fs::copy(ref.d / "atlas", d / "atlas", fs::copy_options::recursive);
    fs::create_directory(d / "atlas/.pendientes");
    const std::string ruta = d / ("atlas/" + c.archivo);
    // Read before the journal is removed, so that the oversized one can begin with a true header
    // and be refused for its size alone.
    const std::string cabecera = partir(leer_todo(d / "atlas/atlas.diario"), '\n')[0];
    fs::remove(ruta);
    if (c.que == "fifo") {
      ASSERT_EQ(mkfifo(ruta.c_str(), 0600), 0);
    } else if (c.que == "cero") {
      ASSERT_EQ(symlink("/dev/zero", ruta.c_str()), 0);
    } else {
      std::ofstream(ruta) << cabecera << "\n";
      // 2 << 30 is 2147483648 bytes, twice the limit. Growing the file this way leaves a hole, so
      // on a file system with sparse files it takes almost no disk.
      fs::resize_file(ruta, std::uintmax_t{2} << 30);
    }
    const auto antes = todo_bajo(d / "atlas/hojas");
    // A tool that opened the FIFO and waited for a writer, or read the device to its end, would
    // never return; the deadline turns that into estado -2 and a failure instead of a stuck test.
    const Salida s = ejecutar_con_plazo(d.ruta, ref.en("atlas"), std::chrono::seconds(60));
    EXPECT_EQ(s.estado, c.estado) << caso << ": " << s.err;
    // Refusals of what was asked (status 2) point to the help, as every such error does.
    const std::string fin = c.estado == 2 ? " (pruebe --help)\n" : "\n";
    EXPECT_NE(s.err.find("morvelafoto: " + c.mensaje + fin), std::string::npos)
        << caso << ": " << s.err;
    // Refused, it is left as it was.
    struct stat st;
    // lstat looks at the link itself, where stat would follow it to /dev/zero. For the oversized
    // file both checks below expect false.
    ASSERT_EQ(lstat(ruta.c_str(), &st), 0) << caso;
    EXPECT_EQ(S_ISFIFO(st.st_mode), c.que == "fifo") << caso;
    EXPECT_EQ(S_ISLNK(st.st_mode), c.que == "cero") << caso;
    iguales(todo_bajo(d / "atlas/hojas"), antes, caso);
  }
}

// A journal's records rewritten by cambiar, each with its check made again, as someone who
// knows the format would: the damage no check can see.
void reescribir_diario(const std::string& ruta, const std::function<void(std::string&)>& cambiar) {
  // A journal is one header line and then records: the four letters MVR1, the length and the
  // CRC-32 of the content, four bytes each, and the content. The header line is copied untouched
  // and each record framed anew, so cambiar may change a record's length.
  const std::string viejo = leer_todo(ruta);
  const auto salto = viejo.find('\n');
  std::string nuevo = viejo.substr(0, salto + 1);
  // Numbers are stored lowest byte first: 300 is 0x12c, written 2c 01 00 00. The cast to unsigned
  // char keeps a byte of 0x80 or more from turning negative before it is widened.
  const auto numero = [](const std::string& s, std::size_t en) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<unsigned char>(s[en + i])} << 8 * i;
    return v;
  };
  const auto poner = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> 8 * i & 0xff);
  };
  // Twelve bytes are the frame ahead of the content, so a shorter tail ends the loop and is not
  // copied. A record without its mark leaves the function before the file is written.
  for (std::size_t en = salto + 1; en + 12 <= viejo.size();) {
    ASSERT_EQ(viejo.compare(en, 4, "MVR1"), 0) << ruta;
    const std::uint32_t largo = numero(viejo, en + 4);
    std::string r = viejo.substr(en + 12, largo);
    cambiar(r);
    nuevo += "MVR1";
    poner(nuevo, static_cast<std::uint32_t>(r.size()));
    poner(nuevo, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(r.data()),
                                                  static_cast<uInt>(r.size()))));
    nuevo += r;
    // The step uses the length read from the old journal, not that of r, which cambiar may have
    // altered.
    en += 12 + largo;
  }
  std::ofstream(ruta, std::ios::binary | std::ios::trunc) << nuevo;
}

TEST(Atlas, UnaParteRetocadaSeRechazaYSoloLleganNumeros) {
  // In a part's journal, the value of one field of clock 3's line, put in its place.
  struct Caso {
    std::string campo, valor;
  };
  // Some values are not numbers at all; others a lenient reader would take: strtod accepts 0x1.8p1
  // and inf, strtol accepts +0 and 00. The twenty nines exceed 64 bits. The last two are well
  // formed but name another program, or slip in a field of their own.
  const std::vector<Caso> casos = {
      {"radio", "<img/src=x/onerror=alert(1)>"},
      {"encendidos", "1,2,3"},
      {"radio_impreso", "\"=HYPERLINK(\"http://x\")\""},
      {"dimension", "0x1.8p1"},
      {"dimension", "inf"},
      {"dimension", "1.5"},
      {"paletas", "+0"},
      {"reinicios", "00"},
      {"pasos", "99999999999999999999"},
      {"programa", "morvela4"},
      {"reloj", "3 otro=1"},
  };
  Carpeta d;
  const std::vector<std::string> hacer = {"morvela3", "-r", "0:9", "-p", "3000"};
  std::vector<std::string> parte = hacer;
  parte.insert(parte.end(), {"--atlas", "parte"});
  ASSERT_EQ(ejecutar(d.ruta, parte).estado, 0);
  const std::string diario = d / "parte/atlas.diario";
  const std::string original = leer_todo(diario);
  std::string linea3;
  // The spaces on both sides keep reloj=3 from matching a longer number or another field's tail.
  for (const std::string& l : partir(original, '\n'))
    if (l.find(" reloj=3 ") != std::string::npos) linea3 = l;
  ASSERT_NE(linea3, "") << "no line for clock 3";
  const std::vector<std::string> unir = {"morvela3", "-p",     "3000", "--atlas",
                                         "unido",    "--unir", "parte"};
  // The same records written again, checks and all, merge as they are: what the cases change
  // is the value alone.
  reescribir_diario(diario, [](std::string&) {});
  ASSERT_EQ(leer_todo(diario), original);
  {
    // The control: the untouched part merges. The result is removed because each case below has to
    // start without a merged atlas.
    const Salida s = ejecutar(d.ruta, unir);
    ASSERT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(leer_todo(d / "unido/corridas.csv"), leer_todo(d / "parte/corridas.csv"));
    fs::remove_all(d / "unido");
  }
  for (const Caso& c : casos) {
    const std::string caso = c.campo + "=" + c.valor;
    // The search includes the space and the equals sign, so radio doesn't match radio_impreso; the
    // value then starts campo.size() + 2 further on, 7 for radio. The last field has no space
    // after it, hence the min with the line's size. The program's name opens the line with no
    // space before it, so its case is built separately below.
    const auto desde = linea3.find(" " + c.campo + "=") + c.campo.size() + 2;
    const auto hasta = std::min(linea3.find(' ', desde), linea3.size());
    const std::string retocada =
        (c.campo == "programa" ? "programa=" + c.valor + linea3.substr(linea3.find(' '))
                               : linea3.substr(0, desde) + c.valor + linea3.substr(hasta));
    ASSERT_NE(retocada, linea3) << caso;
    // The newline is part of the search but not of the replacement, so the line keeps its end.
    // Records without the line pass through as they are.
    reescribir_diario(diario, [&](std::string& r) {
      const auto en = r.find(linea3 + "\n");
      if (en != std::string::npos) r.replace(en, linea3.size(), retocada);
    });
    // Makes sure the altered line did reach the journal; otherwise a merge that succeeds would be
    // blamed on the tool.
    ASSERT_NE(leer_todo(diario).find(retocada), std::string::npos) << caso;
    const Salida s = ejecutar(d.ruta, unir);
    EXPECT_EQ(s.estado, 1) << caso;
    EXPECT_NE(s.err.find("morvelafoto: el registro del reloj 3 en parte/atlas.diario no se "
                         "entiende: no son los números de una corrida\n"),
              std::string::npos)
        << caso << ": " << s.err;
    EXPECT_FALSE(fs::exists(d / "unido/corridas.csv")) << caso;
    EXPECT_FALSE(fs::exists(d / "unido/datos.js")) << caso;
    // The next case needs both steps: no merged folder from this one, and the journal back as it
    // was, since linea3 is searched for again.
    fs::remove_all(d / "unido");
    std::ofstream(diario, std::ios::binary | std::ios::trunc) << original;
  }
}

TEST(Atlas, UnaHojaDanadaSeRehace) {
  const Referencia ref({"morvela3", "-r", "0:199", "-p", "3000", "-j", "4"});
  // One byte of sheet 3 (clocks 192 to 199) changed where the size stays: in the header, the
  // pixels' middle, the very end.
  for (const double donde : {0.02, 0.5, 1.0}) {
    const std::string caso = "byte at " + std::to_string(donde);
    Carpeta d;
    fs::copy(ref.d / "atlas", d / "atlas", fs::copy_options::recursive);
    std::string hoja = leer_todo(d / "atlas/hojas/3.png");
    ASSERT_GT(hoja.size(), 100u);
    // 1.0 times the size is one past the end, so the index is held to the last byte. The XOR with
    // a nonzero value below guarantees that the byte really changes.
    const auto i = std::min(hoja.size() - 1, static_cast<std::size_t>(hoja.size() * donde));
    hoja[i] = static_cast<char>(hoja[i] ^ 0x5a);
    std::ofstream(d / "atlas/hojas/3.png", std::ios::binary | std::ios::trunc) << hoja;
    // A part so damaged is refused; made again where it is the atlas itself.
    const Salida unir =
        ejecutar(d.ruta, {"morvela3", "-p", "3000", "--atlas", "unido", "--unir", "atlas"});
    EXPECT_EQ(unir.estado, 1) << caso << ": " << unir.err;
    EXPECT_NE(unir.err.find("morvelafoto: la hoja atlas/hojas/3.png está dañada\n"),
              std::string::npos)
        << caso << ": " << unir.err;
    // Run after the refused merge, on the same damaged folder. The exact message shows that only
    // the 8 runs of sheet 3 are made again and not all 200.
    const Salida s = ejecutar(d.ruta, ref.en("atlas"));
    ASSERT_EQ(s.estado, 0) << caso << ": " << s.err;
    EXPECT_EQ(s.err,
              "morvelafoto: la hoja atlas/hojas/3.png está dañada: se rehacen sus 8 corridas\n")
        << caso;
    iguales(todo_bajo(d / "atlas"), ref.archivos, caso);
  }
  // A journal from before the sums names the sizes only: its sheets are kept as they are.
  Carpeta d;
  fs::copy(ref.d / "atlas", d / "atlas", fs::copy_options::recursive);
  // With the table gone, the run below has to write it again for the comparison to hold.
  fs::remove(d / "atlas/corridas.csv");
  int sin_suma = 0;
  reescribir_diario(d / "atlas/atlas.diario", [&](std::string& r) {
    // A record's first line has four words, and the last is taken off together with its space: "a
    // b c d" becomes "a b c". An ASSERT that fails in here leaves only the lambda, so the count
    // after it is what tells whether all four records, one a sheet, were changed.
    const auto salto = r.find('\n');
    const auto ultimo = r.rfind(' ', salto);
    ASSERT_EQ(std::count(r.begin(), r.begin() + static_cast<long>(salto), ' '), 3) << r;
    r.erase(ultimo, salto - ultimo);
    ++sin_suma;
  });
  ASSERT_EQ(sin_suma, 4);
  const Salida s = ejecutar(d.ruta, ref.en("atlas"));
  ASSERT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(s.err, "");
  // The reference's journal has the sums, so equality also requires that this run put them back.
  iguales(todo_bajo(d / "atlas"), ref.archivos, "a journal without sums");
}

TEST(Atlas, PartesHechasConParallelYUnidasSonElAtlasEntero) {
  if (std::system("parallel --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sin GNU parallel (parallel)";
  // The parts split a sheet between them, and leave one they both lack out of neither.
  const Referencia ref({"morvela41", "-r", "0:150", "-p", "200000", "-j", "2"});
  Carpeta d;
  // With --link the two lists go in pairs: parte1 gets clocks 100 to 150 and parte2 gets 0 to 99.
  // Sheet 1, clocks 64 to 127, is thus split between them. GNU parallel's status is nonzero if any
  // job fails.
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

TEST(Atlas, UnirDiceQueRelojesFaltanYTomaUnaVezLasFilasRepetidas) {
  const Referencia ref({"morvela3", "-r", "0:150", "-p", "20000", "-j", "4"});
  struct Caso {
    std::vector<std::pair<std::string, std::string>> partes;  // folder, clocks
    std::vector<std::string> unir;
    std::string faltan_js, aviso;  // datos.js's field; "" when the merge is the whole atlas
  };
  // The counts follow from the clocks: 0 to 63 and 128 to 150 are 64 + 23 = 87 of 151, so 64 are
  // missing; the second case has 10 + 1 + 8 + 111 = 130, so 21 are. Its parts are also given out
  // of order, which must not matter.
  const std::vector<Caso> casos = {
      {{{"p0", "0:63"}, {"p2", "128:150"}},
       {"p0", "p2"},
       "[[64, 127]]",
       "morvelafoto: al atlas unido le faltan 64 de las 151 corridas de los relojes 0 a 150: "
       "las de los relojes 64 a 127\n"},
      {{{"p0", "0:9"}, {"p1", "11:11"}, {"p2", "13:20"}, {"p3", "40:150"}},
       {"p3", "p0", "p2", "p1"},
       "[[10, 10], [12, 12], [21, 39]]",
       "morvelafoto: al atlas unido le faltan 21 de las 151 corridas de los relojes 0 a 150: "
       "las de los relojes 10, 12 y 21 a 39\n"},
      // Overlapping parts, one given twice: each row once, the atlas made at once.
      {{{"p0", "0:99"}, {"p1", "50:150"}}, {"p0", "p1", "p0"}, "", ""},
  };
  for (const Caso& c : casos) {
    Carpeta d;
    for (const auto& [carpeta, relojes] : c.partes) {
      const Salida s = ejecutar(
          d.ruta, {"morvela3", "-r", relojes, "-p", "20000", "-j", "4", "--atlas", carpeta});
      ASSERT_EQ(s.estado, 0) << s.err;
    }
    std::vector<std::string> args = {"morvela3", "-p", "20000", "--atlas", "unido", "--unir"};
    args.insert(args.end(), c.unir.begin(), c.unir.end());
    const Salida s = ejecutar(d.ruta, args);
    // Gaps are no failure: the status is 0 and the only sign on the error output is the notice,
    // compared whole. Where nothing is missing the notice is empty, so any output at all fails.
    EXPECT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(s.err, c.aviso);
    if (c.faltan_js.empty()) {
      iguales(todo_bajo(d / "unido"), ref.archivos, "merged from overlapping parts");
      continue;
    }
    const std::string datos = leer_todo(d / "unido/datos.js");
    EXPECT_NE(datos.find("\n\"faltan\": " + c.faltan_js + ",\n"), std::string::npos) << datos;
    // Every row it has is the whole atlas's row.
    const std::vector<std::string> todas = partir(ref.archivos.at("corridas.csv"), '\n');
    const std::vector<std::string> unidas = partir(leer_todo(d / "unido/corridas.csv"), '\n');
    // The expected table is the whole one filtered by the parts' clocks. The header passes through
    // the test for "reloj", which comes first because stol would throw on it. For "128:150" the
    // bounds are 128 and 150, both included; the break keeps a row covered by two parts from being
    // added twice.
    std::vector<std::string> esperadas;
    for (const std::string& f : todas) {
      const std::string reloj = partir(f, ',').at(1);
      for (const auto& [carpeta, relojes] : c.partes) {
        const auto dos = relojes.find(':');
        if (reloj == "reloj" || (std::stol(reloj) >= std::stol(relojes.substr(0, dos)) &&
                                 std::stol(reloj) <= std::stol(relojes.substr(dos + 1)))) {
          esperadas.push_back(f);
          break;
        }
      }
    }
    EXPECT_EQ(unidas, esperadas);
  }
}

TEST(Atlas, UnirRechazaUnRelojConFilasDistintasYDiceCual) {
  Carpeta d;
  for (const char* carpeta : {"a", "b"})
    ASSERT_EQ(
        ejecutar(d.ruta, {"morvela3", "-r", "0:70", "-p", "20000", "--atlas", carpeta}).estado, 0);
  // b's row of clock 5 says one more pixel lit: a journal whole and well framed, but not
  // that run's.
  const std::string ruta = d / "b/atlas.diario";
  // Here the journal is taken apart and framed again with the functions of diario.h, so the
  // altered part is sound in form and only its content disagrees with a's.
  const mv::foto::diario::Contenido l = mv::foto::diario::leer(ruta, std::size_t{1} << 30);
  ASSERT_TRUE(l.cabecera);
  std::string nuevo = l.primera + "\n";
  bool cambiado = false;
  for (std::string r : l.registros) {
    // The space after the 5 keeps clocks 50 to 59 out. The search for encendidos= starts from
    // there, so it finds the field in clock 5's own row, and npos is passed on when the record
    // doesn't have that clock.
    const auto i = r.find("reloj=5 ");
    const auto e = i == std::string::npos ? i : r.find("encendidos=", i);
    if (e != std::string::npos) {
      const auto k = e + std::strlen("encendidos=");
      const auto fin = r.find(' ', k);
      r.replace(k, fin - k, std::to_string(std::stol(r.substr(k, fin - k)) + 1));
      cambiado = true;
    }
    nuevo += mv::foto::diario::marco(r);
  }
  ASSERT_TRUE(cambiado);
  { std::ofstream(ruta, std::ios::binary) << nuevo; }
  const auto b = todo_bajo(d / "b");
  const Salida s =
      ejecutar(d.ruta, {"morvela3", "-p", "20000", "--atlas", "unido", "--unir", "a", "b"});
  EXPECT_EQ(s.estado, 2);
  // rfind with position 0 is a test for the beginning of the text. The message names the parts in
  // the order they were given.
  EXPECT_EQ(s.err.rfind("morvelafoto: el reloj 5 tiene filas distintas en a y en b; no se unen", 0),
            0u)
      << s.err;
  // The refusal comes before any sheet or table is written, so the order must not claim that
  // repeating it would complete the atlas.
  EXPECT_EQ(s.err.find("queda a medias"), std::string::npos) << s.err;
  EXPECT_FALSE(fs::exists(d / "unido/corridas.csv"));
  EXPECT_TRUE(fs::is_empty(d / "unido/hojas")) << "a sheet written before the refusal";
  iguales(todo_bajo(d / "b"), b, "a part is only read");
}

TEST(Atlas, UnirAvisaDeUnaParteAMedias) {
  Carpeta d;
  ASSERT_EQ(ejecutar(d.ruta, {"morvela3", "-r", "0:63", "-p", "20000", "--atlas", "a"}).estado, 0);
  // Stopped by a full disk after a few sheets, as a cancelled task would be at any point.
  const Salida b =
      ejecutar(d.ruta, {"morvela3", "-r", "64:511", "-p", "20000", "--atlas", "b"}, [] {
        // With the signal ignored, a write past the 32768 bytes fails with an error instead of
        // killing the process. Both the limit and the ignored signal survive the exec, and
        // hacerse_herramienta resets four other signals only.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit l{32768, 32768};
        setrlimit(RLIMIT_FSIZE, &l);
      });
  ASSERT_EQ(b.estado, 1) << b.err;
  const Salida s =
      ejecutar(d.ruta, {"morvela3", "-p", "20000", "--atlas", "unido", "--unir", "a", "b"});
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_NE(s.err.find("morvelafoto: la parte b está a medias (la orden que la hacía no terminó)"),
            std::string::npos)
      << s.err;
  // Part a is whole, so no notice may name it.
  EXPECT_EQ(s.err.find("la parte a "), std::string::npos) << s.err;
}

TEST(Atlas, SinSitioSeDetieneYLuegoSeCompleta) {
  const Referencia ref({"morvela3", "-r", "0:447", "-p", "20000", "-j", "4"});
  // A file-size limit makes writes fail past it, as a full disk would: here the journal,
  // which passes it after a few of the seven sheets. SIGXFSZ, which would kill the tool
  // there, is left as a shell's ulimit -f leaves it, or ignored already.
  for (const auto senal : {SIG_DFL, SIG_IGN}) {
    Carpeta d;
    // With SIG_DFL the tool would die by the signal unless it deals with it, and estado would be
    // -1; the 1 expected below shows that it lived to report the failure.
    const Salida lleno = ejecutar(d.ruta, ref.en("atlas"), [senal] {
      signal(SIGXFSZ, senal);
      const rlimit l{32768, 32768};
      setrlimit(RLIMIT_FSIZE, &l);
    });
    EXPECT_EQ(lleno.estado, 1) << lleno.err;
    EXPECT_NE(lleno.err.find("morvelafoto: no se pudo escribir atlas/"), std::string::npos)
        << lleno.err;
    EXPECT_NE(lleno.err.find(": el archivo pasa del tamaño máximo permitido\n"), std::string::npos)
        << lleno.err;
    EXPECT_NE(lleno.err.find("queda a medias; la misma orden lo completa"), std::string::npos)
        << lleno.err;
    EXPECT_FALSE(fs::exists(d / "atlas/corridas.csv")) << "a table of part of the runs";
    EXPECT_FALSE(fs::is_empty(d / "atlas/hojas")) << "it did not stop midway";
    // The limit was set in the child alone, so this run is free of it and takes up the atlas where
    // the other stopped.
    const Salida s = ejecutar(d.ruta, ref.en("atlas"));
    ASSERT_EQ(s.estado, 0) << s.err;
    iguales(todo_bajo(d / "atlas"), ref.archivos, "completed after a full disk");
  }
}

TEST(Atlas, LoQueNoSeHaceSeRechazaSinTocarNada) {
  Carpeta d;
  fs::create_directory(d / "ajena");
  { std::ofstream(d / "ajena/notas.txt") << "mías"; }
  ASSERT_EQ(ejecutar(d.ruta, {"morvela3", "-r", "0:3", "-p", "1000", "--atlas", "de3"}).estado, 0);
  // Taken over the whole folder, so the check after each case also shows that nueva was never
  // created. It relies on esperar having deleted its output files.
  const auto antes = todo_bajo(d.ruta);
  struct Caso {
    std::vector<std::string> args;
    std::string mensaje;
  };
  // The range's upper bound is tried with 4294967296, which is 2 to the 32nd and one more than
  // allowed.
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
    EXPECT_EQ(s.err.find('\n'), s.err.size() - 1) << todo << ": " << s.err;  // one line
    // The last parenthesis of the message must be the pointer to the help, with nothing after it
    // but the end of the line.
    EXPECT_EQ(s.err.substr(s.err.rfind(" (")), " (pruebe --help)\n") << todo;
    iguales(todo_bajo(d.ruta), antes, todo);
  }
}

TEST(Atlas, EnUnTerminalMuestraElAvanceYDondeQuedaLaPagina) {
  Carpeta d;
  int maestro = -1;
  // forkpty gives the child a terminal as its input, output and errors, which lanzar can't do
  // because it sends them to files. That is what brings out the progress line that the first test
  // expects not to see.
  const pid_t pid = forkpty(&maestro, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(d.ruta.c_str()) != 0) _exit(127);
    execl(MORVELAFOTO, MORVELAFOTO, "morvela3", "-r", "0:9", "-p", "100000", "--atlas", "atlas",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  std::string visto;
  // The output is drained before waitpid, or a child blocked on a full terminal buffer would never
  // end. On Linux the read fails with EIO once the child's side is closed, so any result of 0 or
  // less ends the loop.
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
    // 400000 / 70000 is 5 and a remainder: rows at 0, 70000 and so on to 350000 are six, the end
    // at 400000 is the seventh, and the header makes eight lines.
    ASSERT_EQ(filas.size(), 1u + 7u) << "a header, 0, 70 000 ... 350 000 and the end";
    EXPECT_EQ(filas[0], "pasos,encendidos,radio,reinicios,paletas");
    const std::vector<std::string> ultima = partir(filas.back(), ',');
    ASSERT_EQ(ultima.size(), 5u);
    EXPECT_EQ(ultima[0], linea["pasos"]);
    EXPECT_EQ(ultima[1], linea["encendidos"]);
    EXPECT_EQ(ultima[2], linea["radio"]);
    EXPECT_EQ(ultima[3], linea["reinicios"]);
    EXPECT_EQ(ultima[4], linea["paletas"]);
    // As in the atlas test, a run without a restart or a palette change would compare only zeros
    // in those columns.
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
    // Python exits with a nonzero status when the parse or its assert on the root element fails,
    // so this one check covers both.
    ASSERT_EQ(std::system(orden.c_str()), 0) << "not valid XML, or not an SVG";
    // The labels come in document order: two charts, each with its horizontal axis before its
    // vertical one.
    EXPECT_EQ(leer_todo(d / "ejes.txt"),
              "Pasadas\nPíxeles encendidos\nPasadas\nAlcance desde el centro (píxeles)\n");
  }
}

}  // namespace
