#include "provisional.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mv {

namespace {

// A process holds at most a time-lapse and one picture at once; the rest is slack.
constexpr int CASILLAS = 8;

struct Casilla {
  volatile sig_atomic_t usada;
  char ruta[PATH_MAX];
};
Casilla casillas[CASILLAS];

// The registry changes with every signal blocked, so a handler never sees half a change and no
// signal falls between creating a file and noting it, or between renaming it and forgetting it.
class SinSenales {
 public:
  SinSenales() {
    sigset_t todas;
    sigfillset(&todas);
    sigprocmask(SIG_BLOCK, &todas, &antes_);
  }
  ~SinSenales() { sigprocmask(SIG_SETMASK, &antes_, nullptr); }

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

// The kernel refuses atomically if anything stands at destino; where the file system cannot,
// a hard link does the same, and the temporary name goes once the link is made.
bool poner_sin_reemplazar(const std::string& origen, const std::string& destino) {
  if (renameat2(AT_FDCWD, origen.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(origen.c_str(), destino.c_str()) != 0) return false;
  unlink(origen.c_str());
  return true;
}

}  // namespace

Ocupante ocupante(const std::string& ruta) {
  struct stat st;
  if (lstat(ruta.c_str(), &st) != 0) return Ocupante::nada;
  const bool enlace = S_ISLNK(st.st_mode);
  if (enlace && stat(ruta.c_str(), &st) != 0) return Ocupante::enlace;  // it leads nowhere
  if (S_ISREG(st.st_mode)) return enlace ? Ocupante::enlace : Ocupante::archivo;
  if (S_ISDIR(st.st_mode)) return Ocupante::carpeta;
  return Ocupante::especial;
}

bool Provisional::abrir(const std::string& ruta) {
  abandonar();
  // A fixed short name, so any target name the folder allows also fits here.
  std::string plantilla = carpeta_de(ruta) + ".morvela-XXXXXX";
  if (plantilla.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  SinSenales bloqueo;
  int libre = 0;
  while (libre < CASILLAS && casillas[libre].usada) ++libre;
  if (libre == CASILLAS) {
    errno = EMFILE;
    return false;
  }
  const int fd = mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd < 0) return false;
  std::memcpy(casillas[libre].ruta, plantilla.c_str(), plantilla.size() + 1);
  casillas[libre].usada = 1;
  casilla_ = libre;
  ruta_ = ruta;
  temporal_ = plantilla;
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
  if (std::fclose(flujo_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  flujo_ = nullptr;
  // Checked before the run too; this narrows the window for anything put there since.
  const Ocupante o = ocupante(ruta_);
  if (ok && (reemplazar ? !reemplazable(o) : o != Ocupante::nada)) {
    ok = false;
    e = EEXIST;
  }
  {
    SinSenales bloqueo;
    if (ok && !(reemplazar ? std::rename(temporal_.c_str(), ruta_.c_str()) == 0
                           : poner_sin_reemplazar(temporal_, ruta_))) {
      ok = false;
      e = errno;
    }
    if (!ok) unlink(temporal_.c_str());
    casillas[casilla_].usada = 0;
    casilla_ = -1;
  }
  temporal_.clear();
  errno = e;
  return ok;
}

void Provisional::abandonar() {
  const int e = errno;
  if (flujo_) std::fclose(flujo_);
  flujo_ = nullptr;
  if (casilla_ >= 0) {
    SinSenales bloqueo;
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
