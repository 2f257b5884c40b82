// Where PrtSc puts its pictures: the pictures folder named in user-dirs.dirs.
#include "carpetas.h"

#include <gtest/gtest.h>

namespace {

TEST(Carpetas, LaDeImagenesDeUserDirs) {
  struct Caso {
    const char* texto;
    const char* carpeta;  // empty: none named, the home is used
  };
  const Caso casos[] = {
      // As xdg-user-dirs-update writes it.
      {"# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Imágenes\"\n"
       "XDG_VIDEOS_DIR=\"$HOME/Vídeos\"\n",
       "/home/ana/Imágenes"},
      {"XDG_PICTURES_DIR=\"/srv/fotos/\"\n", "/srv/fotos"},
      {"  XDG_PICTURES_DIR=\"$HOME/Mis \\\"fotos\\\"\"  # dichas\n", "/home/ana/Mis \"fotos\""},
      // The home itself means the folder is not set: the home is used.
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ana"},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/ana"},
      // The last one counts, as when the shell reads the file.
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ana/b"},
      // Forms no tool writes, which could only be guessed at.
      {"XDG_PICTURES_DIR=\"fotos\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOMEfotos\"\n", ""},
      {"XDG_PICTURES_DIR=$HOME/fotos\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/sin cerrar\n", ""},
      {"#XDG_PICTURES_DIR=\"$HOME/Imágenes\"\n", ""},
      {"XDG_PICTURES_DIRS=\"$HOME/x\"\nXDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n", ""},
      {"", ""},
  };
  for (const Caso& k : casos)
    EXPECT_EQ(mv::imagenes_de(k.texto, "/home/ana"), k.carpeta) << k.texto;
}

}  // namespace
