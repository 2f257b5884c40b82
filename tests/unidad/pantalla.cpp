// The shared screen: pixels, console text and the colour table.
#include <string>

#include "apoyo.h"
#include "plataforma.h"

using namespace prueba;

namespace {

// Setting the current mode again wipes the pixels, takes the text position back to the top left
// and restores the standard colours; tests below check each of these, and the others lean on it
// for a known start.
void limpiar() {
  mv::setgraphmode(mv::getgraphmode());
}

// A character cell of the 80 x 30 console grid shows something.
bool celda_encendida(int fila, int columna) {
  // A cell is 8 pixels wide and 16 high, so 80 x 30 cells cover 640 x 480. Colour 0 counts as
  // dark, and the first pixel of another colour settles it.
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b)
      if (mv::getpixel(columna * 8 + b, fila * 16 + r) != 0) return true;
  return false;
}

// Gives the 128 pixels row by row from the cell's own corner, so the same character in two places
// compares equal.
std::vector<int> celda(int fila, int columna) {
  std::vector<int> p;
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b) p.push_back(mv::getpixel(columna * 8 + b, fila * 16 + r));
  return p;
}

}  // namespace

TEST(Pixeles, FueraDeLaPantallaNadaCambiaYSeLeeCero) {
  // Points just past each edge catch an offset that wraps: with 640 pixels a row, (640, 0) would
  // land on (0, 1) and (-1, 1) on (639, 0). 32767 and -32768 are the ends of a 16-bit coordinate.
  const int fuera[][2] = {{-1, 0},     {0, -1},     {640, 0},    {0, 480},   {-1, 1},
                          {640, 1},    {639, 480},  {-1, -1},    {640, 479}, {32767, 32767},
                          {-32768, 0}, {0, -32768}, {1000, 100}, {100, 1000}};
  limpiar();
  const Foto vacia = foto();
  for (const auto& p : fuera) {
    mv::putpixel(p[0], p[1], 15);
    EXPECT_EQ(foto(), vacia) << p[0] << "," << p[1];
  }
  // The screen is filled with 9 so that a 0 read outside can't be a dark pixel from inside.
  for (int y = 0; y < mv::ALTO; ++y)
    for (int x = 0; x < mv::ANCHO; ++x) mv::putpixel(x, y, 9);
  for (const auto& p : fuera) EXPECT_EQ(mv::getpixel(p[0], p[1]), 0) << p[0] << "," << p[1];
  // The corners are on the screen.
  for (const auto& p :
       {std::array{0, 0}, std::array{639, 0}, std::array{0, 479}, std::array{639, 479}})
    EXPECT_EQ(mv::getpixel(p[0], p[1]), 9);
}

TEST(Pixeles, ElColorConservaSusCuatroBitsBajos) {
  // 265 is 256 + 9, so 9 remains; -1 has all its bits set and gives 15. 16 and 240 come right
  // after a 15, so a write that was ignored instead of storing 0 would show.
  const int casos[][2] = {{0, 0},   {1, 1},   {7, 7},    {15, 15}, {16, 0}, {17, 1},
                          {31, 15}, {240, 0}, {255, 15}, {265, 9}, {-1, 15}};
  limpiar();
  for (const auto& c : casos) {
    mv::putpixel(10, 20, c[0]);
    EXPECT_EQ(mv::getpixel(10, 20), c[1]) << c[0];
  }
}

TEST(Consola, PosicionDelTexto) {
  struct Caso {
    std::string texto;
    std::vector<std::array<int, 2>> llenas, vacias;  // (row, column) cells
  };
  // Character 81 goes to the start of the next row. Past row 29 the text returns to row 0 and
  // nothing scrolls: after 29 line breaks, 80 of the 81 W fill row 29 and stay there, and the last
  // one lands at (0, 0).
  const Caso casos[] = {
      {"AB\nC", {{0, 0}, {0, 1}, {1, 0}}, {{0, 2}, {1, 1}, {2, 0}}},
      {"\n\nA", {{2, 0}}, {{0, 0}, {1, 0}, {2, 1}}},
      {std::string(80, 'X'), {{0, 0}, {0, 79}}, {{1, 0}}},
      {std::string(81, 'X'), {{0, 79}, {1, 0}}, {{1, 1}}},
      {std::string(80, 'X') + "Y", {{0, 79}, {1, 0}}, {{1, 1}, {2, 0}}},
      {std::string(29, '\n') + "Z", {{29, 0}}, {{0, 0}, {28, 0}}},
      {std::string(30, '\n') + "Z", {{0, 0}}, {{29, 0}, {1, 0}}},
      {std::string(29, '\n') + std::string(81, 'W'), {{29, 79}, {0, 0}}, {{0, 1}, {28, 0}}},
  };
  for (const Caso& c : casos) {
    dentro([&] {
      limpiar();
      mv::printf("%s", c.texto.c_str());
      for (const auto& p : c.llenas)
        EXPECT_TRUE(celda_encendida(p[0], p[1])) << p[0] << "," << p[1] << " de " << c.texto;
      for (const auto& p : c.vacias)
        EXPECT_FALSE(celda_encendida(p[0], p[1])) << p[0] << "," << p[1] << " de " << c.texto;
    });
  }
}

TEST(Consola, ElTextoSeLeeComoPixelesEncendidos) {
  const mv::simulado::Resultado r = dentro([] {
    limpiar();
    mv::printf("AAB%d", 7);
    int encendidos = 0;
    for (int v : celda(0, 0)) {
      EXPECT_TRUE(v == 0 || v == 15) << v;
      encendidos += v == 15;
    }
    // The threshold rules out a cell that is empty or holds a few stray points.
    EXPECT_GT(encendidos, 8);
    EXPECT_EQ(celda(0, 0), celda(0, 1));
    EXPECT_NE(celda(0, 0), celda(0, 2));
    EXPECT_TRUE(celda_encendida(0, 3));
    // Each cell is written whole: a space wipes what was drawn under it, and nothing else.
    mv::putpixel(8 * 5 + 3, 4, 12);
    mv::putpixel(8 * 6 + 3, 4, 12);
    // The text so far fills columns 0 to 3, so this space takes column 4 and must spare the point
    // at x = 43, in column 5. The second space takes column 5 and wipes it, but not x = 51 in
    // column 6.
    mv::printf(" ");
    EXPECT_FALSE(celda_encendida(0, 4));
    EXPECT_EQ(mv::getpixel(8 * 5 + 3, 4), 12);
    mv::printf(" ");
    EXPECT_EQ(mv::getpixel(8 * 5 + 3, 4), 0);
    EXPECT_EQ(mv::getpixel(8 * 6 + 3, 4), 12);
  });
  // The text is also kept as characters, including the two spaces that leave nothing lit.
  EXPECT_EQ(r.texto, "AAB7  ");
}

TEST(Consola, LosBorradosYLaPosicion) {
  struct Caso {
    const char* nombre;
    void (*borrar)();
    int fila, columna;  // where the next text lands
  };
  // After "AB\nCD" the position is row 1, column 2. cleardevice wipes the pixels but keeps that
  // position; the other two go back to (0, 0).
  const Caso casos[] = {
      {"setgraphmode", [] { mv::setgraphmode(mv::getgraphmode()); }, 0, 0},
      {"cleardevice", [] { mv::cleardevice(); }, 1, 2},
      {"initgraph",
       [] {
         std::int16_t gd = mv::DETECT, gm;
         mv::initgraph(&gd, &gm, "");
       },
       0, 0},
  };
  for (const Caso& c : casos) {
    dentro([&] {
      limpiar();
      mv::printf("AB\nCD");
      c.borrar();
      EXPECT_TRUE(encendidos(foto()).empty()) << c.nombre;
      mv::printf("E");
      EXPECT_TRUE(celda_encendida(c.fila, c.columna)) << c.nombre;
      int en_celda = 0;
      for (int v : celda(c.fila, c.columna)) en_celda += v != 0;
      // The whole screen has just as many lit pixels as the cell of the E, so nothing else was
      // drawn or left over.
      EXPECT_EQ(encendidos(foto()).size(), static_cast<std::size_t>(en_celda)) << c.nombre;
    });
  }
}

namespace {

// Levels run from 0 to 63, as they are sent to the ports, not from 0 to 255. The defaulted
// comparison lets whole tables be compared at once.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::array<Rgb, 16> paleta() {
  std::uint8_t rgb[16][3];
  mv::plataforma::colores(rgb);
  std::array<Rgb, 16> p;
  for (int c = 0; c < 16; ++c) p[c] = {rgb[c][0], rgb[c][1], rgb[c][2]};
  return p;
}

// The first port takes the index of a register and the second its levels one by one: red, green,
// blue. A list longer than three runs on into the registers that follow.
void escribir(int indice, std::initializer_list<int> niveles) {
  mv::outportb(0x3C8, indice);
  for (int n : niveles) mv::outportb(0x3C9, n);
}

// Colours 8 to 15 are 0 to 7 with 21 added to each channel: (0, 0, 42) becomes (21, 21, 63).
// Colour 6 is the exception, with its green at 21 instead of 42.
const std::array<Rgb, 16> ega = {{{0, 0, 0},
                                  {0, 0, 42},
                                  {0, 42, 0},
                                  {0, 42, 42},
                                  {42, 0, 0},
                                  {42, 0, 42},
                                  {42, 21, 0},
                                  {42, 42, 42},
                                  {21, 21, 21},
                                  {21, 21, 63},
                                  {21, 63, 21},
                                  {21, 63, 63},
                                  {63, 21, 21},
                                  {63, 21, 63},
                                  {63, 63, 21},
                                  {63, 63, 63}}};

}  // namespace

TEST(Paleta, LaPaletaEstandar) {
  limpiar();
  EXPECT_EQ(paleta(), ega);
}

TEST(Paleta, CadaColorMuestraSuRegistro) {
  // The place in the list is the colour, the value its register. Colour 6 reads register 20 and
  // colours 8 to 15 read 56 to 63, so a register number can't be used as a colour number.
  const int registro[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int c = 0; c < 16; ++c) {
    limpiar();
    escribir(registro[c], {11, 22, 33});
    std::array<Rgb, 16> esperada = ega;
    esperada[c] = {11, 22, 33};
    EXPECT_EQ(paleta(), esperada) << "color " << c;
  }
  // Registers no colour shows change nothing on the screen.
  for (int r : {6, 8, 19, 21, 55, 64, 255}) {
    // 6 and 8 would change a colour if registers and colours had the same numbers; 19, 21, 55 and
    // 64 stand next to registers in use.
    limpiar();
    escribir(r, {11, 22, 33});
    EXPECT_EQ(paleta(), ega) << "registro " << r;
  }
}

TEST(Paleta, ElIndiceAvanzaCadaTresNiveles) {
  limpiar();
  // Nine levels from register 56 fill 56, 57 and 58, which colours 8, 9 and 10 show.
  escribir(56, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  std::array<Rgb, 16> esperada = ega;
  esperada[8] = {1, 2, 3};
  esperada[9] = {4, 5, 6};
  esperada[10] = {7, 8, 9};
  EXPECT_EQ(paleta(), esperada);
  // A new index starts a new colour: the levels already sent stay where they went.
  escribir(1, {10, 20, 30});
  esperada[1] = {10, 20, 30};
  EXPECT_EQ(paleta(), esperada);
}

TEST(Paleta, SetgraphmodeRestableceYCleardeviceConserva) {
  limpiar();
  // Register 20 is shown by colour 6 and register 63 by colour 15, hence the two entries changed
  // below.
  escribir(20, {1, 2, 3});
  escribir(63, {0, 0, 0});
  std::array<Rgb, 16> cambiada = ega;
  cambiada[6] = {1, 2, 3};
  cambiada[15] = {0, 0, 0};
  mv::cleardevice();
  EXPECT_EQ(paleta(), cambiada);
  mv::setgraphmode(mv::getgraphmode());
  EXPECT_EQ(paleta(), ega);
  EXPECT_EQ(paleta()[6], (Rgb{42, 21, 0}));
  EXPECT_EQ(paleta()[8], (Rgb{21, 21, 21}));
  EXPECT_EQ(paleta()[15], (Rgb{63, 63, 63}));
}
