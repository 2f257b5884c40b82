#include "provisional.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "carpetas.h"
#include "lectura.h"

namespace mv {

namespace {

// A process holds at most a time-lapse and one picture at once; the rest is slack.
constexpr int CASILLAS = 8;

struct Casilla {
  volatile sig_atomic_t usada;
  char ruta[PATH_MAX];
};
Casilla casillas[CASILLAS];

thread_local std::string rechazo_;

// The registry changes with every signal blocked, so a handler never sees half a change and no
// signal falls between creating a file and noting it, or between renaming it and forgetting it.
// Putting a file in place runs blocked too: a handler never finds the old target under our
// temporary name.
class SinNingunaSenal {
 public:
  SinNingunaSenal() {
    sigset_t todas;
    sigfillset(&todas);
    sigprocmask(SIG_BLOCK, &todas, &antes_);
  }
  ~SinNingunaSenal() { sigprocmask(SIG_SETMASK, &antes_, nullptr); }

 private:
  sigset_t antes_;
};

std::string carpeta_de(const std::string& ruta) {
  const auto barra = ruta.rfind('/');
  return barra == std::string::npos ? std::string() : ruta.substr(0, barra + 1);
}

mode_t mascara() {
  static const mode_t m = [] {
    const mode_t v = umask(0);
    umask(v);
    return v;
  }();
  return m;
}

// The link through which a file without a name gets one.
std::string por_proc(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// What renameat2 says where the file system or the kernel lacks a flag.
bool sin_soporte(int e) {
  return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP;
}

int cambiar(const std::string& a, const std::string& b, unsigned modo) {
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), modo);
}

bool es(const std::string& ruta, dev_t dev, ino_t ino) {
  struct stat st;
  return lstat(ruta.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

}  // namespace

Ocupante ocupante(const std::string& ruta, std::string& como) {
  struct stat st;
  if (lstat(ruta.c_str(), &st) != 0) {
    como = "nada";
    return Ocupante::nada;
  }
  const bool enlace = S_ISLNK(st.st_mode);
  if (enlace && stat(ruta.c_str(), &st) != 0) {
    como = "un enlace roto";
    return Ocupante::enlace;
  }
  como = std::string(enlace ? "un enlace a " : "") + clase_de(st.st_mode);
  if (S_ISREG(st.st_mode)) return enlace ? Ocupante::enlace : Ocupante::archivo;
  if (S_ISDIR(st.st_mode)) return Ocupante::carpeta;
  return Ocupante::especial;
}

Ocupante ocupante(const std::string& ruta) {
  std::string como;
  return ocupante(ruta, como);
}

const std::string& rechazo() {
  return rechazo_;
}

bool Provisional::abrir(const std::string& ruta) {
  abandonar();
  rechazo_.clear();
  // A fixed short name, so any target name the folder allows also fits here.
  const std::string carpeta = carpeta_de(ruta);
  std::string plantilla = carpeta + ".morvela-XXXXXX";
  if (plantilla.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  ruta_ = ruta;
  // Nameless where the file system has O_TMPFILE and /proc can give it a name later.
  int fd = open(carpeta.empty() ? "." : carpeta.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0 && access(por_proc(fd).c_str(), F_OK) != 0) {
    close(fd);
    fd = -1;
  }
  sin_nombre_ = fd >= 0;
  if (!sin_nombre_) {
    SinNingunaSenal bloqueo;
    int libre = 0;
    while (libre < CASILLAS && casillas[libre].usada) ++libre;
    if (libre == CASILLAS) {
      errno = EMFILE;
      return false;
    }
    fd = mkostemp(plantilla.data(), O_CLOEXEC);
    if (fd < 0) {
      sin_entradas_nuevas(carpeta.empty() ? "." : carpeta);
      return false;
    }
    std::memcpy(casillas[libre].ruta, plantilla.c_str(), plantilla.size() + 1);
    casillas[libre].usada = 1;
    casilla_ = libre;
    temporal_ = plantilla;
  }
  // mkstemp makes the file private; the picture gets the usual permissions.
  flujo_ = fchmod(fd, 0666 & ~mascara()) == 0 ? fdopen(fd, "wb") : nullptr;
  if (!flujo_) {
    const int e = errno;
    close(fd);
    abandonar();
    errno = e;
    return false;
  }
  return true;
}

bool Provisional::terminar(bool reemplazar) {
  if (!flujo_) {
    errno = EBADF;
    return false;
  }
  bool ok = std::fflush(flujo_) == 0;
  // Some file systems cannot sync; nothing is lost there by going on.
  ok = ok && (fsync(fileno(flujo_)) == 0 || errno == EINVAL);
  int e = errno;
  struct stat st = {};
  if (ok && fstat(fileno(flujo_), &st) != 0) {
    ok = false;
    e = errno;
  }
  // A nameless file is linked in through a descriptor, which must outlive the stream, whose
  // closing still reports a late write error.
  int fd = -1;
  if (ok && sin_nombre_ && (fd = fcntl(fileno(flujo_), F_DUPFD_CLOEXEC, 0)) < 0) {
    ok = false;
    e = errno;
  }
  if (std::fclose(flujo_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  flujo_ = nullptr;
  {
    SinNingunaSenal bloqueo;
    if (ok && !poner(fd, st.st_dev, st.st_ino, reemplazar)) {
      ok = false;
      e = errno;
    }
    if (!temporal_.empty()) unlink(temporal_.c_str());
    temporal_.clear();
    if (casilla_ >= 0) casillas[casilla_].usada = 0;
    casilla_ = -1;
  }
  if (fd >= 0) close(fd);
  errno = e;
  return ok;
}

// Nothing at the target: a link that never replaces (linkat, or renameat2 with
// RENAME_NOREPLACE). A regular file or a link: swapped with ours in one step (RENAME_EXCHANGE),
// and what came out removed only if it too is one, else put back. Whatever the target turns
// into between these steps, nothing else is ever removed or replaced. temporal_ keeps naming
// our file whenever it has a name other than the target's.
bool Provisional::poner(int fd, dev_t dev, ino_t ino, bool reemplazar) {
  for (int intento = 0; intento < 16; ++intento) {
    std::string como;
    const Ocupante o = ocupante(ruta_, como);
    if (!reemplazable(o)) return rechazar("ahora es " + como + ", que no se reemplaza");
    if (!reemplazar && o != Ocupante::nada) return rechazar("ya hay " + como + " con ese nombre");
    if (o == Ocupante::nada) {
      if (temporal_.empty()) {
        if (linkat(AT_FDCWD, por_proc(fd).c_str(), AT_FDCWD, ruta_.c_str(), AT_SYMLINK_FOLLOW) == 0)
          return true;
        if (errno == EEXIST) continue;
        return false;
      }
      if (cambiar(temporal_, ruta_, RENAME_NOREPLACE) == 0) {
        temporal_.clear();
        return true;
      }
      if (errno == EEXIST) continue;
      if (!sin_soporte(errno)) return false;
      // A hard link never replaces either; the name it leaves goes with temporal_.
      if (link(temporal_.c_str(), ruta_.c_str()) == 0) return true;
      if (errno == EEXIST) continue;
      if (errno != EPERM && errno != EOPNOTSUPP) return false;
    } else {
      if (temporal_.empty() && !nombrar(fd)) return false;
      if (cambiar(temporal_, ruta_, RENAME_EXCHANGE) == 0) {
        const std::string fuera = temporal_;
        temporal_.clear();
        const Ocupante f = ocupante(fuera, como);
        if (reemplazable(f)) {
          if (f != Ocupante::nada) unlink(fuera.c_str());
          return true;
        }
        devolver(fuera, dev, ino);
        return rechazar("ahora es " + como + ", que no se reemplaza");
      }
      if (errno == ENOENT) continue;  // gone meanwhile
      if (!sin_soporte(errno)) return false;
    }
    // Neither renameat2's flags nor hard links here: the check above is as close as it gets.
    if (std::rename(temporal_.c_str(), ruta_.c_str()) != 0) return false;
    temporal_.clear();
    return true;
  }
  return rechazar("no para de cambiar");
}

// A random hidden name for a nameless file, which it needs to be swapped with the target.
bool Provisional::nombrar(int fd) {
  static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int intento = 0; intento < 100; ++intento) {
    unsigned char azar[6];
    if (getrandom(azar, sizeof azar, GRND_NONBLOCK) != sizeof azar) {
      timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      for (std::size_t i = 0; i < sizeof azar; ++i)
        azar[i] = static_cast<unsigned char>((t.tv_nsec >> (5 * i)) ^ getpid() ^ intento);
    }
    std::string nombre = carpeta_de(ruta_) + ".morvela-";
    for (unsigned char a : azar) nombre += letras[a % (sizeof letras - 1)];
    if (linkat(AT_FDCWD, por_proc(fd).c_str(), AT_FDCWD, nombre.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporal_ = nombre;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool Provisional::rechazar(const std::string& como) {
  rechazo_ = como;
  errno = EEXIST;
  return false;
}

// Swaps back what a swap took out of the target, since it may not be removed; ours, which it
// brings out again, is then ours to remove. Should the target have changed once more, what
// comes out is not ours and stays where it is.
void Provisional::devolver(const std::string& fuera, dev_t dev, ino_t ino) {
  for (int intento = 0; intento < 4; ++intento) {
    if (cambiar(fuera, ruta_, RENAME_EXCHANGE) == 0) {
      if (es(fuera, dev, ino)) temporal_ = fuera;
      return;
    }
    if (errno != ENOENT) return;
    if (cambiar(fuera, ruta_, RENAME_NOREPLACE) == 0 || errno != EEXIST) return;
  }
}

void Provisional::abandonar() {
  const int e = errno;
  if (flujo_) std::fclose(flujo_);
  flujo_ = nullptr;
  if (casilla_ >= 0) {
    SinNingunaSenal bloqueo;
    unlink(temporal_.c_str());
    casillas[casilla_].usada = 0;
    casilla_ = -1;
  }
  temporal_.clear();
  errno = e;
}

void borrar_provisionales() {
  for (Casilla& c : casillas)
    if (c.usada) {
      unlink(c.ruta);
      c.usada = 0;
    }
}

void olvidar_provisionales() {
  for (Casilla& c : casillas) c.usada = 0;
}

}  // namespace mv
