// Where a person's pictures go: the pictures folder their desktop names in user-dirs.dirs,
// else their home.
#pragma once

#include <string>
#include <string_view>

namespace mv {

// The XDG_PICTURES_DIR that the text of a user-dirs.dirs names, with $HOME put in; empty when
// it names none that can be used ("$HOME/..." or an absolute path, in double quotes).
std::string imagenes_de(std::string_view user_dirs, const std::string& home);

// The pictures folder for this user: from $XDG_CONFIG_HOME/user-dirs.dirs (by default
// ~/.config/user-dirs.dirs), else the home folder. Empty, with why in problema, when that file
// is there but cannot be read: a FIFO, a device, a file far too long for what it is.
std::string carpeta_imagenes(std::string& problema);

// After a failure to make something in carpeta: ENOENT there, where the folder is plainly
// there (as in /proc), becomes EOPNOTSUPP, which is what it means.
void sin_entradas_nuevas(const std::string& carpeta);

// mkdir -p: false with errno set.
bool crear_carpetas(const std::string& ruta);

// Why a file could not be read or written, in Spanish whatever the locale: "permiso denegado".
// Every message that gives a system's reason gives it through this.
std::string causa(int error);

}  // namespace mv
