// Files read whole that could be anything: a FIFO, a device, a file that never ends.
#include "lectura.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../carpeta.h"
#include "carpetas.h"

namespace {

namespace fs = std::filesystem;

using prueba::Carpeta;

// What f gives, worked out in a child so that a read that waits for ever fails the case
// rather than hanging the tests: "error|causa|texto", or "colgado".
std::string con_plazo(const std::function<std::string()>& f) {
  int p[2];
  if (pipe(p) != 0) return "sin tubería";
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    const std::string r = f();
    const ssize_t n = write(p[1], r.data(), r.size());
    // _exit skips the exit handlers and stdio buffers copied from the parent, whose pending output
    // would otherwise be written twice.
    _exit(n == static_cast<ssize_t>(r.size()) ? 0 : 1);
  }
  // The parent's copy of the write end has to go, or read would not see the end of the data when
  // the child exits and a finished case would wait out the deadline.
  close(p[1]);
  std::string r;
  // One deadline for the whole answer, not for each read; the loop gives poll just the time that
  // is left. The steady clock keeps a change of the system time from moving it.
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        hasta - std::chrono::steady_clock::now())
                        .count();
    pollfd a{p[0], POLLIN, 0};
    // poll gives 0 when time runs out and a negative value on error; both kill the child and count
    // as hung.
    if (ms <= 0 || poll(&a, 1, static_cast<int>(ms)) <= 0) {
      kill(pid, SIGKILL);
      r = "colgado";
      break;
    }
    char b[4096];
    const ssize_t n = read(p[0], b, sizeof b);
    if (n <= 0) break;
    r.append(b, static_cast<std::size_t>(n));
  }
  close(p[0]);
  // Reaps the child, killed or finished, so no zombie stays behind.
  waitpid(pid, nullptr, 0);
  return r;
}

// The read happens in the child, so its three results come back joined in one string that the
// table can hold as a literal.
std::string leido(const std::string& ruta, std::size_t maximo, mv::Exceso exceso) {
  return con_plazo([&] {
    const mv::Leido l = mv::leer_archivo(ruta, maximo, exceso);
    return std::to_string(l.error) + "|" + l.causa + "|" + l.texto;
  });
}

TEST(Lectura, SoloArchivosNormalesYHastaUnTamano) {
  Carpeta d;
  { std::ofstream(d / "corto") << "hola\n"; }
  // A plain open for reading would wait here, as nobody has this FIFO open for writing.
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (d / "cero").c_str()), 0);
  ASSERT_EQ(symlink((d / "fifo").c_str(), (d / "a_fifo").c_str()), 0);
  fs::create_directory(d / "carpeta");
  struct Caso {
    std::string ruta;
    std::size_t maximo;
    mv::Exceso exceso;
    std::string esperado;
  };
  using mv::Exceso;
  const std::string fifo = std::to_string(EINVAL) + "|es una FIFO, no un archivo normal|";
  // "hola\n" is 5 bytes, so a maximum of 5 still takes it whole. With 4, rechazar gives EFBIG and
  // no text, while cortar gives the first 4 bytes and no error. A link is judged by what it leads
  // to, so a_fifo gets the same answer as fifo.
  const Caso casos[] = {
      {d / "corto", 100, Exceso::rechazar, "0||hola\n"},
      {d / "corto", 5, Exceso::rechazar, "0||hola\n"},
      {d / "corto", 4, Exceso::rechazar, std::to_string(EFBIG) + "|pasa de 4 bytes|"},
      {d / "corto", 4, Exceso::cortar, "0||hola"},
      {d / "fifo", 100, Exceso::rechazar, fifo},
      {d / "a_fifo", 100, Exceso::cortar, fifo},
      {d / "cero", 1 << 20, Exceso::rechazar,
       std::to_string(EINVAL) + "|es un dispositivo, no un archivo normal|"},
      {d / "carpeta", 100, Exceso::rechazar,
       std::to_string(EISDIR) + "|es una carpeta, no un archivo normal|"},
      {d / "nada", 100, Exceso::rechazar, std::to_string(ENOENT) + "|no existe|"},
  };
  for (const Caso& c : casos) EXPECT_EQ(leido(c.ruta, c.maximo, c.exceso), c.esperado) << c.ruta;
}

TEST(Lectura, LaCarpetaDeImagenesNoEsperaAUnaFifo) {
  Carpeta d;
  struct Caso {
    std::string que;
    std::function<void(const std::string&)> poner;
    std::string esperado;
  };
  const std::string ruta = d / "config/user-dirs.dirs";
  // With no file the answer is the home folder and no problem. A file of the wrong kind gives an
  // empty folder and the reason, not that fallback.
  const Caso casos[] = {
      {"normal",
       [](const std::string& r) { std::ofstream(r) << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"; },
       d / "casa/Fotos|"},
      {"ninguno", [](const std::string&) {}, d / "casa|"},
      {"fifo", [](const std::string& r) { ASSERT_EQ(mkfifo(r.c_str(), 0600), 0); },
       "|no se pudo leer " + ruta + ": es una FIFO, no un archivo normal"},
      {"/dev/zero", [](const std::string& r) { ASSERT_EQ(symlink("/dev/zero", r.c_str()), 0); },
       "|no se pudo leer " + ruta + ": es un dispositivo, no un archivo normal"},
  };
  for (const Caso& c : casos) {
    // Each case needs an empty folder: mkfifo and symlink fail on a name that exists, and a stream
    // would write through a link left there.
    fs::remove_all(d / "config");
    fs::create_directory(d / "config");
    c.poner(ruta);
    const std::string r = con_plazo([&] {
      // Set in the child, so the environment of the test process stays as it was.
      setenv("HOME", (d / "casa").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
      std::string problema;
      const std::string carpeta = mv::carpeta_imagenes(problema);
      return carpeta + "|" + problema;
    });
    EXPECT_EQ(r, c.esperado) << c.que;
  }
}

}  // namespace
