// A trunk from a seed at the centre; walkers start on a circle whose radius rarely grows and
// are relaunched when they leave the square box round it.
#include "morvela.h"

namespace mv {

int morvela3() {
  std::int16_t gd = DETECT, gm;
  std::int16_t x, y, x1, y1, basex, basey, inc, an;

  initgraph(&gd, &gm, "");
  srand(time(nullptr));
  basex = getmaxx() / 2;
  basey = getmaxy() / 2;
  inc = 30;
  setgraphmode(getgraphmode());
  portada(tarjeta_a("Morvela 3 troco de arbol\n"));
  setgraphmode(getgraphmode());

  putpixel(basex, basey, 15);
  lanzacirc(x, y, an, basex, basey, inc, GRADOS);
  putpixel(x, y, 15);
  while (!kbhit()) {
    // Where the countdown lets many passes go by, the kit makes them at once, as these would.
    if (adelanta_troco(x, y, x1, y1, an, basex, basey, inc)) continue;
    if (avanza(x, y, x1, y1) == PEGADO) lanzacirc(x, y, an, basex, basey, inc, GRADOS);
    putpixel(x, y, 15);
    if (fueracaja(x, y, basex, basey, inc)) {
      putpixel(x, y, 0);
      lanzacirc(x, y, an, basex, basey, inc, GRADOS);
    }
    if (azar(35000) == 17 && getmaxx() > inc) {
      if (azar(14) == 3) inc = inc + 7;
    }
  }
  getch();
  closegraph();
  return 0;
}

}  // namespace mv
