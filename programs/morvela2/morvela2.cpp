// A seed in a small field at the top-left corner; walkers that leave the field are relaunched.
#include "morvela.h"

namespace mv {

int morvela2() {
  std::int16_t gd = DETECT, gm;
  std::int16_t x, y, x1, y1;

  initgraph(&gd, &gm, "");
  srand(time(nullptr));
  setgraphmode(getgraphmode());
  portada(tarjeta_a("Morvela 1 \n"));
  setgraphmode(getgraphmode());

  x = 50 + azar(getmaxx() / 4 - 100);
  y = 50 + azar(getmaxy() / 4 - 100);
  putpixel(x, y, 15);
  lanzarect(x, y, 4);
  putpixel(x, y, 15);
  while (!kbhit()) {
    // Where the countdown lets many passes go by, the kit makes them at once, as these would.
    if (adelanta_racimo(x, y, x1, y1)) continue;
    if (avanza(x, y, x1, y1) == PEGADO) lanzarect(x, y, 4);
    putpixel(x, y, 15);
    if (x < 0 || getmaxx() / 4 < x || y < 0 || getmaxy() / 4 < y) {
      putpixel(x, y, 0);
      lanzarect(x, y, 4);
    }
    if (azar(35000) == 35) lanzarect(x, y, 4);
  }
  getch();
  closegraph();
  return 0;
}

}  // namespace mv
