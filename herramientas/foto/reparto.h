// Work spread over worker processes, one task each, at most a given number at a time: what
// galleries and atlases share. Each worker sends back what it made through a pipe, read as it
// comes, so a worker never waits for its parent however much it sends.
#pragma once

#include <functional>
#include <string>

namespace mv::foto {

struct Entrega {
  long tarea = 0;
  bool ok = false;    // the worker ended with status 0
  std::string datos;  // everything it sent
};

// Runs trabajo(i) for i = 0 .. n - 1, each in a worker of its own, at most trabajos at a time,
// started in order of i. trabajo returns the bytes to send and whether it went well. In the
// parent, al_llegar runs as each worker ends, in whatever order they end; when it returns
// false, the workers still running are ended and repartir returns false at once. False too,
// after a message, when no worker can be started or waited for.
bool repartir(long n, int trabajos, const std::function<bool(long, std::string&)>& trabajo,
              const std::function<bool(Entrega&&)>& al_llegar);

}  // namespace mv::foto
