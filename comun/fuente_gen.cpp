// Build-time tool: turns an 8x16 PSF1 console font (already gunzipped, on stdin) into a C++
// table of 256 glyphs indexed by Latin-1 code, so the programs carry their own font.
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: fuente_gen SALIDA.cpp < fuente.psf\n");
    return 2;
  }
  std::vector<unsigned char> d;
  for (int c; (c = std::getchar()) != EOF;) d.push_back(static_cast<unsigned char>(c));
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04 || d[3] != 16) {
    std::fprintf(stderr, "fuente_gen: no es una fuente PSF1 de 8x16\n");
    return 1;
  }
  const int modo = d[2];
  const std::size_t nglifos = (modo & 1) ? 512 : 256;
  const std::size_t tabla = 4 + nglifos * 16;
  if (d.size() < tabla) {
    std::fprintf(stderr, "fuente_gen: fuente truncada\n");
    return 1;
  }
  // Latin-1 code -> glyph; without a unicode table the font is taken as already Latin-1.
  int glifo[256];
  for (int i = 0; i < 256; ++i) glifo[i] = (modo & 2) ? -1 : i;
  if (modo & 2) {
    std::size_t p = tabla;
    for (std::size_t g = 0; g < nglifos && p + 1 < d.size(); ++g) {
      bool secuencia = false;
      for (; p + 1 < d.size(); p += 2) {
        const unsigned u = d[p] | (d[p + 1] << 8);
        if (u == 0xFFFF) {
          p += 2;
          break;
        }
        if (u == 0xFFFE) secuencia = true;
        if (!secuencia && u < 256 && glifo[u] < 0) glifo[u] = static_cast<int>(g);
      }
    }
  }
  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f, "// Generated at build time from the system console font.\n");
  std::fprintf(
      f, "#include <cstdint>\nnamespace mv {\nextern const std::uint8_t fuente8x16[256][16];\n");
  std::fprintf(f, "const std::uint8_t fuente8x16[256][16] = {\n");
  for (int i = 0; i < 256; ++i) {
    std::fprintf(f, "  {");
    for (int r = 0; r < 16; ++r) {
      const int v = glifo[i] < 0 ? 0 : d[4 + static_cast<std::size_t>(glifo[i]) * 16 + r];
      std::fprintf(f, "%s0x%02x", r ? "," : "", v);
    }
    std::fprintf(f, "},\n");
  }
  std::fprintf(f, "};\n}  // namespace mv\n");
  return std::fclose(f) == 0 ? 0 : 1;
}
