#include "imagen.h"

#include <png.h>

#include <cerrno>
#include <cstdio>

#include "grafico.h"
#include "provisional.h"

namespace mv {

namespace {

// libpng reports through these: the cause is kept from errno, and libpng's own messages,
// which are English, never reach the user.
struct Destino {
  std::FILE* f;
  int error = 0;
};

void escribir_datos(png_structp png, png_bytep datos, png_size_t n) {
  auto* d = static_cast<Destino*>(png_get_io_ptr(png));
  if (std::fwrite(datos, 1, n, d->f) != n) {
    d->error = errno ? errno : EIO;
    png_longjmp(png, 1);
  }
}

void vaciar(png_structp) {}  // the file is flushed once, when it is put in place

[[noreturn]] void fallo(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void aviso(png_structp, png_const_charp) {}

bool escribir(Destino& d, const std::uint8_t* px, const plataforma::Paleta& rgb, int escala,
              std::vector<png_text>& texto) {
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
  std::vector<png_byte> fila(static_cast<std::size_t>(ANCHO) * escala);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (!d.error) d.error = ENOMEM;  // libpng's only other failure here is memory
    return false;
  }
  png_set_write_fn(png, &d, escribir_datos, vaciar);
  png_set_IHDR(png, info, ANCHO * escala, ALTO * escala, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color paleta[16];
  for (int c = 0; c < 16; ++c) {
    // 6-bit DAC levels to 8 bits, so 63 becomes 255.
    paleta[c].red = static_cast<png_byte>(rgb[c][0] << 2 | rgb[c][0] >> 4);
    paleta[c].green = static_cast<png_byte>(rgb[c][1] << 2 | rgb[c][1] >> 4);
    paleta[c].blue = static_cast<png_byte>(rgb[c][2] << 2 | rgb[c][2] >> 4);
  }
  png_set_PLTE(png, info, paleta, 16);
  if (!texto.empty()) png_set_text(png, info, texto.data(), static_cast<int>(texto.size()));
  png_write_info(png, info);
  for (int y = 0; y < ALTO; ++y) {
    for (int x = 0; x < ANCHO; ++x)
      for (int k = 0; k < escala; ++k)
        fila[static_cast<std::size_t>(x) * escala + k] =
            static_cast<png_byte>(px[static_cast<std::size_t>(y) * ANCHO + x]);
    for (int k = 0; k < escala; ++k) png_write_row(png, fila.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<TextoPng> receta_png(const std::string& programa, long long reloj, long long pasos) {
  std::vector<TextoPng> t{{"programa", programa}};
  if (reloj >= 0) t.push_back({"reloj", std::to_string(reloj)});
  if (pasos >= 0) t.push_back({"pasos", std::to_string(pasos)});
  t.push_back({"versi\xF3n", MORVELA_VERSION});  // Latin-1, as PNG keywords are
  return t;
}

std::string nombre_receta(const std::string& programa, long long reloj, long long pasos) {
  return programa + "-reloj" + std::to_string(reloj) + "-pasos" + std::to_string(pasos) + ".png";
}

bool guardar_png(const std::string& ruta, const std::uint8_t* pixeles,
                 const plataforma::Paleta& paleta, int escala, const std::vector<TextoPng>& textos,
                 bool reemplazar) {
  if (escala < 1) {
    errno = EINVAL;
    return false;
  }
  Provisional archivo;
  if (!archivo.abrir(ruta)) return false;
  // libpng keeps pointers to the texts, which outlive the write here.
  std::vector<png_text> texto(textos.size());
  for (std::size_t i = 0; i < textos.size(); ++i) {
    texto[i].compression = PNG_TEXT_COMPRESSION_NONE;
    texto[i].key = const_cast<char*>(textos[i].clave.c_str());
    texto[i].text = const_cast<char*>(textos[i].valor.c_str());
    texto[i].text_length = textos[i].valor.size();
  }
  Destino d{archivo.flujo()};
  if (!escribir(d, pixeles, paleta, escala, texto)) {
    archivo.abandonar();
    errno = d.error;
    return false;
  }
  return archivo.terminar(reemplazar);
}

}  // namespace mv
