// The screen, console, keyboard, speaker and clock operations the programs call.
//
// The screen is an indexed 640 x 480 picture and the simulation's only store: getpixel reads
// back exactly what putpixel wrote. It is plain bytes, owned by the program's thread: a backend
// that shows it from another thread is handed copies, so each pixel costs an array access and
// the compiler keeps the walker's state in registers around it.
//
// Choices where the old platform left things open:
//  - Writes outside the screen change nothing; reads outside return 0.
//  - Like the VGA's four bit planes, a pixel keeps only the low 4 bits of its colour, so
//    colour 16 lands as 0 (free), 17 as 1, and so on.
//  - Console text is drawn in an 8 x 16 font on an 80 x 30 grid, in colour 15 on colour 0,
//    each character cell written whole, as the video BIOS did; its pixels are lit like any
//    other, so walkers can stick to them.
//  - initgraph and setgraphmode put the text position at the top-left corner; cleardevice
//    leaves it where it was. A full line goes on at the start of the next one, so a "\n"
//    right after 80 characters leaves a blank line, as on the old console. A line feed past
//    the last row goes back to the top row rather than scrolling, because scrolling would
//    move the picture itself.
//  - Colour c is shown through DAC register attr[c] of the standard VGA mapping; the DAC is
//    reached through outportb on ports 0x3C8 (write index) and 0x3C9 (data); a register
//    takes its three levels together, after the third.
#pragma once

#include <cstdint>

namespace mv {

constexpr int DETECT = 0;
constexpr int VGA = 9;
constexpr int VGAHI = 2;
constexpr int ANCHO = 640;
constexpr int ALTO = 480;

extern std::uint8_t pixeles[ALTO * ANCHO];

// Graphics.
void initgraph(std::int16_t* gd, std::int16_t* gm, const char* ruta);
int getgraphmode();
void setgraphmode(int modo);
void cleardevice();
void closegraph();
inline int getmaxx() {
  return ANCHO - 1;
}
inline int getmaxy() {
  return ALTO - 1;
}

inline void putpixel(int x, int y, int color) {
  if (static_cast<unsigned>(x) < ANCHO && static_cast<unsigned>(y) < ALTO)
    pixeles[y * ANCHO + x] = static_cast<std::uint8_t>(color & 0x0F);
}

inline int getpixel(int x, int y) {
  if (static_cast<unsigned>(x) < ANCHO && static_cast<unsigned>(y) < ALTO)
    return pixeles[y * ANCHO + x];
  return 0;
}

// VGA DAC ports; writes to any other port are ignored.
void outportb(int puerto, int valor);

namespace plataforma {
// Passes the backend has let go by unasked: the poll of each finds no key and owes the backend
// nothing. Most polls are one of them, so kbhit is inline and costs them a decrement: as a call
// into the backend it made the compiler keep the generator's state in memory across every pass.
inline long pasos_libres = 0;
// The backend's own poll, once those are used up; it sets them again.
[[gnu::noinline]] int sondear();
}  // namespace plataforma

inline int kbhit() {
  if (--plataforma::pasos_libres >= 0) [[likely]]
    return 0;
  return plataforma::sondear();
}

namespace plataforma {
inline bool a_medio_paso = false;  // while kbhit_a_medio_paso polls
}  // namespace plataforma

// A poll in the middle of a pass (the end of morvela5's shimmer). It counts as a pass like any
// other, but a key it finds is left for the loop's own kbhit, so the pass goes on first.
inline int kbhit_a_medio_paso() {
  plataforma::a_medio_paso = true;
  const int k = kbhit();
  plataforma::a_medio_paso = false;
  return k;
}

// Console, keyboard, speaker and clock. Each backend supplies getch, sound, nosound, delay,
// time and the poll behind kbhit; printf is shared and draws on the screen.
int printf(const char* formato, ...) __attribute__((format(printf, 1, 2)));
int getch();
void sound(int hz);
void nosound();
void delay(int ms);
long time(long* t);

}  // namespace mv
