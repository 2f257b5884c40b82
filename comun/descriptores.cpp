/*
 * Plugs whichever of descriptors 0 to 2 are closed, lowest first.
 */
#include "descriptores.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mv {

void ocupar_cerrados() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int n = open("/dev/null", O_RDONLY);
      // open takes the lowest free number, normally fd itself, which must then stay open.
      if (n >= 0 && n != fd) {
        dup2(n, fd);
        close(n);
      }
    }
}

}  // namespace mv
