// A folder of a test's own under /tmp, gone with all it holds when the test is done.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace prueba {

struct Carpeta {
  std::string ruta = [] {
    char plantilla[] = "/tmp/morvela-prueba-XXXXXX";
    const char* c = mkdtemp(plantilla);
    return std::string(c ? c : "");
  }();
  Carpeta() = default;
  Carpeta(const Carpeta&) = delete;
  Carpeta& operator=(const Carpeta&) = delete;
  ~Carpeta() {
    std::error_code e;
    std::filesystem::remove_all(ruta, e);
  }
  std::string operator/(const std::string& a) const { return ruta + "/" + a; }
};

}  // namespace prueba
