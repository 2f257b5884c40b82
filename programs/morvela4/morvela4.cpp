// The trunk with a launch radius that follows the cluster, printed at every change, and a
// rare beep and fresh start.
#include "morvela.h"

namespace mv {

int morvela4() {
  std::int16_t gd = DETECT, gm;
  std::int16_t x, y, x1, y1, basex, basey, inc, an;
  std::int16_t colicion = 0, ncolic = 0;

  initgraph(&gd, &gm, "");
  setgraphmode(getgraphmode());
  portada(tarjeta_a("Morvela  troncos2\n"));
  setgraphmode(getgraphmode());
  srand(time(nullptr));

  basex = getmaxx() / 2;
  basey = getmaxy() / 2;
  inc = 20;
  putpixel(basex, basey, 15);
  x = -1;  // outside any box: the first pass launches the walker
  y = 0;
  while (!kbhit()) {
    if (fueracaja(x, y, basex, basey, inc)) {
      putpixel(x, y, 0);
      lanzacirc(x, y, an, basex, basey, inc, GRADOS);
    }
    if (avanza(x, y, x1, y1) == MOVIDO) {
      colicion = 0;
      ncolic = ncolic + 1;
    } else {
      lanzacirc(x, y, an, basex, basey, inc, GRADOS_CORTO);
      colicion = colicion + 1;
      ncolic = 0;
    }
    putpixel(x, y, 15);
    if ((azar(34000) == 17 && getmaxx() > inc) || colicion > 20) {
      if (azar(7) == 3) {
        inc = inc + azar(7) + 5;
        printf(" %d", inc);
      }
    }
    if (ncolic > 5000 && inc > 30) {
      inc = inc - 3;
      ncolic = 0;
      printf(" %d", inc);
    }
    if (azar(33000) == 27 && azar(130) == 7) {
      sound(1350);
      delay(100);
      nosound();
      delay(5000);
      setgraphmode(getgraphmode());
      putpixel(basex, basey, 15);
      x = -1;
      inc = 20;
    }
  }
  getch();
  closegraph();
  return 0;
}

}  // namespace mv
