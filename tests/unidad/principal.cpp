// The generator's state before anything seeds it can only be seen first thing in the process.
#include <gtest/gtest.h>

#include "marco.h"

namespace prueba {
int sin_semilla[2];
}

int main(int argc, char** argv) {
  prueba::sin_semilla[0] = mv::rand();
  prueba::sin_semilla[1] = mv::rand();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
