// Numbers as people type and read them: digits only in, thousands apart out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ajustes.h"

namespace {

TEST(Cifras, SoloCifrasYUnValorQueNuncaDesborda) {
  struct Caso {
    const char* texto;
    bool vale;
    std::uint64_t valor;
  };
  const Caso casos[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"1000000000000", true, 1000000000000ull},
      {"00000000000000000000001", true, 1},  // zeros in front are no digits of the value
      {"18446744073709551615", true, 18446744073709551615ull},
      {"18446744073709551616", true, 18446744073709551615ull},  // held at the top
      {"99999999999999999999999999", true, 18446744073709551615ull},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {"١", false, 0},  // a digit of another script
  };
  for (const Caso& c : casos) {
    std::uint64_t v = 12345;
    EXPECT_EQ(mv::leer_cifras(c.texto, v), c.vale) << "«" << c.texto << "»";
    if (c.vale) {
      EXPECT_EQ(v, c.valor) << "«" << c.texto << "»";
    }
  }
}

TEST(Cifras, MilesSeparadosComoLosEscribeElCastellano) {
  struct Caso {
    std::uint64_t n;
    const char* separador;
    std::string texto;
  };
  const Caso casos[] = {
      {0, " ", "0"},
      {999, " ", "999"},
      {1000, " ", "1 000"},
      {1234567, " ", "1 234 567"},
      {18446744073709551615ull, " ", "18 446 744 073 709 551 615"},
      {65536, "\u00a0", "65\u00a0536"},
  };
  for (const Caso& c : casos) EXPECT_EQ(mv::con_miles(c.n, c.separador), c.texto) << c.n;
}

}  // namespace
