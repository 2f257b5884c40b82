// Files put in place whole: what each kind of target becomes, also where the file system lacks
// O_TMPFILE or renameat2's flags, and a target swapped under the writer without pause, which
// must never lose what it is swapped with.
#include "provisional.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../carpeta.h"
#include "../sistema_limitado.h"

namespace {

using prueba::Carpeta;
using prueba::Limite;

// The error code keeps a missing folder from throwing; it gives an empty list. Folder order is
// unspecified, so the names are sorted, and the lists they are compared with have to be written in
// sorted order.
std::vector<std::string> nombres(const std::string& carpeta) {
  std::vector<std::string> v;
  std::error_code e;
  for (const auto& d : std::filesystem::directory_iterator(carpeta, e))
    v.push_back(d.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

// Counts the names that begin with the prefix of the writer's working files; rfind from position 0
// matches at the start alone.
int provisionales(const std::string& carpeta) {
  int n = 0;
  for (const auto& f : nombres(carpeta)) n += f.rfind(".morvela-", 0) == 0;
  return n;
}

// Opening follows links and would wait on a FIFO, so it is called where a regular file is expected
// to stand.
std::string contenido(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// lstat looks at a link itself, not at what it leads to. Nothing at the path gives 0, which is no
// file type.
mode_t tipo(const std::string& ruta) {
  struct stat st;
  return lstat(ruta.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Runs f in a child process under the limit, which cannot be lifted; what f returns comes
// back here.
std::string en_un_hijo(Limite l, const std::function<std::string()>& f) {
  int p[2];
  if (pipe(p) != 0) return "sin pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    // The limit is laid after the fork because it lasts as long as the process; the tests that
    // follow in the parent stay free of it.
    const std::string r = prueba::limitar(l) ? f() : "sin seccomp";
    // A pipe may take part of the data at a time, so the rest is sent until all is written or a
    // write fails.
    for (std::size_t hecho = 0; hecho < r.size();) {
      const ssize_t n = write(p[1], r.data() + hecho, r.size() - hecho);
      if (n <= 0) break;
      hecho += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  // Without this the read loop would wait for ever, since the parent itself would still hold a
  // write end.
  close(p[1]);
  std::string r;
  char b[256];
  ssize_t n;
  while ((n = read(p[0], b, sizeof b)) > 0) r.append(b, static_cast<std::size_t>(n));
  close(p[0]);
  waitpid(pid, nullptr, 0);
  return r;
}

// Asks the file system itself, as support for O_TMPFILE depends on where the folder is. The file
// it opens has no name, so closing it leaves nothing behind.
bool con_tmpfile(const std::string& carpeta) {
  const int fd = open(carpeta.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// The cases run under each of these, so the ways of working without O_TMPFILE and without
// renameat2 are exercised even on a system that has both.
const Limite LIMITES[] = {Limite::ninguno, Limite::sin_tmpfile, Limite::sin_tmpfile_ni_rename2};

TEST(Provisional, CadaDestinoQuedaComoDebe) {
  struct Caso {
    const char* destino;
    std::function<void(const Carpeta&)> poner;
    const char* rechazo;  // "" when the file goes in
    std::vector<std::string> quedan;
  };
  // Links are told apart by where they lead. One to a regular file or to nothing is itself
  // replaced, leaving otro untouched; one to a FIFO is refused just like the FIFO.
  const std::vector<Caso> casos = {
      {"nada", [](const Carpeta&) {}, "", {"t"}},
      {"un archivo", [](const Carpeta& d) { std::ofstream(d / "t") << "viejo"; }, "", {"t"}},
      {"un enlace",
       [](const Carpeta& d) {
         std::ofstream(d / "otro") << "intacto";
         ASSERT_EQ(symlink("otro", (d / "t").c_str()), 0);
       },
       "",
       {"otro", "t"}},
      {"un enlace roto",
       [](const Carpeta& d) { ASSERT_EQ(symlink("no-existe", (d / "t").c_str()), 0); },
       "",
       {"t"}},
      {"una FIFO",
       [](const Carpeta& d) { mkfifo((d / "t").c_str(), 0666); },
       "ahora es una FIFO, que no se reemplaza",
       {"t"}},
      {"una carpeta",
       [](const Carpeta& d) { mkdir((d / "t").c_str(), 0777); },
       "ahora es una carpeta, que no se reemplaza",
       {"t"}},
      {"un enlace a una FIFO",
       [](const Carpeta& d) {
         mkfifo((d / "f").c_str(), 0666);
         ASSERT_EQ(symlink("f", (d / "t").c_str()), 0);
       },
       "ahora es un enlace a una FIFO, que no se reemplaza",
       {"f", "t"}},
  };
  for (Limite l : LIMITES)
    for (const Caso& c : casos) {
      Carpeta d;
      c.poner(d);
      // Taken before the writer runs, so that a refusal can be shown to have left the same kind of
      // node.
      const mode_t antes = tipo(d / "t");
      const std::string que = std::string(prueba::nombre(l)) + ", " + c.destino;
      const std::string r = en_un_hijo(l, [&] {
        // Set in the child, so the parent keeps its own mask. A new file asked for with 0666 then
        // gets 0640, the mode checked below.
        umask(027);
        mv::Provisional p;
        if (!p.abrir(d / "t")) return std::string("abrir: ") + std::strerror(errno);
        std::fputs("nuevo", p.flujo());
        // Counted after writing and before terminar, the moment when a working file that has a
        // name can be seen in the folder.
        const std::string visibles = " visibles=" + std::to_string(provisionales(d.ruta));
        if (p.terminar()) return "puesto" + visibles;
        return std::string(std::strerror(errno)) + ": " + mv::rechazo() + visibles;
      });
      // Only a file with a name can be left behind by a process that dies.
      const bool sin_nombre = l == Limite::ninguno && con_tmpfile(d.ruta);
      const std::string visibles = sin_nombre ? " visibles=0" : " visibles=1";
      if (*c.rechazo) {
        EXPECT_EQ(r, std::string(std::strerror(EEXIST)) + ": " + c.rechazo + visibles) << que;
        EXPECT_EQ(tipo(d / "t"), antes) << que;
      } else {
        EXPECT_EQ(r, "puesto" + visibles) << que;
        EXPECT_EQ(contenido(d / "t"), "nuevo") << que;
        struct stat st;
        ASSERT_EQ(lstat((d / "t").c_str(), &st), 0) << que;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << que;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << que;
      }
      // The full listing shows that no working file stays behind, after a refusal as well as after
      // a success. p is destroyed when the lambda returns, before the child leaves through _exit.
      EXPECT_EQ(nombres(d.ruta), c.quedan) << que;
      if (std::string(c.destino) == "un enlace") {
        EXPECT_EQ(contenido(d / "otro"), "intacto");
      }
    }
}

TEST(Provisional, UnDestinoQueCambiaSinCesarNoPierdeLoQueNoEsUnArchivo) {
  // A hammer moves a node in and out of the target and swaps it with whatever stands there,
  // while files are put there one after another. renameat2's flags are what make this safe,
  // so the case without them is not here.
  struct Nodo {
    const char* que;
    std::function<int(const std::string&)> hacer;
  };
  std::vector<Nodo> nodos = {
      {"una FIFO", [](const std::string& r) { return mkfifo(r.c_str(), 0666); }},
      {"una carpeta", [](const std::string& r) { return mkdir(r.c_str(), 0777); }},
  };
  // Making a device node needs privileges, so this case is added when the tests run as root.
  if (geteuid() == 0)
    nodos.push_back({"un dispositivo", [](const std::string& r) {
                       return mknod(r.c_str(), S_IFCHR | 0666, makedev(1, 3));
                     }});
  // Long enough for a file put in place half written to differ from it when the contents are
  // compared.
  const std::string pieza(20000, 'x');
  for (Limite l : {Limite::ninguno, Limite::sin_tmpfile})
    for (const Nodo& n : nodos) {
      Carpeta d;
      const std::string t = d / "t.png", f = d / "f";
      ASSERT_EQ(n.hacer(f), 0) << n.que;
      struct stat nodo;
      // The inode number is kept because the name will change; it tells at the end whether the
      // same node survived.
      ASSERT_EQ(lstat(f.c_str(), &nodo), 0);
      const std::string que = std::string(prueba::nombre(l)) + ", " + n.que;
      const std::string r = en_un_hijo(l, [&] {
        std::atomic<bool> fin{false};
        std::thread martillo([&] {
          // The fixed seed repeats the sequence of moves, though not how they interleave with the
          // writer.
          std::mt19937 azar(7);
          while (!fin) {
            // Two turns in four swap, and the other two move the node one way or the other.
            // RENAME_NOREPLACE makes a move fail when the destination exists, so the hammer itself
            // can't destroy the node. Failed moves are expected and ignored.
            switch (azar() % 4) {
              case 0:
                renameat2(AT_FDCWD, t.c_str(), AT_FDCWD, f.c_str(), RENAME_NOREPLACE);
                break;
              case 1:
                renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE);
                break;
              default:
                renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_EXCHANGE);
            }
          }
        });
        long puestos = 0, rechazos = 0;
        std::string otros;
        const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        while (std::chrono::steady_clock::now() < hasta) {
          mv::Provisional p;
          // Failing to open has no place in this race, so the loop ends and the text added to
          // otros makes the case fail.
          if (!p.abrir(t)) {
            otros += std::string(" abrir: ") + std::strerror(errno);
            break;
          }
          std::fputs(pieza.c_str(), p.flujo());
          // EEXIST with a reason is the refusal expected when the node stands at the target. Other
          // errors are noted by name, up to about 200 characters, so a long run can't flood the
          // message.
          if (p.terminar())
            ++puestos;
          else if (errno == EEXIST && !mv::rechazo().empty())
            ++rechazos;
          else if (otros.size() < 200)
            otros += std::string(" ") + std::strerror(errno);
        }
        // The thread uses fin, t and f by reference, so it has to be stopped and joined before the
        // lambda returns; destroying a thread not yet joined would end the process.
        fin = true;
        martillo.join();
        return std::to_string(puestos) + " " + std::to_string(rechazos) + otros;
      });
      long puestos = 0, rechazos = 0;
      std::istringstream(r) >> puestos >> rechazos;
      // Both counts must be above zero, or the run would not have met the target both with and
      // without the node.
      EXPECT_GT(puestos, 0) << que << ": " << r;
      EXPECT_GT(rechazos, 0) << que << ": " << r;
      // The two numbers put together again equal r just when no other error text follows them.
      EXPECT_EQ(r, std::to_string(puestos) + " " + std::to_string(rechazos)) << que;
      // The node is still there, itself; everything else is a whole file.
      int vistos = 0;
      for (const auto& nombre : nombres(d.ruta)) {
        struct stat st;
        ASSERT_EQ(lstat((d / nombre).c_str(), &st), 0);
        // Identity goes by inode, whichever of the two names the node ended under. Any other
        // entry, such as a file that a swap carried to f, has to be regular and hold all 20000
        // bytes.
        if (st.st_ino == nodo.st_ino) {
          ++vistos;
          EXPECT_TRUE(nombre == "t.png" || nombre == "f") << que << ": moved to " << nombre;
          EXPECT_EQ(st.st_mode & S_IFMT, nodo.st_mode & S_IFMT) << que;
        } else {
          EXPECT_TRUE(S_ISREG(st.st_mode)) << que << ": " << nombre;
          EXPECT_EQ(contenido(d / nombre), pieza) << que << ": " << nombre << " is not whole";
        }
      }
      // Zero would mean that a file took the node's place and the node was lost.
      EXPECT_EQ(vistos, 1) << que << ": replaced";
    }
}

}  // namespace
