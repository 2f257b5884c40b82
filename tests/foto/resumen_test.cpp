// The summary line: printed from its numbers and read back into the same numbers, and no
// other text read as one.
#include "resumen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mv::foto::leer_resumen;
using mv::foto::Resumen;

Resumen de_tronco() {
  Resumen r;
  r.programa = "morvela4";
  r.reloj = 4294967295L;
  r.pasos = 20000000;
  r.encendidos = 9408;
  r.radio = 93;
  r.radio_impreso = -7;
  r.reinicios = 4;
  r.paletas = 12;
  r.dimension = 1.5344;
  return r;
}

TEST(Resumen, SeEscribeComoDiceLaAyudaYSeLeeIgual) {
  Resumen vacio;
  vacio.programa = "morvela0";
  struct Caso {
    Resumen r;
    std::string linea;
  };
  const std::vector<Caso> casos = {
      {vacio,
       "programa=morvela0 reloj=0 pasos=0 encendidos=0 radio=- radio_impreso=- reinicios=0 "
       "paletas=0 dimension=-\n"},
      {de_tronco(),
       "programa=morvela4 reloj=4294967295 pasos=20000000 encendidos=9408 radio=93 "
       "radio_impreso=-7 reinicios=4 paletas=12 dimension=1.534\n"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(mv::foto::linea(c.r), c.linea);
    const auto leido = leer_resumen(c.linea);
    ASSERT_TRUE(leido) << c.linea;
    EXPECT_EQ(mv::foto::linea(*leido), c.linea);
  }
}

TEST(Resumen, OtroTextoNoSeLee) {
  const std::string bien = mv::foto::linea(de_tronco());
  ASSERT_TRUE(leer_resumen(bien));
  // Each case: what replaces "reloj=4294967295", or the whole line where it starts with "!".
  const std::vector<std::string> casos = {
      "reloj=4294967296",  // past the 32 bits a clock has
      "reloj=-1",
      "reloj=",
      "reloj=-",
      "reloj=1e3",
      "reloj=7 reloj=7",
      "pasos=20000000",  // a field out of its place
      "!" + bien.substr(0, bien.size() - 1),
      "!" + bien + "\n",
      "!" + bien.substr(0, bien.size() - 1) + " mas=1\n",
      "!" + bien.substr(0, bien.find(" dimension=")) + "\n",
      "!" + bien.substr(0, bien.find(" radio_impreso=")) + " radio_impreso=+7" +
          bien.substr(bien.find(" reinicios=")),
      "!" + bien.substr(0, bien.find(" radio=")) + " radio=1 radio=2" +
          bien.substr(bien.find(" radio_impreso=")),
  };
  const std::string reloj = "reloj=4294967295";
  for (const std::string& c : casos) {
    const std::string texto = c[0] == '!' ? c.substr(1)
                                          : bien.substr(0, bien.find(reloj)) + c +
                                                bien.substr(bien.find(reloj) + reloj.size());
    EXPECT_FALSE(leer_resumen(texto)) << texto;
  }
}

}  // namespace
