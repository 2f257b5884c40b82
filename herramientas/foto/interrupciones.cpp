#include "interrupciones.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "provisional.h"

namespace mv::foto {

namespace {

constexpr int SENALES[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int MAX_TRABAJADORES = 256;  // the most --trabajos allows

// Changed only with the signals blocked, so a handler always finds it whole.
volatile sig_atomic_t trabajadores[MAX_TRABAJADORES];
// What ends a worker, from its parent or at its parent's death: SIGTERM, which it cleans up
// after, unless the tool was started with SIGTERM ignored.
int senal_de_fin = SIGTERM;

sigset_t atendidas() {
  sigset_t s;
  sigemptyset(&s);
  for (int n : SENALES) sigaddset(&s, n);
  return s;
}

class SinSenalesDeFin {
 public:
  SinSenalesDeFin() {
    const sigset_t s = atendidas();
    sigprocmask(SIG_BLOCK, &s, &antes_);
  }
  ~SinSenalesDeFin() { sigprocmask(SIG_SETMASK, &antes_, nullptr); }

 private:
  sigset_t antes_;
};

// Async-signal-safe: only kill and waitpid.
void acabar_con_todos() {
  for (auto& t : trabajadores)
    if (t > 0) kill(t, senal_de_fin);
  for (auto& t : trabajadores)
    if (t > 0) {
      while (waitpid(t, nullptr, 0) < 0 && errno == EINTR) {
      }
      t = 0;
    }
}

void al_recibir(int senal) {
  borrar_provisionales();
  acabar_con_todos();
  // Die of the signal itself, which the shell reports as 128 + N.
  signal(senal, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, senal);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(senal);
  _exit(128 + senal);
}

}  // namespace

void atender_senales() {
  struct sigaction a = {};
  a.sa_handler = al_recibir;
  a.sa_mask = atendidas();  // one cleanup at a time
  for (int n : SENALES) {
    struct sigaction antes;
    if (sigaction(n, nullptr, &antes) == 0 && antes.sa_handler == SIG_IGN) {
      if (n == SIGTERM) senal_de_fin = SIGKILL;
      continue;
    }
    sigaction(n, &a, nullptr);
  }
}

pid_t lanzar_trabajador(const std::function<int()>& trabajo) {
  int libre = 0;
  while (libre < MAX_TRABAJADORES && trabajadores[libre] > 0) ++libre;
  if (libre == MAX_TRABAJADORES) {
    errno = EAGAIN;
    return -1;
  }
  const pid_t padre = getpid();
  SinSenalesDeFin bloqueo;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // What the parent owns is not the worker's to clean up.
    for (auto& t : trabajadores) t = 0;
    olvidar_provisionales();
    // The parent may have died before this was set; then nobody would send the signal.
    if (prctl(PR_SET_PDEATHSIG, senal_de_fin) != 0 || getppid() != padre) _exit(1);
    sigset_t s = atendidas();
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    _exit(trabajo());
  }
  trabajadores[libre] = pid;
  return pid;
}

pid_t esperar_trabajador(pid_t pid, int& estado) {
  // Wait without reaping, then reap and forget with the signals blocked: a handler in
  // between would otherwise signal a pid that may already belong to someone else.
  siginfo_t info = {};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) return -1;
  SinSenalesDeFin bloqueo;
  const pid_t r = waitpid(pid, &estado, 0);
  for (auto& t : trabajadores)
    if (t == r) t = 0;
  return r;
}

void terminar_trabajadores() {
  SinSenalesDeFin bloqueo;
  acabar_con_todos();
}

}  // namespace mv::foto
