// Walkers launched at the top-left stick to lit pixels; a rare jump abandons one in place,
// and those abandoned walkers are the first fixed points.
#include "morvela.h"

namespace mv {

int morvela1() {
  std::int16_t gd = DETECT, gm;
  std::int16_t x, y, x1, y1;

  initgraph(&gd, &gm, "");
  srand(time(nullptr));
  setgraphmode(getgraphmode());
  portada(tarjeta_a("Morvela 1 \n"));
  setgraphmode(getgraphmode());

  lanzarect(x, y, 3);
  putpixel(x, y, 15);
  while (!kbhit()) {
    // Where the countdown lets many passes go by, the kit makes them at once, as these would.
    if (adelanta_sueltos(x, y, x1, y1)) continue;
    if (avanza(x, y, x1, y1) == PEGADO) lanzarect(x, y, 3);
    putpixel(x, y, 15);
    if (azar(5000) == 35) lanzarect(x, y, 3);
  }
  getch();
  closegraph();
  return 0;
}

}  // namespace mv
