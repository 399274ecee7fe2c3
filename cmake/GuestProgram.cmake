# Guest (MIPS R3000A) programs, compiled with the cross toolchain as freestanding
# static code and packed into a PS-X EXE or a 512 KiB ROM image by elf2psx.

find_program(MORV_GUEST_CC mipsel-linux-gnu-gcc REQUIRED)

set(MORV_GUEST_CFLAGS
  -march=r3000 -mabi=32 -EL -mno-abicalls -fno-pic -msoft-float -G0 -mno-gpopt
  -ffreestanding -fno-builtin -fno-stack-protector -fno-asynchronous-unwind-tables
  -fno-unwind-tables -O2 -Wall -Wextra -Werror)
set(MORV_GUEST_LDFLAGS -nostdlib -nostartfiles -static -Wl,--build-id=none -Wl,-z,norelro)
set(MORV_GUEST_DIR ${CMAKE_SOURCE_DIR}/guest)
set(MORV_GUEST_OUT ${CMAKE_BINARY_DIR}/guest)

# add_guest_program(<name> KIND exe|rom SOURCES <files...> [INCLUDES <dirs...>]
#                   [LINKER_SCRIPT <file>] [NO_CRT0] [OUTPUT_DIR <dir>])
# Creates target guest_<name> producing <dir>/<name>.exe or <dir>/<name>.rom
# (default dir: build/guest). The output path is the target property GUEST_OUTPUT.
function(add_guest_program name)
  cmake_parse_arguments(G "NO_CRT0" "KIND;LINKER_SCRIPT;OUTPUT_DIR" "SOURCES;INCLUDES;DEFINES" ${ARGN})
  if(NOT G_KIND MATCHES "^(exe|rom)$")
    message(FATAL_ERROR "add_guest_program(${name}): KIND must be exe or rom")
  endif()
  if(NOT G_OUTPUT_DIR)
    set(G_OUTPUT_DIR ${MORV_GUEST_OUT})
  endif()
  if(NOT G_LINKER_SCRIPT)
    set(G_LINKER_SCRIPT ${MORV_GUEST_DIR}/lib/${G_KIND}.ld)
  endif()
  set(srcs ${G_SOURCES})
  if(NOT G_NO_CRT0)
    list(PREPEND srcs ${MORV_GUEST_DIR}/lib/crt0_${G_KIND}.S)
  endif()
  set(objdir ${MORV_GUEST_OUT}/obj/${name})
  set(incflags -I${MORV_GUEST_DIR}/lib/include)
  foreach(inc ${G_INCLUDES})
    list(APPEND incflags -I${inc})
  endforeach()
  set(defflags)
  foreach(def ${G_DEFINES})
    list(APPEND defflags -D${def})
  endforeach()
  set(objs)
  foreach(src ${srcs})
    get_filename_component(abs ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    string(REPLACE "/" "_" objname ${rel})
    set(obj ${objdir}/${objname}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
      COMMAND ${MORV_GUEST_CC} ${MORV_GUEST_CFLAGS} ${incflags} ${defflags} -MD -MF ${obj}.d -c ${abs} -o ${obj}
      DEPENDS ${abs}
      DEPFILE ${obj}.d
      COMMENT "Guest CC ${rel}"
      VERBATIM)
    list(APPEND objs ${obj})
  endforeach()
  set(elf ${objdir}/${name}.elf)
  set(out ${G_OUTPUT_DIR}/${name}.${G_KIND})
  add_custom_command(OUTPUT ${elf}
    COMMAND ${MORV_GUEST_CC} ${MORV_GUEST_CFLAGS} ${MORV_GUEST_LDFLAGS} -T ${G_LINKER_SCRIPT} ${objs} -o ${elf}
    DEPENDS ${objs} ${G_LINKER_SCRIPT}
    COMMENT "Guest LD ${name}"
    VERBATIM)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${G_OUTPUT_DIR}
    COMMAND $<TARGET_FILE:elf2psx> ${G_KIND} ${elf} ${out}
    DEPENDS ${elf} elf2psx
    COMMENT "Guest pack ${name}.${G_KIND}"
    VERBATIM)
  add_custom_target(guest_${name} ALL DEPENDS ${out})
  set_target_properties(guest_${name} PROPERTIES GUEST_OUTPUT ${out} GUEST_ELF ${elf})
endfunction()
