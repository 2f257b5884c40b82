// The adaptive trunk painted by radius, with rare random palettes and, after a brief shimmer
// of further palettes, a fresh start under whatever palette then stands.
#include "morvela.h"

namespace mv {

namespace {

// The DAC register that shows each colour index in the 16-colour mode.
constexpr std::uint8_t indcol[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

void escrcolordac16(signed char color, signed char r, signed char g, signed char b) {
  outportb(0x3C8, indcol[static_cast<int>(color)]);
  outportb(0x3C9, r);
  outportb(0x3C9, g);
  outportb(0x3C9, b);
}

void cambiapaleta() {
  for (std::int16_t i = 0; i < 16; i++) {
    const signed char b = static_cast<signed char>(azar(63));
    const signed char g = static_cast<signed char>(azar(63));
    const signed char r = static_cast<signed char>(azar(63));
    escrcolordac16(static_cast<signed char>(i), r, g, b);
  }
}

}  // namespace

int morvela5() {
  std::int16_t gd = DETECT, gm;
  std::int16_t x, y, x1, y1, basex, basey, radio, an;
  std::int16_t colicion = 0, ncolic = 0;

  initgraph(&gd, &gm, "");
  cleardevice();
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
    if (fueracaja(x, y, basex, basey, radio)) lanzacirc(x, y, an, basex, basey, radio, GRADOS);
    putpixel(x, y, radio / 15);
    if ((azar(34000) == 17 && getmaxx() > radio) || colicion > 30) {
      if (azar(7) == 3) radio = radio + azar(7) + 5;
    }
    if (ncolic > 5000 && radio > 30) {
      radio = radio - 3;
      ncolic = 0;
    }
    if (azar(16000) == 27 && azar(15) == 7) {
      cambiapaleta();
      if (azar(3360) == 7) {
        // The walk stands still while the palette shimmers.
        for (;;) {
          if (azar(33300) == 11 || azar(300) == 11) {
            kbhit_a_medio_paso();  // a key stays for the main loop, which ends after the restart
            break;
          }
          if (azar(16000) == 27) cambiapaleta();
        }
        printf("radio= %d", radio);
        sound(1350);
        delay(100);
        nosound();
        delay(1000);
        cleardevice();
        putpixel(basex, basey, 15);
        x = -1;
        radio = 30;
      }
    }
  }
  getch();
  closegraph();
  return 0;
}

}  // namespace mv
