// morvelafoto driven as a user drives it: real runs of the programs, files read back with
// libpng and giflib.
#include <dirent.h>
#ifdef FOTO_GIF
#include <gif_lib.h>
#endif
#include <gtest/gtest.h>
#include <png.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Salida {
  int estado = -1;
  std::string out, err;
};

std::string leer_fd(int fd) {
  std::string s;
  char b[4096];
  ssize_t n;
  while ((n = read(fd, b, sizeof b)) > 0) s.append(b, static_cast<std::size_t>(n));
  return s;
}

std::vector<char*> argumentos(const std::vector<std::string>& args) {
  std::vector<char*> v{const_cast<char*>(MORVELAFOTO)};
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

// Runs the tool in carpeta with stdout and stderr on pipes.
Salida ejecutar(const std::string& carpeta, const std::vector<std::string>& args) {
  int o[2], e[2];
  if (pipe(o) != 0 || pipe(e) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    close(o[0]), close(o[1]), close(e[0]), close(e[1]);
    if (chdir(carpeta.c_str()) != 0) _exit(127);
    auto v = argumentos(args);
    execv(MORVELAFOTO, v.data());
    _exit(127);
  }
  close(o[1]);
  close(e[1]);
  Salida s;
  // stderr is small; read stdout first, then stderr.
  s.out = leer_fd(o[0]);
  s.err = leer_fd(e[0]);
  close(o[0]);
  close(e[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

// Runs the tool with a terminal as its standard streams; returns all it wrote there.
Salida ejecutar_en_terminal(const std::string& carpeta, const std::vector<std::string>& args) {
  int maestro = -1;
  const pid_t pid = forkpty(&maestro, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(carpeta.c_str()) != 0) _exit(127);
    auto v = argumentos(args);
    execv(MORVELAFOTO, v.data());
    _exit(127);
  }
  Salida s;
  if (pid < 0) return s;
  s.err = leer_fd(maestro);  // ends with EIO once the child is gone
  close(maestro);
  int st = 0;
  waitpid(pid, &st, 0);
  s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

std::string carpeta_nueva() {
  char plantilla[] = "/tmp/morvelafoto-prueba-XXXXXX";
  const char* c = mkdtemp(plantilla);
  return c ? c : "";
}

std::vector<std::string> archivos(const std::string& carpeta) {
  std::vector<std::string> v;
  if (DIR* d = opendir(carpeta.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") v.push_back(e->d_name);
    closedir(d);
  }
  std::sort(v.begin(), v.end());
  return v;
}

void borrar(const std::string& carpeta) {
  for (const auto& a : archivos(carpeta)) std::remove((carpeta + "/" + a).c_str());
  rmdir(carpeta.c_str());
}

struct Carpeta {
  std::string ruta = carpeta_nueva();
  ~Carpeta() { borrar(ruta); }
  std::string operator/(const std::string& a) const { return ruta + "/" + a; }
};

std::string contenido(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// key=value fields of a summary line.
std::map<std::string, std::string> campos(const std::string& linea) {
  std::map<std::string, std::string> m;
  std::istringstream s(linea);
  std::string par;
  while (s >> par) {
    const auto igual = par.find('=');
    if (igual != std::string::npos) m[par.substr(0, igual)] = par.substr(igual + 1);
  }
  return m;
}

using Rgb = std::array<std::uint8_t, 3>;

struct Imagen {
  int ancho = 0, alto = 0;
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> paleta;
  int en(int x, int y) const { return indices[static_cast<std::size_t>(y) * ancho + x]; }
  Rgb color(int x, int y) const { return paleta[en(x, y)]; }
  long encendidos() const {
    long n = 0;
    for (auto v : indices) n += v != 0;
    return n;
  }
};

bool leer_png(std::FILE* f, Imagen& im) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8)
    png_error(png, "no es una imagen indexada de 8 bits");
  im.ancho = static_cast<int>(png_get_image_width(png, info));
  im.alto = static_cast<int>(png_get_image_height(png, info));
  png_colorp pal = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &pal, &n);
  for (int i = 0; i < n; ++i) im.paleta.push_back({pal[i].red, pal[i].green, pal[i].blue});
  im.indices.resize(static_cast<std::size_t>(im.ancho) * im.alto);
  for (int y = 0; y < im.alto; ++y)
    png_read_row(png, &im.indices[static_cast<std::size_t>(y) * im.ancho], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

Imagen leer_png(const std::string& ruta) {
  Imagen im;
  std::FILE* f = std::fopen(ruta.c_str(), "rb");
  if (!f) return im;
  if (!leer_png(f, im)) im = Imagen{};
  std::fclose(f);
  return im;
}

#ifdef FOTO_GIF
// Every frame as shown: each one painted over the last.
struct Animacion {
  bool ok = false;
  int ancho = 0, alto = 0;
  std::vector<int> colores_por_mapa;  // global first, then each local map
  int locales = 0;
  std::vector<int> retardos;
  std::vector<Rgb> global;
  std::vector<std::vector<Rgb>> cuadros;
};

Animacion leer_gif(const std::string& ruta) {
  Animacion a;
  int error = 0;
  GifFileType* g = DGifOpenFileName(ruta.c_str(), &error);
  if (!g) return a;
  if (DGifSlurp(g) != GIF_OK || !g->SColorMap) {
    DGifCloseFile(g, &error);
    return a;
  }
  a.ancho = g->SWidth;
  a.alto = g->SHeight;
  a.colores_por_mapa.push_back(g->SColorMap->ColorCount);
  for (int i = 0; i < g->SColorMap->ColorCount; ++i) {
    const GifColorType& c = g->SColorMap->Colors[i];
    a.global.push_back({c.Red, c.Green, c.Blue});
  }
  std::vector<Rgb> lienzo(static_cast<std::size_t>(a.ancho) * a.alto, Rgb{});
  for (int k = 0; k < g->ImageCount; ++k) {
    const SavedImage& im = g->SavedImages[k];
    const GifImageDesc& d = im.ImageDesc;
    const ColorMapObject* m = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (d.ColorMap) {
      ++a.locales;
      a.colores_por_mapa.push_back(d.ColorMap->ColorCount);
    }
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(g, k, &gcb);
    a.retardos.push_back(gcb.DelayTime);
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int v = im.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
        const GifColorType& c = m->Colors[v];
        lienzo[static_cast<std::size_t>(d.Top + y) * a.ancho + d.Left + x] = {c.Red, c.Green,
                                                                              c.Blue};
      }
    a.cuadros.push_back(lienzo);
  }
  a.ok = true;
  DGifCloseFile(g, &error);
  return a;
}

#endif

long distintos(const Imagen& a, const Imagen& b) {
  long n = 0;
  for (std::size_t i = 0; i < a.indices.size(); ++i) n += a.indices[i] != b.indices[i];
  return n;
}

std::string una_linea(const Salida& s) {
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 1) << s.out;
  return s.out;
}

const std::vector<std::string> PROGRAMAS = {"morvela0", "morvela1",  "morvela2", "morvela3",
                                            "morvela4", "morvela41", "morvela5"};

TEST(Morvelafoto, MismosArgumentosMismosBytes) {
  // morvela41 restarts within these passes; morvela5 changes its palette many times.
  struct Caso {
    std::vector<std::string> args;
    std::size_t archivos;
  };
  for (const Caso& c : {Caso{{"morvela41", "-r", "11", "-p", "1500000", "--reinicios", "."}, 2},
#ifdef FOTO_GIF
                        Caso{{"morvela5", "-r", "1234", "-p", "2000000", "-e", "2", "--gif",
                              "t.gif", "--cada", "50000"},
                             2}
#else
                        Caso{{"morvela5", "-r", "1234", "-p", "2000000", "-e", "2"}, 1}
#endif
       }) {
    Carpeta a, b;
    const Salida sa = ejecutar(a.ruta, c.args), sb = ejecutar(b.ruta, c.args);
    ASSERT_EQ(sa.estado, 0) << sa.err;
    EXPECT_EQ(sa.out, sb.out);
    const auto lista = archivos(a.ruta);
    EXPECT_EQ(lista, archivos(b.ruta));
    EXPECT_EQ(lista.size(), c.archivos) << c.args[0];
    for (const auto& f : lista) {
      const std::string x = contenido(a / f);
      EXPECT_FALSE(x.empty()) << f;
      EXPECT_TRUE(x == contenido(b / f)) << f;
    }
  }
}

TEST(Morvelafoto, PasosExactos) {
  // A run of N + 1 passes differs from one of N by what one walker step can change.
  for (const auto& p : PROGRAMAS) {
    Carpeta c;
    for (long n : {0L, 1L, 54321L, 54322L}) {
      auto m = campos(una_linea(ejecutar(
          c.ruta, {p, "-r", "777", "-p", std::to_string(n), "-s", std::to_string(n) + ".png"})));
      EXPECT_EQ(m["pasos"], std::to_string(n)) << p;
    }
    const Imagen a = leer_png(c / "54321.png"), b = leer_png(c / "54322.png");
    ASSERT_EQ(a.indices.size(), 640u * 480u) << p;
    EXPECT_LE(distintos(a, b), 3) << p;
    EXPECT_GT(distintos(leer_png(c / "0.png"), a), 10) << p << ": the run did nothing";
  }
}

// The smallest pass count whose run reaches its first restart.
long primer_reinicio(const std::string& carpeta, const std::string& p, const std::string& reloj,
                     long hasta) {
  auto reinicios = [&](long n) {
    return std::stol(
        campos(ejecutar(carpeta, {p, "-r", reloj, "-p", std::to_string(n), "--sin-imagen"})
                   .out)["reinicios"]);
  };
  if (reinicios(hasta) < 1) return -1;
  long a = 0, b = hasta;  // reinicios(a) == 0, reinicios(b) >= 1
  while (b - a > 1) {
    const long m = a + (b - a) / 2;
    (reinicios(m) >= 1 ? b : a) = m;
  }
  return b;
}

TEST(Morvelafoto, ReinicioMuestraElTroncoEntero) {
  struct Caso {
    const char* programa;
    const char* reloj;
    long hasta;
    int fila_texto;  // the text row the restart's "radio= N" covers, whose cells are opaque
  };
  // morvela5 restarts only after its rare shimmer; this clock reaches one at pass 1299122.
  for (const Caso& c : {Caso{"morvela4", "10", 300000, -1}, Caso{"morvela41", "11", 1500000, -1},
                        Caso{"morvela5", "15356", 1400000, 10}}) {
    Carpeta d;
    const long p = primer_reinicio(d.ruta, c.programa, c.reloj, c.hasta);
    ASSERT_GT(p, 1) << c.programa << ": no restart found";
    const auto antes = campos(una_linea(ejecutar(
        d.ruta, {c.programa, "-r", c.reloj, "-p", std::to_string(p - 1), "-s", "antes.png"})));
    const auto despues =
        campos(una_linea(ejecutar(d.ruta, {c.programa, "-r", c.reloj, "-p", std::to_string(p), "-s",
                                           "despues.png", "--reinicios", "."})));
    EXPECT_EQ(antes.at("reinicios"), "0");
    EXPECT_EQ(despues.at("reinicios"), "1");
    const std::string nombre = std::string(c.programa) + "-" + c.reloj + "-001.png";
    EXPECT_EQ(archivos(d.ruta), (std::vector<std::string>{"antes.png", "despues.png", nombre}));

    // The picture holds everything lit before the restart's pass, save the walker it moved.
    const Imagen ia = leer_png(d / "antes.png"), ir = leer_png(d / nombre),
                 id = leer_png(d / "despues.png");
    ASSERT_EQ(ir.indices.size(), 640u * 480u);
    long perdidos = 0;
    for (std::size_t i = 0; i < ia.indices.size(); ++i)
      perdidos += ia.indices[i] != 0 && ir.indices[i] == 0 &&
                  static_cast<int>(i / 640 / 16) != c.fila_texto;
    EXPECT_LE(perdidos, 1) << c.programa;
    EXPECT_GE(ir.encendidos(), 300) << c.programa;
    // Right after, the screen holds the new seed and little else.
    EXPECT_LE(id.encendidos(), 3) << c.programa;
  }
}

TEST(Morvelafoto, LosBorradosDeLaPortadaNoSonReinicios) {
  for (const auto& p : PROGRAMAS) {
    Carpeta c;
    auto m = campos(una_linea(
        ejecutar(c.ruta, {p, "-r", "10", "-p", "0", "--sin-imagen", "--reinicios", "."})));
    EXPECT_EQ(m["reinicios"], "0") << p;
    EXPECT_TRUE(archivos(c.ruta).empty()) << p;
  }
}

TEST(Morvelafoto, ElGifSeDecodificaCuadroACuadro) {
#ifndef FOTO_GIF
  GTEST_SKIP() << "sin giflib (libgif-dev)";
#else
  struct Caso {
    const char* programa;
    long pasos, cada;
    int escala;
    std::size_t cuadros;
  };
  for (const Caso& c :
       {Caso{"morvela5", 3000000, 100000, 1, 31}, Caso{"morvela3", 250000, 100000, 2, 4},
        Caso{"morvela4", 0, 100, 1, 1}, Caso{"morvela1", 500, 1, 1, 501}}) {
    Carpeta d;
    const auto m =
        campos(una_linea(ejecutar(d.ruta, {c.programa, "-r", "1234", "-p", std::to_string(c.pasos),
                                           "-e", std::to_string(c.escala), "-s", "fin.png", "--gif",
                                           "t.gif", "--cada", std::to_string(c.cada)})));
    const Animacion a = leer_gif(d / "t.gif");
    ASSERT_TRUE(a.ok) << c.programa;
    EXPECT_EQ(a.ancho, 640 * c.escala);
    EXPECT_EQ(a.alto, 480 * c.escala);
    ASSERT_EQ(a.cuadros.size(), c.cuadros) << c.programa;
    for (int n : a.colores_por_mapa) EXPECT_EQ(n, 16);
    EXPECT_EQ(a.retardos.back(), 300);

    // The last frame as shown is the final picture, colour for colour.
    const Imagen fin = leer_png(d / "fin.png");
    ASSERT_EQ(fin.ancho, a.ancho);
    long malos = 0;
    for (int y = 0; y < fin.alto; ++y)
      for (int x = 0; x < fin.ancho; ++x)
        malos += a.cuadros.back()[static_cast<std::size_t>(y) * a.ancho + x] != fin.color(x, y);
    EXPECT_EQ(malos, 0) << c.programa;
    if (std::string(c.programa) == "morvela5") {
      ASSERT_GT(std::stol(m.at("paletas")), 0);
      EXPECT_GT(a.locales, 0) << "palette changes must reach the animation";
      EXPECT_NE(fin.paleta, a.global);
    } else {
      EXPECT_EQ(a.locales, 0) << c.programa;
    }
  }
#endif
}

TEST(Morvelafoto, GaleriaEnOrdenYIgualQueCadaCorrida) {
  Carpeta d, sola;
  const Salida s = ejecutar(d.ruta, {"morvela3", "-r", "5:9", "-p", "30000", "-j", "2"});
  ASSERT_EQ(s.estado, 0) << s.err;
  std::istringstream lineas(s.out);
  std::string linea;
  std::vector<std::string> relojes;
  while (std::getline(lineas, linea)) relojes.push_back(campos(linea)["reloj"]);
  EXPECT_EQ(relojes, (std::vector<std::string>{"5", "6", "7", "8", "9"}));
  EXPECT_EQ(archivos(d.ruta),
            (std::vector<std::string>{"morvela3-5.png", "morvela3-6.png", "morvela3-7.png",
                                      "morvela3-8.png", "morvela3-9.png"}));
  const Salida u = ejecutar(sola.ruta, {"morvela3", "-r", "7", "-p", "30000"});
  std::istringstream l2(s.out);
  for (int i = 0; i < 3; ++i) std::getline(l2, linea);
  EXPECT_EQ(u.out, linea + "\n");
  EXPECT_TRUE(contenido(sola / "morvela3-7.png") == contenido(d / "morvela3-7.png"));
  EXPECT_NE(contenido(d / "morvela3-6.png"), contenido(d / "morvela3-7.png"));
}

TEST(Morvelafoto, ArgumentosMalosDejanTodoComoEstaba) {
  Carpeta otra;
  { std::ofstream(otra / "archivo") << "x"; }
  const std::vector<std::vector<std::string>> casos = {
      {},
      {"morvela9"},
      {"morvela3", "morvela4"},
      {"morvela3", "--opcion-rara"},
      {"morvela3", "-p"},
      {"morvela3", "-p", "12a"},
      {"morvela3", "-p", "-5"},
      {"morvela3", "-p", ""},
      {"morvela3", "--pasos=1e6"},
      {"morvela3", "-p", "99999999999999999999"},
      {"morvela3", "-r", "5:3"},
      {"morvela3", "-r", "1:"},
      {"morvela3", "-r", "4294967296"},
      {"morvela3", "-r", "0:65536"},
      {"morvela3", "-e", "0"},
      {"morvela3", "-e", "9"},
      {"morvela3", "-j", "0"},
      {"morvela3", "--cada", "10"},
      {"morvela3", "--gif", "a.gif", "--cada", "0"},
      {"morvela3", "--gif", "a.gif", "--cada", "1", "-p", "1000000"},
      {"morvela3", "-c", "no-existe"},
      {"morvela3", "-c", otra / "archivo"},
      {"morvela3", "-c", "/proc"},
      {"morvela3", "-s", "no-existe/a.png"},
      {"morvela3", "-s", "/proc/a.png"},
      {"morvela3", "-s", "hueco/"},
      {"morvela3", "--reinicios", "no-existe"},
      {"morvela3", "--gif", "no-existe/a.gif"},
      {"morvela3", "-r", "1:3", "-s", "a.png"},
      {"morvela3", "-r", "1:3", "--gif", "a.gif"},
      {"morvela3", "--sin-imagen", "-s", "a.png"},
  };
  for (const auto& args : casos) {
    Carpeta d;
    const Salida s = ejecutar(d.ruta, args);
    std::string todo;
    for (const auto& a : args) todo += " " + a;
    EXPECT_EQ(s.estado, 2) << todo;
    EXPECT_EQ(s.out, "") << todo;
    EXPECT_EQ(s.err.rfind("morvelafoto: ", 0), 0u) << todo << ": " << s.err;
    EXPECT_LE(std::count(s.err.begin(), s.err.end(), '\n'), 2) << todo;
    EXPECT_TRUE(archivos(d.ruta).empty()) << todo;
  }
  EXPECT_EQ(archivos(otra.ruta), std::vector<std::string>{"archivo"});
}

TEST(Morvelafoto, AyudaYVersion) {
  Carpeta d;
  const Salida h = ejecutar(d.ruta, {"--help"});
  EXPECT_EQ(h.estado, 0);
  EXPECT_EQ(h.out.rfind("Uso: morvelafoto PROGRAMA", 0), 0u);
  for (const char* o : {"--reloj", "--pasos", "--salida", "--carpeta", "--escala", "--reinicios",
                        "--gif", "--cada", "--trabajos", "--medir", "--sin-imagen"})
    EXPECT_NE(h.out.find(o), std::string::npos) << o;
  const Salida v = ejecutar(d.ruta, {"--version"});
  EXPECT_EQ(v.estado, 0);
  EXPECT_EQ(v.out.rfind("morvelafoto ", 0), 0u);
  EXPECT_TRUE(archivos(d.ruta).empty());
}

TEST(Morvelafoto, AvanceSoloEnUnTerminal) {
  // Long enough for the progress line, which only a terminal gets.
  const std::vector<std::string> args = {"morvela5", "-r", "3", "-p", "9000000", "--sin-imagen"};
  Carpeta d;
  const Salida tubo = ejecutar(d.ruta, args);
  EXPECT_EQ(tubo.estado, 0);
  EXPECT_EQ(tubo.err, "");
  const Salida tty = ejecutar_en_terminal(d.ruta, args);
  EXPECT_EQ(tty.estado, 0);
  EXPECT_NE(tty.err.find("M pasos/s"), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find("quedan"), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find("programa=morvela5"), std::string::npos);
}

TEST(Morvelafoto, MedirDaPasosPorSegundo) {
  Carpeta d;
  const Salida s = ejecutar(d.ruta, {"morvela3", "-r", "1", "-p", "200000", "--medir"});
  ASSERT_EQ(s.estado, 0);
  auto m = campos(s.err);
  EXPECT_EQ(s.err.rfind("medida ", 0), 0u) << s.err;
  EXPECT_EQ(m["pasos"], "200000");
  EXPECT_GT(std::stod(m["pasos_por_segundo"]), 0);
}

}  // namespace
