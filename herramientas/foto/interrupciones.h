// Signals and the workers of a gallery or an atlas, in one place. SIGINT, SIGTERM, SIGHUP and
// SIGPIPE remove every temporary file of the process, end and reap its workers, and then end
// the process by the same signal, so the shell sees 128 + N and a script stops as it would for
// any program. A worker ends with its parent, however the parent ends.
#pragma once

#include <sys/types.h>

#include <functional>

namespace mv::foto {

// Once, before anything is written. Signals ignored at start (nohup, a background job) stay
// ignored.
void atender_senales();

// Starts a worker process that runs trabajo and exits with what it returns. The pid, or -1
// with errno set.
pid_t lanzar_trabajador(const std::function<int()>& trabajo);
// Waits for the worker pid to end and reaps it: pid, with its wait status in estado, or -1
// with errno set.
pid_t esperar_trabajador(pid_t pid, int& estado);
// Ends and reaps every worker still running.
void terminar_trabajadores();

}  // namespace mv::foto
