#include "animacion.h"

#include <gif_lib.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "color.h"
#include "grafico.h"
#include "plataforma.h"

namespace mv::foto {

namespace {

ColorMapObject* mapa(const std::uint8_t rgb[16][3]) {
  GifColorType c[16];
  for (int i = 0; i < 16; ++i) {
    // 6-bit DAC levels to 8 bits, so 63 becomes 255, as in the PNG pictures.
    c[i].Red = ocho_bits(rgb[i][0]);
    c[i].Green = ocho_bits(rgb[i][1]);
    c[i].Blue = ocho_bits(rgb[i][2]);
  }
  return GifMakeMapObject(16, c);
}

Paleta paleta_de(const std::uint8_t rgb[16][3]) {
  Paleta p;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) p[i][k] = rgb[i][k];
  return p;
}

// A graphics control extension as EGifPutExtension writes it: the introducer, the label and
// the size, then the block of four bytes.
constexpr std::size_t CABEZA_GCE = 3, BLOQUE_GCE = 4;
constexpr std::uint8_t INTRODUCTOR = 0x21;

}  // namespace

// LZW for 4-bit pixels, code for code what giflib's own encoder emits, but with a direct table
// (one lookup per pixel) instead of giflib's hash, which costs several times more.
class Lzw {
 public:
  explicit Lzw(GifFileType* gif) : gif_(gif) {}

  void empezar() {
    reiniciar();
    acumulado_ = 0;
    nbits_acum_ = 0;
    bloque_[0] = 0;
    actual_ = -1;
    emitir(LIMPIAR);
  }

  void fila(const std::uint8_t* p, int n) {
    int i = 0;
    int actual = actual_;
    if (actual < 0) actual = p[i++];
    for (; i < n; ++i) {
      const int px = p[i];
      std::uint16_t& sig = tabla_[actual * 16 + px];
      if (sig) {
        actual = sig;
        continue;
      }
      emitir(actual);
      if (siguiente_ >= MAX_CODIGO) {
        emitir(LIMPIAR);
        reiniciar();
      } else {
        sig = static_cast<std::uint16_t>(siguiente_++);
      }
      actual = px;
    }
    actual_ = actual;
  }

  bool terminar() {
    emitir(actual_);
    emitir(FIN);
    while (nbits_acum_ > 0) {
      byte(static_cast<std::uint8_t>(acumulado_));
      acumulado_ >>= 8;
      nbits_acum_ = nbits_acum_ > 8 ? nbits_acum_ - 8 : 0;
    }
    if (bloque_[0]) vaciar();
    if (EGifPutCodeNext(gif_, nullptr) == GIF_ERROR) ok_ = false;
    return ok_;
  }

 private:
  static constexpr int LIMPIAR = 16, FIN = 17, PRIMERO = 18, MAX_CODIGO = 4095;

  void reiniciar() {
    std::memset(tabla_, 0, sizeof tabla_);  // codes below 18 never name a string: 0 is free
    siguiente_ = PRIMERO;
    bits_ = 5;
    tope_ = 32;
  }

  void emitir(int codigo) {
    acumulado_ |= static_cast<std::uint32_t>(codigo) << nbits_acum_;
    nbits_acum_ += bits_;
    while (nbits_acum_ >= 8) {
      byte(static_cast<std::uint8_t>(acumulado_));
      acumulado_ >>= 8;
      nbits_acum_ -= 8;
    }
    if (siguiente_ >= tope_ && bits_ < 12) tope_ = 1 << ++bits_;
  }

  void byte(std::uint8_t b) {
    bloque_[++bloque_[0]] = b;
    if (bloque_[0] == 255) vaciar();
  }

  void vaciar() {
    if (EGifPutCodeNext(gif_, bloque_) == GIF_ERROR) ok_ = false;
    bloque_[0] = 0;
  }

  GifFileType* gif_;
  std::uint16_t tabla_[4096 * 16];
  int siguiente_ = PRIMERO, bits_ = 5, tope_ = 32;
  std::uint32_t acumulado_ = 0;
  int nbits_acum_ = 0;
  int actual_ = -1;
  GifByteType bloque_[256];
  bool ok_ = true;
};

Animacion::Animacion() = default;

Animacion::~Animacion() {
  abandonar();
}

// giflib writes through here, into what waits for the file.
int Animacion::salida(GifFileType* gif, const std::uint8_t* datos, int n) {
  auto* a = static_cast<Animacion*>(gif->UserData);
  a->cola_.insert(a->cola_.end(), datos, datos + n);
  return n;
}

// A failure keeps its cause.
void Animacion::vaciar() {
  if (cola_.empty()) return;
  const std::size_t hecho = std::fwrite(cola_.data(), 1, cola_.size(), archivo_.flujo());
  if (hecho != cola_.size() && !error_) error_ = errno ? errno : EIO;
  cola_.clear();
}

bool Animacion::soltar(const std::uint8_t rgb[16][3]) {
  // Where giflib wrote the extension, or the file would be corrupt.
  if (cola_.size() < gce_ + CABEZA_GCE + BLOQUE_GCE || cola_[gce_] != INTRODUCTOR ||
      cola_[gce_ + 1] != GRAPHICS_EXT_FUNC_CODE) {
    if (!error_) error_ = EIO;
    return false;
  }
  double fin_ms = inicio_ms_ + retardo_ * 10.0;
  if (limitar_ && std::memcmp(rgb, anterior_, 16 * 3) != 0) {
    const Paleta p = paleta_de(rgb);
    if (parpadeo_->mostrar(p, fin_ms) != p) {
      // Whole hundredths, the GIF's unit, up to the moment the change may show.
      retardo_ += static_cast<int>(std::ceil((parpadeo_->libre_desde_ms() - fin_ms) / 10));
      fin_ms = inicio_ms_ + retardo_ * 10.0;
      parpadeo_->mostrar(p, fin_ms);
    }
  }
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;  // later frames paint over this one
  gcb.UserInputFlag = false;
  gcb.DelayTime = retardo_;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  EGifGCBToExtension(&gcb, cola_.data() + gce_ + CABEZA_GCE);
  inicio_ms_ = fin_ms;
  vaciar();
  return true;
}

bool Animacion::abrir(const std::string& ruta, int escala, bool limitar) {
  abandonar();
  escala_ = escala;
  limitar_ = limitar;
  error_ = 0;
  if (!archivo_.abrir(ruta)) {
    fallo_ = true;
    return false;
  }
  int error = 0;
  gif_ = EGifOpen(this, salida, &error);
  if (!gif_) {
    archivo_.abandonar();
    fallo_ = true;
    errno = ENOMEM;
    return false;
  }
  EGifSetGifVersion(gif_, true);
  previo_.assign(static_cast<std::size_t>(ANCHO) * ALTO, 0);
  fila_.resize(static_cast<std::size_t>(ANCHO) * escala_);
  return true;
}

bool Animacion::cuadro(int retardo) {
  if (!gif_ || fallo_) return false;
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = escribir(retardo);
  segundos_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!ok) fallo_ = true;
  return ok;
}

bool Animacion::escribir(int retardo) {
  std::uint8_t rgb[16][3];
  const std::uint64_t dac = plataforma::escrituras_dac();
  bool entero = cuadros_ == 0;
  if (entero || dac != dac_) {
    plataforma::colores(rgb);
    entero = entero || std::memcmp(rgb, anterior_, sizeof rgb) != 0;
  } else {
    std::memcpy(rgb, anterior_, sizeof rgb);
  }
  dac_ = dac;

  if (cuadros_ > 0 && !soltar(rgb)) return false;
  if (cuadros_ == 0) {
    // The first frame is a change of colours too, after the last as the animation loops.
    parpadeo_.emplace(paleta_de(rgb), 0.0);
    inicio_ms_ = 0;
    std::memcpy(global_, rgb, sizeof rgb);
    ColorMapObject* m = mapa(global_);
    const int ok = EGifPutScreenDesc(gif_, ANCHO * escala_, ALTO * escala_, 8, 0, m);
    GifFreeMapObject(m);
    if (ok == GIF_ERROR) return false;
    // Loop for ever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType bucle[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, bucle) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
      return false;
  }

  // The rectangle that changed since the previous frame; the copy is brought up to date as
  // the screen is read.
  // A whole row compares at once, and most rows have not changed.
  const std::uint8_t* pantalla = pixeles;
  int x0 = ANCHO, x1 = -1, y0 = ALTO, y1 = -1;
  for (int y = 0; y < ALTO; ++y) {
    std::uint8_t* p = &previo_[static_cast<std::size_t>(y) * ANCHO];
    const unsigned char* s = pantalla + static_cast<std::size_t>(y) * ANCHO;
    if (std::memcmp(p, s, ANCHO) == 0) continue;
    int a = 0, b = ANCHO - 1;
    while (p[a] == s[a]) ++a;
    while (p[b] == s[b]) --b;
    std::memcpy(p + a, s + a, static_cast<std::size_t>(b - a + 1));
    if (a < x0) x0 = a;
    if (b > x1) x1 = b;
    if (y < y0) y0 = y;
    y1 = y;
  }
  if (entero) {
    x0 = 0, y0 = 0, x1 = ANCHO - 1, y1 = ALTO - 1;
  } else if (x1 < 0) {
    x0 = x1 = y0 = y1 = 0;  // nothing moved: one unchanged pixel keeps the frame's timing
  }

  // Its delay goes in when the next frame comes.
  GraphicsControlBlock gcb{};
  GifByteType ext[BLOQUE_GCE];
  const std::size_t n = EGifGCBToExtension(&gcb, ext);
  gce_ = cola_.size();
  retardo_ = retardo;
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR)
    return false;

  // A frame under colours other than the global ones carries its own map.
  ColorMapObject* local = std::memcmp(rgb, global_, sizeof rgb) != 0 ? mapa(rgb) : nullptr;
  const int w = (x1 - x0 + 1) * escala_;
  const int ok =
      EGifPutImageDesc(gif_, x0 * escala_, y0 * escala_, w, (y1 - y0 + 1) * escala_, false, local);
  if (local) GifFreeMapObject(local);
  if (ok == GIF_ERROR) return false;
  if (!lzw_) lzw_ = std::make_unique<Lzw>(gif_);
  lzw_->empezar();
  for (int y = y0; y <= y1; ++y) {
    const std::uint8_t* p = &previo_[static_cast<std::size_t>(y) * ANCHO];
    if (escala_ == 1) {
      lzw_->fila(p + x0, w);
      continue;
    }
    for (int x = x0; x <= x1; ++x)
      for (int k = 0; k < escala_; ++k)
        fila_[static_cast<std::size_t>(x - x0) * escala_ + k] = p[x];
    for (int k = 0; k < escala_; ++k) lzw_->fila(fila_.data(), w);
  }
  if (!lzw_->terminar()) return false;
  std::memcpy(anterior_, rgb, sizeof rgb);
  ++cuadros_;
  return true;
}

bool Animacion::cerrar() {
  if (!gif_) {
    errno = EBADF;
    return false;
  }
  int error = 0;
  const bool vacia = cuadros_ == 0;
  // The last frame is followed by the first, as the animation loops.
  bool ok = !vacia && !fallo_ && soltar(global_);
  ok = EGifCloseFile(gif_, &error) != GIF_ERROR && ok;
  gif_ = nullptr;
  if (ok) vaciar();  // the trailer
  cola_.clear();
  ok = ok && !error_;
  if (ok) {
    ok = archivo_.terminar();
    if (!ok) error_ = errno;
  }
  if (!ok) {
    archivo_.abandonar();
    errno = error_ ? error_ : vacia ? EINVAL : EIO;
  }
  return ok;
}

void Animacion::abandonar() {
  if (gif_) {
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }
  cola_.clear();
  archivo_.abandonar();
}

}  // namespace mv::foto
