// The adaptive trunk, quieter, with the box test after the step and a rare pause that shows
// the radius reached and waits for a key before a fresh start.
#include "morvela.h"

namespace mv {

int morvela41() {
  std::int16_t gd = DETECT, gm;
  std::int16_t x, y, x1, y1, basex, basey, radio, an;
  std::int16_t colicion = 0, ncolic = 0;

  initgraph(&gd, &gm, "");
  setgraphmode(getgraphmode());
  portada(tarjeta_b);
  cleardevice();
  srand(time(nullptr));

  basex = getmaxx() / 2;
  basey = getmaxy() / 2;
  radio = 30;
  putpixel(basex, basey, 15);
  lanzacirc(x, y, an, basex, basey, radio, GRADOS);
  while (!kbhit()) {
    if (avanza(x, y, x1, y1) == MOVIDO) {
      colicion = 0;
      ncolic = ncolic + 1;
    } else {
      lanzacirc(x, y, an, basex, basey, radio, GRADOS_CORTO);
      colicion = colicion + 1;
      ncolic = 0;
    }
    // Not lit at its new place yet, so there is nothing to erase.
    if (fueracaja(x, y, basex, basey, radio)) lanzacirc(x, y, an, basex, basey, radio, GRADOS);
    putpixel(x, y, 15);
    if ((azar(34000) == 17 && getmaxx() > radio) || colicion > 30) {
      if (azar(7) == 3) radio = radio + azar(7) + 5;
    }
    if (ncolic > 5000 && radio > 30) {
      radio = radio - 3;
      ncolic = 0;
    }
    if (azar(33000) == 27 && azar(1530) == 7) {
      sound(1350);
      delay(100);
      nosound();
      delay(5000);
      printf("radio= %d", radio);
      getch();
      cleardevice();
      putpixel(basex, basey, 15);
      x = -1;
      radio = 30;
    }
  }
  getch();
  closegraph();
  return 0;
}

}  // namespace mv
