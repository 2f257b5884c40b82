// What the trunk tests share: looking at the screen the programs leave behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../pantalla.h"
#include "simulado.h"

namespace troncos {

using prueba::encendidos;
using prueba::Foto;
using prueba::foto;
using prueba::Punto;

int centro_x();
int centro_y();
bool es_centro(int x, int y);
// Half-side of the smallest square round the centre that holds (x, y).
int dist_caja(int x, int y);
double dist(int x, int y);

// The lit pixels of the screen as it is now.
std::vector<Punto> encendidos();

// Whether the text stands somewhere on the console's 8 x 16 grid, exactly as printf draws it.
bool muestra_texto(const Foto& f, const std::string& s);
// The same, starting at that column and row of the grid.
bool muestra_texto_en(const Foto& f, const std::string& s, int col, int fila);

// " 27 36 41": each number after one space, nothing else.
bool numeros_tras_espacio(const std::string& s);
// "radio= 74" and nothing else: the number, or -1.
int radio_informado(const std::string& s);

// A script: the card's key at once, then each key after that many passes.
mv::simulado::Guion guion(long segundos, std::vector<long> despues_de_la_tarjeta);

// What the program wrote after its title card.
std::string texto_tras_tarjeta(int (*programa)(), const mv::simulado::Resultado& r);

}  // namespace troncos
