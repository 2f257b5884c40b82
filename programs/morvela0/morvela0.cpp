// A lone point wanders and now and then jumps, leaving a dot where it stood.
#include "morvela.h"

namespace mv {

int morvela0() {
  std::int16_t gd = DETECT, gm;
  std::int16_t x, y;

  initgraph(&gd, &gm, "");
  srand(time(nullptr));
  setgraphmode(getgraphmode());
  portada(tarjeta_a("Morvela 0 \n"));
  setgraphmode(getgraphmode());

  lanzarect(x, y, 2);
  putpixel(x, y, 15);
  while (!kbhit()) {
    putpixel(x, y, 0);
    x = x + 1 - azar(3);
    y = y + 1 - azar(3);
    putpixel(x, y, 15);
    if (azar(2000) == 35) {
      lanzarect(x, y, 2);
      putpixel(x, y, 15);
    }
  }
  getch();
  closegraph();
  return 0;
}

}  // namespace mv
