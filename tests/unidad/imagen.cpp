// PNG files through the kit's one writer and reader, and the shrink by area averaging that the
// window's small sizes and the atlas's thumbnails are made with.
#include "imagen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../carpeta.h"
#include "color.h"

namespace {

namespace fs = std::filesystem;

using prueba::Carpeta;

// A file that can't be opened gives an empty string, not an error: inserting from rdbuf then puts
// nothing into s, and str() still works. A missing file so shows up as a size or content that
// doesn't match.
std::string bytes_de(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A picture whose every byte differs from its neighbours', so a row or a channel out of
// place shows.
std::vector<std::uint8_t> muestra(const mv::FormaPng& f) {
  // Rows follow one another without padding, which the row callbacks below count on when they step
  // by width times bytes per pixel.
  std::vector<std::uint8_t> v(static_cast<std::size_t>(f.ancho) * f.alto * f.bytes_pixel());
  // In a palette picture each byte is an index, so it is kept below the palette's size; with 16
  // colours the step of 7 gives 0, 7, 14, 5. The palette can't be empty here, as the modulo would
  // divide by zero. In the other types neighbours differ by 37 or 38, modulo 256.
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<std::uint8_t>(f.tipo == mv::FormaPng::PALETA ? i * 7 % f.paleta.size()
                                                                    : i * 37 + i / 5);
  return v;
}

// Each shape is written to a folder of its own and read back, and its form, texts and pixels are
// compared with what went in. The shapes also differ in compression and row filter, which may
// change the file but not what is read from it.
TEST(Png, LoEscritoSeLeeIgualEnCadaTipo) {
  mv::FormaPng paleta;
  paleta.tipo = mv::FormaPng::PALETA;
  paleta.ancho = 33;
  paleta.alto = 7;
  for (int c = 0; c < 16; ++c)
    paleta.paleta.push_back({static_cast<std::uint8_t>(c * 16), static_cast<std::uint8_t>(255 - c),
                             static_cast<std::uint8_t>(c * c)});
  // The second key holds a byte above 127, so texts have to come back byte for byte, not just as
  // ASCII. The n ends the hex escape because it is no hex digit.
  paleta.textos = {{"programa", "morvela3"}, {"versi\xF3n", "1.0"}};
  mv::FormaPng rgb;
  rgb.ancho = 19;
  rgb.alto = 11;
  rgb.compresion = 6;
  rgb.filtro_arriba = true;
  mv::FormaPng rgba;
  rgba.tipo = mv::FormaPng::RGBA;
  rgba.ancho = rgba.alto = 16;
  rgba.compresion = 9;
  for (const mv::FormaPng& f : {paleta, rgb, rgba}) {
    Carpeta d;
    const std::string ruta = d / "a.png";
    const std::vector<std::uint8_t> px = muestra(f);
    const std::size_t fila = static_cast<std::size_t>(f.ancho) * f.bytes_pixel();
    // The writer asks for a row by its number and gets a pointer into px, so px has to outlive the
    // call.
    const long n = mv::escribir_png(ruta, f, [&](int y) { return &px[fila * y]; });
    const std::string bytes = bytes_de(ruta);
    ASSERT_EQ(n, static_cast<long>(bytes.size())) << "the size it gives is the file's";
    mv::Png leida;
    ASSERT_TRUE(mv::leer_png(ruta, leida));
    EXPECT_EQ(leida.forma.tipo, f.tipo);
    EXPECT_EQ(leida.forma.ancho, f.ancho);
    EXPECT_EQ(leida.forma.alto, f.alto);
    EXPECT_EQ(leida.forma.paleta, f.paleta);
    // Asserted, not just expected, because the loop indexes both lists up to f's count.
    ASSERT_EQ(leida.forma.textos.size(), f.textos.size());
    for (std::size_t i = 0; i < f.textos.size(); ++i) {
      EXPECT_EQ(leida.forma.textos[i].clave, f.textos[i].clave);
      EXPECT_EQ(leida.forma.textos[i].valor, f.textos[i].valor);
    }
    EXPECT_EQ(leida.pixeles, px);
    // The whole listing is compared, so a working file left in the folder fails the case too.
    EXPECT_EQ(std::vector<std::string>{"a.png"}, [&] {
      std::vector<std::string> v;
      for (const auto& e : fs::directory_iterator(d.ruta)) v.push_back(e.path().filename());
      return v;
    }()) << "nothing beside it";
  }
}

TEST(Png, LoQueNoEsUnPngEnteroSeRechaza) {
  Carpeta d;
  mv::FormaPng f;
  f.ancho = 40;
  f.alto = 30;
  const std::vector<std::uint8_t> px = muestra(f);
  ASSERT_GT(mv::escribir_png(d / "a.png", f, [&](int y) { return &px[40 * 3 * y]; }), 0);
  const std::string entero = bytes_de(d / "a.png");
  mv::Png p;
  // The intact bytes must decode first, so that a refusal below can be put down to the damage.
  // This also leaves p full, and the first cut has to empty it.
  ASSERT_TRUE(mv::descifrar_png(entero, p));
  // Cut in the signature, in the header, in the pixels and before the end chunk.
  for (std::size_t largo :
       {std::size_t{0}, std::size_t{5}, std::size_t{20}, entero.size() / 2, entero.size() - 12}) {
    // The signature is 8 bytes, so 0 and 5 cut it, and 20 falls inside the header chunk. The end
    // chunk takes 12 bytes, so the last cut keeps all the pixel data and is still refused.
    EXPECT_FALSE(mv::descifrar_png(entero.substr(0, largo), p)) << largo << " bytes";
    EXPECT_TRUE(p.pixeles.empty()) << "nothing half read is left";
  }
  std::string otro = entero;
  otro[otro.size() / 2] ^= 0x55;  // the checksum of the data no longer holds
  EXPECT_FALSE(mv::descifrar_png(otro, p));

  // Zeroed so that ENOENT can't be left over from an earlier call.
  errno = 0;
  EXPECT_FALSE(mv::leer_png(d / "no-esta.png", p));
  EXPECT_EQ(errno, ENOENT);
  std::ofstream(d / "texto.png") << "no soy una imagen";
  errno = 0;
  EXPECT_FALSE(mv::leer_png(d / "texto.png", p));
  EXPECT_EQ(errno, EINVAL);
}

TEST(Png, UnaEscrituraFallidaNoDejaNadaYDiceLaCausa) {
  Carpeta d;
  mv::FormaPng f;
  f.ancho = f.alto = 4;
  const std::vector<std::uint8_t> px = muestra(f);
  const auto fila = [&](int y) { return &px[4 * 3 * y]; };
  errno = 0;
  // The folder falta is not created, so there is nowhere to write; -1 can't be mistaken for a file
  // size.
  EXPECT_EQ(mv::escribir_png(d / "falta/a.png", f, fila), -1);
  EXPECT_EQ(errno, ENOENT);
  mv::FormaPng vacia = f;
  vacia.ancho = 0;
  errno = 0;
  EXPECT_EQ(mv::escribir_png(d / "a.png", vacia, fila), -1);
  EXPECT_EQ(errno, EINVAL);
  mv::FormaPng sin_paleta = f;
  sin_paleta.tipo = mv::FormaPng::PALETA;
  EXPECT_EQ(mv::escribir_png(d / "a.png", sin_paleta, fila), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(fs::is_empty(d.ruta));
}

TEST(Color, SeisBitsAOchoLlenanLaEscala) {
  EXPECT_EQ(mv::ocho_bits(0), 0);
  EXPECT_EQ(mv::ocho_bits(63), 255);
  // Starts at 1 because each level is compared with the one before it. Strict growth means that no
  // two of the 64 levels merge.
  for (unsigned v = 1; v < 64; ++v) {
    EXPECT_EQ(mv::ocho_bits(v) >> 2, v) << "the top six bits are the level";
    EXPECT_GT(mv::ocho_bits(v), mv::ocho_bits(v - 1));
  }
}

TEST(Color, CadaPuntoReducidoEsLaMediaDeLosQueCubre) {
  unsigned niveles[16][3] = {};
  // Colour c is a grey of level c, so the expected means can be worked out from the indices
  // themselves.
  for (unsigned c = 0; c < 16; ++c) niveles[c][0] = niveles[c][1] = niveles[c][2] = c;
  niveles[1][1] = 63;  // one colour whose channels differ
  struct Caso {
    const char* que;
    int ancho, alto, an, al;
    std::vector<std::uint8_t> px;
    std::vector<unsigned> rojos, verdes;  // of every shrunk pixel, row by row
  };
  // For example, 2 and 3 average 2.5, which rounds to 3. In the case with rows, the upper four
  // pixels are all colour 1, giving red 1 and green 63, and the lower four give 15 / 4 = 3.75, so
  // 4. The lone 9 among nine pixels gives 9 / 9 = 1.
  const Caso casos[] = {
      {"halves, rounded up from .5", 4, 1, 2, 1, {2, 3, 0, 0}, {3, 0}, {3, 0}},
      {"an uneven split: the first column alone, the next two together",
       3,
       1,
       2,
       1,
       {5, 2, 3},
       {5, 3},
       {5, 3}},
      {"rows too, each channel its own", 2, 4, 1, 2, {1, 1, 1, 1, 0, 15, 0, 0}, {1, 4}, {63, 4}},
      {"one lit pixel of nine dims, not vanishes",
       3,
       3,
       1,
       1,
       {0, 0, 0, 0, 9, 0, 0, 0, 0},
       {1},
       {1}},
      {"the same size: every pixel itself",
       2,
       2,
       2,
       2,
       {3, 1, 4, 15},
       {3, 1, 4, 15},
       {3, 63, 4, 15}},
  };
  for (const Caso& c : casos) {
    // 999 is no possible level, so a shrunk pixel that is not reported shows up in the comparison.
    std::vector<unsigned> rojos(static_cast<std::size_t>(c.an) * c.al, 999), verdes = rojos;
    mv::reducir_media(c.px.data(), c.ancho, c.alto, c.an, c.al, niveles,
                      [&](int x, int y, unsigned r, unsigned g, unsigned b) {
                        EXPECT_EQ(r, b) << c.que;
                        // Stored by its coordinates, so the order in which the pixels are reported
                        // doesn't matter.
                        rojos[static_cast<std::size_t>(y) * c.an + x] = r;
                        verdes[static_cast<std::size_t>(y) * c.an + x] = g;
                      });
    EXPECT_EQ(rojos, c.rojos) << c.que;
    EXPECT_EQ(verdes, c.verdes) << c.que;
  }
}

}  // namespace
