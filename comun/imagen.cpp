/*
 * Writes and reads 8-bit, non-interlaced PNG files with libpng. On the way out, guardar_png turns
 * an indexed screen into a palette form, and escribir_png sends its rows through escribir into a
 * temporary file. On the way back, leer_png loads the bytes and descifrar_png decodes them from
 * memory. A libpng failure long-jumps to the setjmp in escribir or descifrar, so the vectors those
 * two work on belong to their callers, where the jump cannot skip a destructor.
 */
#include "imagen.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "color.h"
#include "grafico.h"
#include "lectura.h"
#include "provisional.h"

namespace mv {

namespace {

// libpng reports through these: the cause is kept from errno, and libpng's own messages,
// which are English, never reach the user.
struct Destino {
  // Borrowed from the Provisional in escribir_png, which is declared first and so outlives this.
  std::FILE* f;
  int error = 0;
  uLong suma = crc32(0, nullptr, 0);  // of what was written
};

void escribir_datos(png_structp png, png_bytep datos, png_size_t n) {
  auto* d = static_cast<Destino*>(png_get_io_ptr(png));
  if (std::fwrite(datos, 1, n, d->f) != n) {
    // Set before the jump, or escribir would report the failed write as ENOMEM; EIO stands in when
    // errno is 0.
    d->error = errno ? errno : EIO;
    png_longjmp(png, 1);
  }
  d->suma = crc32(d->suma, datos, static_cast<uInt>(n));
}

void vaciar(png_structp) {}  // the file is flushed once, when it is put in place

// libpng requires that an error handler not return, so this jumps to the setjmp of the running
// escribir or descifrar.
[[noreturn]] void fallo(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void aviso(png_structp, png_const_charp) {}

int tipo_libpng(FormaPng::Tipo t) {
  return t == FormaPng::PALETA ? PNG_COLOR_TYPE_PALETTE
         : t == FormaPng::RGB  ? PNG_COLOR_TYPE_RGB
                               : PNG_COLOR_TYPE_RGB_ALPHA;
}

// texto and paleta are libpng's copies of the form's, made before the jump can be taken.
bool escribir(Destino& d, const FormaPng& forma,
              const std::function<const std::uint8_t*(int)>& fila, std::vector<png_text>& texto,
              std::vector<png_color>& paleta) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fallo, aviso);
  if (!png) {
    d.error = ENOMEM;
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    d.error = ENOMEM;
    return false;
  }
  // Zero on the first pass; a jump from fallo or escribir_datos comes back here with 1, and both
  // libpng structs are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (!d.error) d.error = ENOMEM;  // libpng's only other failure here is memory
    return false;
  }
  png_set_write_fn(png, &d, escribir_datos, vaciar);
  // Set here rather than left to libpng's defaults where a kind of file needs them fixed.
  if (forma.compresion >= 0) png_set_compression_level(png, forma.compresion);
  if (forma.filtro_arriba) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(forma.ancho),
               static_cast<png_uint_32>(forma.alto), 8, tipo_libpng(forma.tipo), PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (forma.tipo == FormaPng::PALETA)
    png_set_PLTE(png, info, paleta.data(), static_cast<int>(paleta.size()));
  if (!texto.empty()) png_set_text(png, info, texto.data(), static_cast<int>(texto.size()));
  png_write_info(png, info);
  // Rows are asked for once, from the top down, and libpng is done with one before the next, so
  // fila may hand back the same buffer every time.
  for (int y = 0; y < forma.alto; ++y) png_write_row(png, fila(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct Origen {
  const std::string& bytes;
  std::size_t leidos = 0;
};

void leer_datos(png_structp png, png_bytep datos, png_size_t n) {
  auto* o = static_cast<Origen*>(png_get_io_ptr(png));
  // Compares what is left, which cannot wrap because leidos never passes the size: with 100 bytes
  // and 90 read, asking for 12 finds 10 and jumps.
  if (o->bytes.size() - o->leidos < n) png_longjmp(png, 1);
  std::memcpy(datos, o->bytes.data() + o->leidos, n);
  o->leidos += n;
}

// Everything png holds is made before the jump can be taken, and only grown after it.
bool descifrar(png_structp png, png_infop info, Origen& o, Png& p) {
  // Nothing is released here: descifrar_png destroys the structs whether this succeeds or fails.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &o, leer_datos);
  png_read_info(png, info);
  const int tipo = png_get_color_type(png, info);
  // Refuses grey, interlaced and other depths, so that a row takes ancho * bytes_pixel() bytes,
  // the size the buffer below assumes.
  if (png_get_bit_depth(png, info) != 8 ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
      (tipo != PNG_COLOR_TYPE_PALETTE && tipo != PNG_COLOR_TYPE_RGB &&
       tipo != PNG_COLOR_TYPE_RGB_ALPHA))
    return false;
  FormaPng& f = p.forma;
  f.tipo = tipo == PNG_COLOR_TYPE_PALETTE ? FormaPng::PALETA
           : tipo == PNG_COLOR_TYPE_RGB   ? FormaPng::RGB
                                          : FormaPng::RGBA;
  f.ancho = static_cast<int>(png_get_image_width(png, info));
  f.alto = static_cast<int>(png_get_image_height(png, info));
  png_colorp pal = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &pal, &n) & PNG_INFO_PLTE)
    for (int i = 0; i < n; ++i) f.paleta.push_back({pal[i].red, pal[i].green, pal[i].blue});
  // A 640-pixel RGB row takes 640 * 3 = 1920 bytes, so row 2 starts at byte 3840.
  const std::size_t ancho_fila = static_cast<std::size_t>(f.ancho) * f.bytes_pixel();
  p.pixeles.resize(ancho_fila * f.alto);
  for (int y = 0; y < f.alto; ++y) png_read_row(png, &p.pixeles[ancho_fila * y], nullptr);
  // Reads on to the closing chunk, so text stored after the pixels is found below and a file cut
  // short there still fails.
  png_read_end(png, info);
  png_textp texto = nullptr;
  const int nt = png_get_text(png, info, &texto, nullptr);
  // Copied into strings because libpng frees its own when descifrar_png destroys info.
  for (int i = 0; i < nt; ++i) f.textos.push_back({texto[i].key, texto[i].text});
  return true;
}

}  // namespace

long escribir_png(const std::string& ruta, const FormaPng& forma,
                  const std::function<const std::uint8_t*(int)>& fila, bool reemplazar,
                  std::uint32_t* suma) {
  // Checked before a temporary file is opened; a PNG palette holds 1 to 256 colours.
  if (forma.ancho < 1 || forma.alto < 1 ||
      (forma.tipo == FormaPng::PALETA && (forma.paleta.empty() || forma.paleta.size() > 256))) {
    errno = EINVAL;
    return -1;
  }
  Provisional archivo;
  if (!archivo.abrir(ruta)) return -1;
  // libpng keeps pointers to the texts, which outlive the write here.
  std::vector<png_text> texto(forma.textos.size());
  for (std::size_t i = 0; i < forma.textos.size(); ++i) {
    texto[i].compression = PNG_TEXT_COMPRESSION_NONE;
    texto[i].key = const_cast<char*>(forma.textos[i].clave.c_str());
    texto[i].text = const_cast<char*>(forma.textos[i].valor.c_str());
    texto[i].text_length = forma.textos[i].valor.size();
  }
  std::vector<png_color> paleta;
  for (const auto& c : forma.paleta) paleta.push_back({c[0], c[1], c[2]});
  Destino d{archivo.flujo()};
  if (!escribir(d, forma, fila, texto, paleta)) {
    archivo.abandonar();
    // Set after abandonar, whose own calls could change errno.
    errno = d.error;
    return -1;
  }
  const long bytes = std::ftell(archivo.flujo());
  if (bytes < 0 || !archivo.terminar(reemplazar)) return -1;
  // Filled in only on success, so a failed write leaves the caller's value alone.
  if (suma) *suma = static_cast<std::uint32_t>(d.suma);
  return bytes;
}

bool descifrar_png(const std::string& bytes, Png& png) {
  // Cleared first because descifrar appends to the palette and texts, which would pile up in a
  // reused Png.
  png = Png{};
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fallo, aviso);
  png_infop info = p ? png_create_info_struct(p) : nullptr;
  Origen o{bytes};
  const bool ok = info && descifrar(p, info, o, png);
  png_destroy_read_struct(&p, info ? &info : nullptr, nullptr);
  // A jump midway can leave the form and some rows filled in; the caller gets an empty Png
  // instead.
  if (!ok) png = Png{};
  return ok;
}

bool leer_png(const std::string& ruta, Png& png, std::size_t maximo) {
  const Leido l = leer_archivo(ruta, maximo);
  if (l.error) {
    errno = l.error;
    return false;
  }
  if (!descifrar_png(l.texto, png)) {
    errno = EINVAL;
    return false;
  }
  return true;
}

std::vector<TextoPng> receta_png(const std::string& programa, long long reloj, long long pasos) {
  std::vector<TextoPng> t{{"programa", programa}};
  if (reloj >= 0) t.push_back({"reloj", std::to_string(reloj)});
  if (pasos >= 0) t.push_back({"pasos", std::to_string(pasos)});
  t.push_back({"versi\xF3n", MORVELA_VERSION});  // Latin-1, as PNG keywords are
  return t;
}

// With "morvela5", 7 and 100 this gives "morvela5-reloj7-pasos100.png".
std::string nombre_receta(const std::string& programa, long long reloj, long long pasos) {
  return programa + "-reloj" + std::to_string(reloj) + "-pasos" + std::to_string(pasos) + ".png";
}

bool guardar_png(const std::string& ruta, const std::uint8_t* indices,
                 const plataforma::Paleta& paleta, int escala, const std::vector<TextoPng>& textos,
                 bool reemplazar) {
  if (escala < 1) {
    errno = EINVAL;
    return false;
  }
  FormaPng forma;
  forma.tipo = FormaPng::PALETA;
  forma.ancho = ANCHO * escala;
  forma.alto = ALTO * escala;
  for (const auto& c : paleta)
    forma.paleta.push_back({ocho_bits(c[0]), ocho_bits(c[1]), ocho_bits(c[2])});
  forma.textos = textos;
  // Each screen row widened once, and given escala times.
  std::vector<std::uint8_t> fila(static_cast<std::size_t>(ANCHO) * escala);
  // No row has this number, so the first call fills the buffer.
  int hecha = -1;
  const auto dar = [&](int y) -> const std::uint8_t* {
    // With escala 3, output rows 0 to 2 share screen row 0 and row 3 brings in row 1; pixel x
    // fills bytes 3x to 3x + 2.
    if (y / escala != hecha) {
      hecha = y / escala;
      for (int x = 0; x < ANCHO; ++x)
        for (int k = 0; k < escala; ++k)
          fila[static_cast<std::size_t>(x) * escala + k] =
              indices[static_cast<std::size_t>(hecha) * ANCHO + x];
    }
    return fila.data();
  };
  return escribir_png(ruta, forma, dar, reemplazar) >= 0;
}

}  // namespace mv
