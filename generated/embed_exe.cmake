# Writes a C unit that embeds a PS-X EXE file as k_psx_embedded_exe and
# records it from its static initialiser.
#   cmake -DEXE=<file.exe> -DOUT=<unit.c> -P embed_exe.cmake
file(READ ${EXE} hex HEX)
string(LENGTH "${hex}" n)
if(n EQUAL 0)
  message(FATAL_ERROR "${EXE}: empty file")
endif()
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
get_filename_component(name ${EXE} NAME)
file(WRITE ${OUT}.tmp
  "/* ${name} embedded for the kernel to start; generated, do not edit. */\n"
  "#include \"core/psx_generated.h\"\n\n"
  "static const u8 k_bytes[${size}] = {\n${bytes}\n};\n\n"
  "const PsxEmbeddedExe k_psx_embedded_exe = {k_bytes, ${size}u};\n\n"
  "__attribute__((constructor)) static void psx_unit_init_exe(void) {\n"
  "  psx_unit_register_embedded_exe(&k_psx_embedded_exe);\n}\n")
file(RENAME ${OUT}.tmp ${OUT})
