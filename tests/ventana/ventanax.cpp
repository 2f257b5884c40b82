// What the window tests need from X that xdotool does not give: finding a program's window
// with a time limit, asking it to close as a window manager would, and screenshots of the
// 640 x 480 picture inside it, plus the comparisons the tests make on them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int ANCHO = 640;
constexpr int ALTO = 480;

struct Imagen {
  std::vector<unsigned> px;  // 0xRRGGBB, ANCHO x ALTO
  unsigned at(int x, int y) const { return px[y * ANCHO + x]; }
};

[[noreturn]] void fallar(const std::string& m) {
  std::fprintf(stderr, "ventanax: %s\n", m.c_str());
  std::exit(2);
}

// Closed at exit, whichever way the command ends.
Display* conexion = nullptr;
void cerrar_conexion() {
  if (conexion) XCloseDisplay(conexion);
  conexion = nullptr;
}

// A loaded X server may turn a connection away for a moment (while it resets after its last
// client, say): it is asked again for a few seconds.
Display* abrir() {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  Display* d;
  while (!(d = XOpenDisplay(nullptr))) {
    if (std::chrono::steady_clock::now() > limite) fallar("no se puede abrir la pantalla X");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  conexion = d;
  std::atexit(cerrar_conexion);
  return d;
}

long propiedad_pid(Display* d, Window w) {
  Atom pid = XInternAtom(d, "_NET_WM_PID", True);
  if (pid == None) return -1;
  Atom tipo;
  int formato;
  unsigned long n, resto;
  unsigned char* datos = nullptr;
  long r = -1;
  if (XGetWindowProperty(d, w, pid, 0, 1, False, XA_CARDINAL, &tipo, &formato, &n, &resto,
                         &datos) == Success &&
      datos && n == 1 && formato == 32)
    r = static_cast<long>(*reinterpret_cast<unsigned long*>(datos));
  if (datos) XFree(datos);
  return r;
}

// The window's title as the program set it (UTF-8); empty when it has none.
std::string titulo(Display* d, Window w) {
  Atom tipo;
  int formato;
  unsigned long n, resto;
  unsigned char* datos = nullptr;
  std::string t;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &tipo, &formato, &n, &resto,
                         &datos) == Success &&
      datos && formato == 8)
    t.assign(reinterpret_cast<char*>(datos), n);
  if (datos) XFree(datos);
  return t;
}

// The program's name alone, or followed by what the title adds (" — ritmo...").
bool es_de(const std::string& t, const char* programa) {
  const std::size_t n = std::strlen(programa);
  return t.compare(0, n, programa) == 0 && (t.size() == n || t[n] == ' ');
}

// The mapped window of that process whose title names the program; 0 when there is none
// yet. SDL maps small helper windows of its own first, so the process alone is not enough;
// under a window manager the program's window sits inside the manager's frame.
Window buscar(Display* d, long pid, const char* programa, Window en = 0, int hondo = 0) {
  if (!en) en = DefaultRootWindow(d);
  Window raiz, padre, *hijos = nullptr;
  unsigned n = 0;
  Window hallada = 0;
  if (!XQueryTree(d, en, &raiz, &padre, &hijos, &n)) return 0;
  for (unsigned i = 0; i < n && !hallada; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, hijos[i], &a) || a.map_state != IsViewable) continue;
    if (propiedad_pid(d, hijos[i]) == pid && es_de(titulo(d, hijos[i]), programa))
      hallada = hijos[i];
    else if (hondo < 2)
      hallada = buscar(d, pid, programa, hijos[i], hondo + 1);
  }
  if (hijos) XFree(hijos);
  return hallada;
}

double ms_desde(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool error_x = false;
int anotar_error(Display*, XErrorEvent*) {
  error_x = true;
  return 0;
}

// SDL may replace its first window by another one before showing anything in it.
[[noreturn]] void ventana_perdida() {
  std::fprintf(stderr, "ventanax: la ventana ya no existe\n");
  std::exit(3);
}

// Where the picture stands in the window: integer-scaled and centred.
struct Lugar {
  int esc, ox, oy;
};

Lugar lugar(Display* d, Window w) {
  XSetErrorHandler(anotar_error);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || error_x) ventana_perdida();
  const int esc = std::min(a.width / ANCHO, a.height / ALTO);
  if (esc < 1) fallar("la ventana es menor que 640 x 480");
  return {esc, (a.width - ANCHO * esc) / 2, (a.height - ALTO * esc) / 2};
}

// The picture's pixels from x0, y0 on, w x h of them, as 0xRRGGBB.
std::vector<unsigned> leer(Display* d, Window v, const Lugar& l, int x0, int y0, int w, int h) {
  XImage* im = XGetImage(d, v, l.ox + x0 * l.esc, l.oy + y0 * l.esc, w * l.esc, h * l.esc,
                         AllPlanes, ZPixmap);
  XSync(d, False);
  if (!im || error_x) ventana_perdida();
  auto canal = [](unsigned long valor, unsigned long mascara) {
    if (!mascara) return 0u;
    int corr = 0;
    while (!(mascara & 1)) {
      mascara >>= 1;
      ++corr;
    }
    const unsigned long c = (valor >> corr) & mascara;
    return static_cast<unsigned>(c * 255 / mascara);
  };
  std::vector<unsigned> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(im, x * l.esc + l.esc / 2, y * l.esc + l.esc / 2);
      px[static_cast<std::size_t>(y) * w + x] =
          canal(p, im->red_mask) << 16 | canal(p, im->green_mask) << 8 | canal(p, im->blue_mask);
    }
  XDestroyImage(im);
  return px;
}

// The picture as the program shows it.
Imagen capturar(Display* d, Window w) {
  return {leer(d, w, lugar(d, w), 0, 0, ANCHO, ALTO)};
}

// Where the window stands on the screen, and the screen's size.
void geometria(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) ventana_perdida();
  int x = 0, y = 0;
  Window hijo;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &hijo);
  std::printf("%d %d %d %d %d %d\n", x, y, a.width, a.height, DisplayWidth(d, DefaultScreen(d)),
              DisplayHeight(d, DefaultScreen(d)));
}

// The whole window as it is, and the box round what is not black in it.
void encuadre(Display* d, Window w) {
  XSetErrorHandler(anotar_error);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || error_x) ventana_perdida();
  XImage* im = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  XSync(d, False);
  if (!im || error_x) ventana_perdida();
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if ((XGetPixel(im, x, y) & 0xFFFFFF) != 0) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  XDestroyImage(im);
  std::printf("%d %d %d %d %d %d\n", a.width, a.height, x0, y0, x1, y1);
}

// The first picture of the window's icon property against a PNG of the same size: how many
// pixels differ, or -1 when the sizes differ.
long comparar_icono(Display* d, Window w, const char* ruta) {
  Atom tipo;
  int formato;
  unsigned long n, resto;
  unsigned char* datos = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &tipo, &formato, &n, &resto, &datos) != Success ||
      !datos || formato != 32 || n < 2)
    fallar("la ventana no tiene icono (_NET_WM_ICON)");
  const auto* v = reinterpret_cast<const unsigned long*>(datos);  // 32-bit values as longs
  const unsigned long ancho = v[0], alto = v[1];
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, ruta)) fallar(std::string("no se puede leer ") + ruta);
  im.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, rgba.data(), 0, nullptr))
    fallar(std::string("no se puede leer ") + ruta);
  long distintos = -1;
  if (ancho == im.width && alto == im.height && n >= 2 + ancho * alto) {
    distintos = 0;
    for (unsigned long i = 0; i < ancho * alto; ++i) {
      const unsigned long p = v[2 + i];  // ARGB
      const unsigned char* q = &rgba[4 * i];
      const unsigned long esperado =
          static_cast<unsigned long>(q[3]) << 24 | q[0] << 16 | q[1] << 8 | q[2];
      distintos += (p & 0xFFFFFFFFul) != esperado;
    }
  }
  XFree(datos);
  return distintos;
}

void escribir(const Imagen& im, const char* ruta) {
  FILE* f = std::fopen(ruta, "wb");
  if (!f) fallar(std::string("no se puede escribir ") + ruta);
  std::fprintf(f, "P6\n%d %d\n255\n", ANCHO, ALTO);
  for (unsigned v : im.px) {
    const unsigned char c[3] = {static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    std::fwrite(c, 1, 3, f);
  }
  if (std::fclose(f) != 0) fallar(std::string("no se puede escribir ") + ruta);
}

Imagen leer(const char* ruta) {
  FILE* f = std::fopen(ruta, "rb");
  if (!f) fallar(std::string("no se puede leer ") + ruta);
  int w = 0, h = 0, max = 0;
  if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3 || w != ANCHO || h != ALTO || max != 255 ||
      std::fgetc(f) == EOF)
    fallar(std::string("no es una captura de 640 x 480: ") + ruta);
  Imagen r;
  r.px.resize(ANCHO * ALTO);
  for (unsigned& v : r.px) {
    unsigned char c[3];
    if (std::fread(c, 1, 3, f) != 3) fallar(std::string("captura incompleta: ") + ruta);
    v = static_cast<unsigned>(c[0]) << 16 | c[1] << 8 | c[2];
  }
  std::fclose(f);
  return r;
}

// An indexed or RGB PNG of 640 x 480, as the picture tool writes it, in the capture's form.
Imagen leer_png(const char* ruta) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, ruta)) fallar(std::string("no se puede leer ") + ruta);
  if (im.width != ANCHO || im.height != ALTO) fallar(std::string("no es de 640 x 480: ") + ruta);
  im.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, rgb.data(), 0, nullptr))
    fallar(std::string("no se puede leer ") + ruta);
  Imagen r;
  r.px.resize(ANCHO * ALTO);
  for (int i = 0; i < ANCHO * ALTO; ++i)
    r.px[i] = static_cast<unsigned>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
  return r;
}

// An indexed PNG's own indices and palette, untouched by any conversion.
struct Indexada {
  std::vector<unsigned char> indices;
  std::vector<unsigned> paleta;  // 0xRRGGBB
};

Indexada leer_indexada(const char* ruta) {
  FILE* f = std::fopen(ruta, "rb");
  if (!f) fallar(std::string("no se puede leer ") + ruta);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) fallar(std::string("PNG no válido: ") + ruta);
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8 || png_get_image_width(png, info) != ANCHO ||
      png_get_image_height(png, info) != ALTO)
    fallar(std::string("no es una imagen indexada de 640 x 480 y 8 bits: ") + ruta);
  png_colorp pal = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &pal, &n);
  Indexada r;
  for (int i = 0; i < n; ++i)
    r.paleta.push_back(static_cast<unsigned>(pal[i].red) << 16 | pal[i].green << 8 | pal[i].blue);
  r.indices.resize(ANCHO * ALTO);
  for (int y = 0; y < ALTO; ++y) png_read_row(png, &r.indices[y * ANCHO], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return r;
}

// The background is whatever colour covers most of the picture: black, or whatever colour
// index 0 shows after a palette change.
unsigned fondo(const Imagen& im) {
  std::map<unsigned, long> n;
  for (unsigned v : im.px) ++n[v];
  return std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; })
      ->first;
}

bool blanco(unsigned v) {
  return (v >> 16 & 255) >= 200 && (v >> 8 & 255) >= 200 && (v & 255) >= 200;
}

int uso() {
  std::fputs(
      "uso: ventanax buscar PID PROGRAMA SEGUNDOS  id de la ventana del programa\n"
      "     ventanax gestor SEGUNDOS            espera a que el gestor de ventanas muestre "
      "ventanas\n"
      "     ventanax titulo ID                  el título de la ventana\n"
      "     ventanax titulos ID TEXTO SEGUNDOS  cada título nuevo con los ms desde el\n"
      "                                         comienzo, hasta uno que contenga TEXTO\n"
      "     ventanax muestras ID X Y SEGUNDOS   cada color nuevo del punto (X, Y) de la\n"
      "                                         imagen, entre qué ms desde el comienzo\n"
      "                                         cambió, y el color\n"
      "     ventanax cerrar ID                  pide cerrar la ventana (WM_DELETE_WINDOW)\n"
      "     ventanax foto ID ARCHIVO.ppm        captura la imagen de 640 x 480\n"
      "     ventanax blancos ARCHIVO X Y AN AL  puntos blancos en el rectángulo\n"
      "     ventanax fuera ARCHIVO X Y AN AL    puntos blancos fuera del rectángulo\n"
      "     ventanax dibujo ARCHIVO X Y AN AL   puntos distintos del fondo en el rectángulo\n"
      "     ventanax quedan ANTES DESPUES X Y AN AL  %% de los puntos blancos de ANTES en el "
      "rectángulo que siguen blancos\n"
      "     ventanax distintos A B              puntos que difieren y alto de la franja que "
      "ocupan\n"
      "     ventanax igual CAPTURA IMAGEN.png   puntos en que difieren (0: la misma imagen)\n"
      "     ventanax igual CAPTURA IMAGEN.png X Y AN AL\n"
      "                                        los que difieren fuera y dentro del rectángulo\n"
      "     ventanax mismos A.png B.png         índices que difieren y colores de paleta que "
      "difieren\n"
      "     ventanax geometria ID               x y ancho alto de la ventana y ancho alto\n"
      "                                         de la pantalla\n"
      "     ventanax encuadre ID                ancho alto de la ventana y la caja x0 y0 x1 y1\n"
      "                                         de lo que no es negro en ella\n"
      "     ventanax icono ID IMAGEN.png        puntos en que el icono de la ventana difiere\n"
      "                                         de la imagen (-1: otro tamaño)\n"
      "     ventanax paleta ANTES DESPUES       comprueba un cambio de paleta sin redibujo\n"
      "                                         (0: sí; 4: ningún color cambió; 1: otra cosa)\n",
      stderr);
  return 2;
}

int rect_arg(char** argv, int& x, int& y, int& w, int& h) {
  x = std::atoi(argv[0]);
  y = std::atoi(argv[1]);
  w = std::atoi(argv[2]);
  h = std::atoi(argv[3]);
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > ANCHO || y + h > ALTO)
    fallar("rectángulo fuera de la imagen");
  return 0;
}

// Every colour of ANTES must still cover its pixels in DESPUES, under one new colour, and
// every one must have moved: the palette changed and nothing was redrawn. The walk goes on
// meanwhile and paints the pixels it crosses with the colour of its radius, or of the next
// radius once it changes, so what a colour loses may go to those two colours (the same for
// every colour: a redraw would scatter it), and small colours are let pass. 0: a palette
// change; 4: no colour moved; 1: anything else.
int paleta(const Imagen& a, const Imagen& b) {
  std::map<unsigned, std::map<unsigned, long>> destino;
  for (int i = 0; i < ANCHO * ALTO; ++i) ++destino[a.px[i]][b.px[i]];
  struct Clase {
    unsigned color, nuevo;
    long total, mayor;
  };
  std::vector<Clase> clases;
  std::map<unsigned, long> perdido;  // by the colour it went to
  for (auto& [color, cuenta] : destino) {
    Clase c{color, 0, 0, 0};
    for (auto& [nuevo, n] : cuenta) {
      c.total += n;
      if (n > c.mayor) c.mayor = n, c.nuevo = nuevo;
    }
    if (c.total < 200) continue;
    clases.push_back(c);
    for (auto& [nuevo, n] : cuenta)
      if (nuevo != c.nuevo) perdido[nuevo] += n;
  }
  std::vector<std::pair<long, unsigned>> trazos;  // the walk's colours: what gained most
  for (auto& [color, n] : perdido) trazos.push_back({n, color});
  std::sort(trazos.rbegin(), trazos.rend());
  trazos.resize(std::min<std::size_t>(trazos.size(), 2));
  std::string nombres;
  for (auto& [n, color] : trazos) {
    char t[8];
    std::snprintf(t, sizeof t, "%06x", color);
    nombres += (nombres.empty() ? "" : " y ") + std::string(t);
  }
  if (nombres.empty()) nombres = "ninguno";
  int movidas = 0, partidas = 0;
  for (const Clase& c : clases) {
    long conservado = c.mayor;
    for (auto& [n, trazo] : trazos)
      if (trazo != c.nuevo && destino[c.color].count(trazo)) conservado += destino[c.color][trazo];
    const double parte = static_cast<double>(conservado) / c.total;
    movidas += c.nuevo != c.color;
    partidas += parte < 0.9;
    std::printf("color %06x (%ld puntos) -> %06x en el %.1f%%, con el trazo (%s) en el %.1f%%\n",
                c.color, c.total, c.nuevo, 100.0 * c.mayor / c.total, nombres.c_str(), 100 * parte);
  }
  const int n = static_cast<int>(clases.size());
  if (n < 2) {
    std::printf("la imagen de antes tiene menos de dos colores con dibujo\n");
    return 1;
  }
  if (movidas == 0) {
    std::printf("ningún color cambió\n");
    return 4;
  }
  if (movidas < n) std::printf("cambiaron %d de %d colores, no todos\n", movidas, n);
  if (partidas)
    std::printf("%d colores no se conservaron como uno solo: hubo redibujo\n", partidas);
  return movidas == n && !partidas ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return uso();
  const std::string orden = argv[1];
  if (orden == "buscar" && argc == 5) {
    Display* d = abrir();
    XSetErrorHandler(anotar_error);  // windows may vanish while the tree is walked
    const long pid = std::atol(argv[2]);
    const auto limite = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(std::atof(argv[4]) * 1000));
    for (;;) {
      if (Window w = buscar(d, pid, argv[3])) {
        std::printf("%lu\n", w);
        return 0;
      }
      if (std::chrono::steady_clock::now() > limite) fallar("no aparece la ventana del programa");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if ((orden == "geometria" || orden == "encuadre") && argc == 3) {
    Display* d = abrir();
    const Window w = std::strtoul(argv[2], nullptr, 0);
    if (orden == "geometria")
      geometria(d, w);
    else
      encuadre(d, w);
    return 0;
  }
  if (orden == "icono" && argc == 4) {
    Display* d = abrir();
    std::printf("%ld\n", comparar_icono(d, std::strtoul(argv[2], nullptr, 0), argv[3]));
    return 0;
  }
  if (orden == "gestor" && argc == 3) {
    // A window manager takes over mapping before it can map anything: a window of our own,
    // mapped once it does, says it is ready. Before it starts, the window maps at once.
    Display* d = nullptr;
    for (int i = 0; i < 200 && !d; ++i) {
      d = XOpenDisplay(nullptr);
      if (!d) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!d) fallar("no se puede abrir la pantalla X");
    conexion = d;
    std::atexit(cerrar_conexion);
    const Atom comprobacion = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const auto desde = std::chrono::steady_clock::now();
    for (;;) {
      Atom tipo;
      int formato;
      unsigned long n, resto;
      unsigned char* datos = nullptr;
      const bool hay =
          XGetWindowProperty(d, DefaultRootWindow(d), comprobacion, 0, 1, False, XA_WINDOW, &tipo,
                             &formato, &n, &resto, &datos) == Success &&
          datos && n == 1;
      if (datos) XFree(datos);
      if (hay) break;
      if (ms_desde(desde) > std::atof(argv[2]) * 1000) fallar("no hay gestor de ventanas");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(d, w, StructureNotifyMask);
    // A manager still starting may drop the request to map it, so it is asked again until
    // the window shows: then the manager is in its loop, and a program's window will show.
    const auto t0 = std::chrono::steady_clock::now();
    XEvent e;
    double pedido = -1e9;
    while (!XCheckTypedWindowEvent(d, w, MapNotify, &e)) {
      if (ms_desde(t0) > std::atof(argv[2]) * 1000)
        fallar("el gestor de ventanas no muestra ventanas");
      if (ms_desde(t0) - pedido > 200) {
        XMapWindow(d, w);
        XFlush(d);
        pedido = ms_desde(t0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(d, w);
    XSync(d, False);
    return 0;
  }
  if (orden == "titulo" && argc == 3) {
    Display* d = abrir();
    std::printf("%s\n", titulo(d, std::strtoul(argv[2], nullptr, 0)).c_str());
    return 0;
  }
  if (orden == "titulos" && argc == 5) {
    // Polled in-process, so the times are good to a few milliseconds.
    Display* d = abrir();
    XSetErrorHandler(anotar_error);
    const Window w = std::strtoul(argv[2], nullptr, 0);
    const auto t0 = std::chrono::steady_clock::now();
    const double limite = std::atof(argv[4]) * 1000;
    std::string visto = "\x01";
    for (;;) {
      const std::string t = titulo(d, w);
      if (error_x) ventana_perdida();
      if (t != visto) {
        std::printf("%.1f %s\n", ms_desde(t0), t.c_str());
        std::fflush(stdout);
        visto = t;
        if (t.find(argv[3]) != std::string::npos) return 0;
      }
      if (ms_desde(t0) > limite) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (orden == "muestras" && argc == 6) {
    Display* d = abrir();
    const Window w = std::strtoul(argv[2], nullptr, 0);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    const auto t0 = std::chrono::steady_clock::now();
    const double limite = std::atof(argv[5]) * 1000;
    const Lugar l = lugar(d, w);
    // A change seen in one sample happened after the previous sample began and before this
    // one ended: both bounds go out, so a slow sample never makes changes look closer.
    long visto = -1;
    double previo = 0;
    while (ms_desde(t0) < limite) {
      const double desde = ms_desde(t0);
      const long c = leer(d, w, l, x, y, 1, 1)[0];
      if (c != visto) {
        std::printf("%.1f %.1f %06lx\n", previo, ms_desde(t0), c);
        visto = c;
      }
      previo = desde;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
  }
  if (orden == "cerrar" && argc == 3) {
    Display* d = abrir();
    const Window w = std::strtoul(argv[2], nullptr, 0);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(d, w, False, NoEventMask, &e)) fallar("no se pudo enviar el cierre");
    XSync(d, False);
    return 0;
  }
  if (orden == "foto" && argc == 4) {
    Display* d = abrir();
    escribir(capturar(d, std::strtoul(argv[2], nullptr, 0)), argv[3]);
    return 0;
  }
  if ((orden == "blancos" || orden == "fuera" || orden == "dibujo") && argc == 7) {
    const Imagen im = leer(argv[2]);
    int x, y, w, h;
    rect_arg(argv + 3, x, y, w, h);
    const unsigned f = fondo(im);
    long n = 0;
    for (int j = 0; j < ALTO; ++j)
      for (int i = 0; i < ANCHO; ++i) {
        const bool dentro = i >= x && i < x + w && j >= y && j < y + h;
        if (orden == "fuera" ? !dentro : dentro)
          n += orden == "dibujo" ? im.at(i, j) != f : blanco(im.at(i, j));
      }
    std::printf("%ld\n", n);
    return 0;
  }
  if (orden == "quedan" && argc == 8) {
    const Imagen a = leer(argv[2]), b = leer(argv[3]);
    int x, y, w, h;
    rect_arg(argv + 4, x, y, w, h);
    long antes = 0, quedan = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        if (blanco(a.at(i, j))) {
          ++antes;
          quedan += blanco(b.at(i, j));
        }
    std::printf("%ld\n", antes ? quedan * 100 / antes : 0);
    return 0;
  }
  if (orden == "distintos" && argc == 4) {
    const Imagen a = leer(argv[2]), b = leer(argv[3]);
    long n = 0;
    int arriba = ALTO, abajo = -1;
    for (int y = 0; y < ALTO; ++y)
      for (int x = 0; x < ANCHO; ++x)
        if (a.at(x, y) != b.at(x, y)) {
          ++n;
          arriba = std::min(arriba, y);
          abajo = std::max(abajo, y);
        }
    std::printf("%ld %d\n", n, n ? abajo - arriba + 1 : 0);
    return 0;
  }
  if (orden == "igual" && argc == 4) {
    const Imagen a = leer(argv[2]), b = leer_png(argv[3]);
    long n = 0;
    for (int i = 0; i < ANCHO * ALTO; ++i) n += a.px[i] != b.px[i];
    std::printf("%ld\n", n);
    return 0;
  }
  if (orden == "igual" && argc == 8) {
    const Imagen a = leer(argv[2]), b = leer_png(argv[3]);
    int x, y, w, h;
    rect_arg(argv + 4, x, y, w, h);
    long fuera = 0, dentro = 0;
    for (int j = 0; j < ALTO; ++j)
      for (int i = 0; i < ANCHO; ++i)
        if (a.at(i, j) != b.at(i, j))
          ++(i >= x && i < x + w && j >= y && j < y + h ? dentro : fuera);
    std::printf("%ld %ld\n", fuera, dentro);
    return 0;
  }
  if (orden == "paleta" && argc == 4) return paleta(leer(argv[2]), leer(argv[3]));
  if (orden == "mismos" && argc == 4) {
    const Indexada a = leer_indexada(argv[2]), b = leer_indexada(argv[3]);
    long n = 0;
    for (int i = 0; i < ANCHO * ALTO; ++i) n += a.indices[i] != b.indices[i];
    long c = static_cast<long>(std::max(a.paleta.size(), b.paleta.size()));
    for (std::size_t i = 0; i < std::min(a.paleta.size(), b.paleta.size()); ++i)
      c -= a.paleta[i] == b.paleta[i];
    std::printf("%ld %ld\n", n, c);
    return 0;
  }
  return uso();
}
