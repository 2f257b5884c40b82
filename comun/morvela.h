// Everything a program sees: the screen and console operations, the frame and the walker.
#pragma once

#include <cstdint>

#include "caminante.h"
#include "grafico.h"
#include "marco.h"
#include "vuelo.h"
#include "vuelo1.h"
