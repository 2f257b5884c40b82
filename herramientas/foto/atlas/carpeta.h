// An atlas's folder: where each of its files lies, its journal's header, and reading it all
// back (the folder tidied as it is read), or refusing a folder that holds something else.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "opciones.h"
#include "registros.h"

namespace mv::foto {

inline const char* const DIARIO = "atlas.diario";
inline const char* const HOJAS = "hojas";
inline const char* const PENDIENTES = ".pendientes";

// What an atlas's folder holds.
struct Inventario {
  std::string ruta;
  std::map<long, Hoja> hojas;
};

// The first line of the atlas's journal, and of the journal of the sheet in the making.
std::string cabecera(const Encargo& o);
std::string cabecera_pendiente(const Encargo& o, long hoja);

std::string ruta_hoja(const std::string& carpeta, long hoja);
std::string ruta_pendiente(const std::string& carpeta, long hoja);

// The names in a folder, "." and ".." left out; none when it cannot be read.
std::vector<std::string> nombres_en(const std::string& carpeta);
// A rename or a new file reaches the disk only with its folder.
void sincronizar_carpeta(const std::string& carpeta);
// The size of a regular file, or -1.
long tamano(const std::string& ruta);
// Whole or not at all, in place of what was there; false with errno set.
bool escribir_archivo(const std::string& ruta, const char* datos, std::size_t n);
bool escribir_archivo(const std::string& ruta, const std::string& s);

// Reads an atlas. The destination is also tidied: torn tails cut, journals of sheets already
// written dropped, a sheet gone or cut short forgotten so that its runs are made again, and
// temporary files of a killed run removed. A part is only read, and must be whole.
bool cargar(const std::string& carpeta, const Encargo& o, bool destino, Inventario& c);

// The journal, then the subfolders, of the atlas of o: what a first start makes.
bool crear_atlas(const Encargo& o);

}  // namespace mv::foto
