# Turns a file into a C++ source that holds its bytes, so the tool carries it with no file to
# install beside it.
#   cmake -DENTRADA=ARCHIVO -DSALIDA=FUENTE.cpp -DNOMBRE=IDENTIFICADOR -P incrustar.cmake
file(READ "${ENTRADA}" hex HEX)
string(LENGTH "${hex}" cifras)
math(EXPR bytes "${cifras} / 2")
string(REGEX REPLACE "(..)" "0x\\1," datos "${hex}")
get_filename_component(nombre "${ENTRADA}" NAME)
file(WRITE "${SALIDA}.nuevo"
     "// Hecho por incrustar.cmake a partir de ${nombre}.\n"
     "#include <cstddef>\n"
     "namespace mv::foto {\n"
     "extern const unsigned char ${NOMBRE}[] = {${datos}0};\n"
     "extern const std::size_t ${NOMBRE}_largo = ${bytes};\n"
     "}  // namespace mv::foto\n")
configure_file("${SALIDA}.nuevo" "${SALIDA}" COPYONLY)
file(REMOVE "${SALIDA}.nuevo")
