// The title cards: the exact texts each program writes, and that they reach the screen.
#include <string>

#include "apoyo.h"
#include "programas.h"

using namespace prueba;

namespace {

// The card shared by morvela0 to morvela4, differing just in its opening line. The text is joined
// on directly, so primera must bring its own "\n".
std::string tarjeta_a(const std::string& primera) {
  return primera +
         "programa que genera puntos y los agrega en forma aleatoria\n"
         "4 de Noviembre de 1999\n"
         "\n"
         "Proyecto Morvela - tel. 000 000 0000 - Ciudad de Ejemplo\n"
         "\n el programa termina con cualquier tecla\n"
         "\n oprime una tecla para continuar";
}

const std::string tarjeta_b =
    "                   Morvela  troncos2.1\n\n"
    "programa que genera puntos y los agrega en forma aleatoria \n\n"
    "\n"
    "Proyecto Morvela - morvela@example.org - tel. 000 000 0000 - Ciudad de Ejemplo\n"
    "4 de Noviembre de 1999\n\n"
    "el programa termina con cualquier tecla\n\n"
    "oprime una tecla para continuar";

struct Caso {
  const char* programa;
  std::string texto;
};

// Compared character by character, so the space before a "\n" counts. morvela2 expects the same
// card as morvela1.
const Caso casos[] = {
    {"morvela0", tarjeta_a("Morvela 0 \n")},
    {"morvela1", tarjeta_a("Morvela 1 \n")},
    {"morvela2", tarjeta_a("Morvela 1 \n")},
    {"morvela3", tarjeta_a("Morvela 3 troco de arbol\n")},
    {"morvela4", tarjeta_a("Morvela  troncos2\n")},
    {"morvela41", tarjeta_b},
    {"morvela5", tarjeta_b},
};

// Which cells of the 80 x 30 console grid a text written from the top-left leaves showing
// a glyph: every character but the space, "\n" to the next line, a full line continuing below.
std::vector<std::vector<bool>> celdas(const std::string& texto) {
  std::vector<std::vector<bool>> g(30, std::vector<bool>(80, false));
  int fila = 0, columna = 0;
  for (char c : texto) {
    // A space is stored too, so it blanks a cell that an earlier pass over the grid had set.
    if (c != '\n') g[fila][columna++] = c != ' ';
    // The wrap comes as soon as column 79 is filled: 80 letters followed by "\n" move down two
    // rows, leaving an empty one.
    if (c == '\n' || columna == 80) {
      columna = 0;
      fila = (fila + 1) % 30;
    }
  }
  return g;
}

// Cells are 8 x 16 pixels: row 2, column 5 covers x 40 to 47 and y 32 to 47. One pixel of a colour
// other than 0 is enough.
bool celda_encendida(int fila, int columna) {
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b)
      if (mv::simulado::pixel(columna * 8 + b, fila * 16 + r) != 0) return true;
  return false;
}

}  // namespace

TEST(Tarjetas, TextoExacto) {
  for (const Caso& c : casos) {
    mv::simulado::Guion g;
    g.teclas = {0};
    const mv::simulado::Resultado r =
        mv::simulado::correr(mv::buscar_programa(c.programa)->principal, g);
    EXPECT_EQ(r.texto, c.texto) << c.programa;
    // One key is read and no pass is made, so the run ends at the card.
    EXPECT_EQ(r.getch, 1) << c.programa;
    EXPECT_EQ(r.pasos, 0) << c.programa;
    EXPECT_TRUE(r.cerrado) << c.programa;
  }
}

TEST(Tarjetas, ElTextoEstaEnPantallaHastaLaTecla) {
  for (const Caso& c : casos) {
    // Clears: entering graphics, before the card, after the card.
    int borrados = 0;
    std::vector<std::vector<bool>> vistas;
    mv::simulado::Guion g;
    g.teclas = {0};
    g.antes_de_borrar = [&] {
      // The third clear is the one that wipes the card, so the pixels are read just before it.
      // Counting goes on afterwards, so that a fourth clear fails the check below.
      if (++borrados != 3) return;
      vistas.assign(30, std::vector<bool>(80));
      for (int f = 0; f < 30; ++f)
        for (int k = 0; k < 80; ++k) vistas[f][k] = celda_encendida(f, k);
    };
    mv::simulado::correr(mv::buscar_programa(c.programa)->principal, g);
    EXPECT_EQ(borrados, 3) << c.programa;
    // Without a third clear the grid stays empty and indexing it below would be out of bounds, so
    // the test stops here.
    ASSERT_FALSE(vistas.empty()) << c.programa;
    const auto esperadas = celdas(c.texto);
    // Blank cells are compared as well, so stray pixels fail; glyph shapes are not checked.
    for (int f = 0; f < 30; ++f)
      for (int k = 0; k < 80; ++k)
        EXPECT_EQ(vistas[f][k], esperadas[f][k]) << c.programa << " fila " << f << " columna " << k;
  }
}
