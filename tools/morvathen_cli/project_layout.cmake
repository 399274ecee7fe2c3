# The build's own generate-and-rebuild project: the build folder, above the
# program's bin/, is the project the setup host finds from the executable. It
# holds game.toml and bios/ (links to the program's), the project tool and the
# recompiler under morvathen/, the sources this build generated (generated/
# and morvathen/generated/, so a fresh build counts as generated), a
# toolchain pack, and the product's CMake project, whose psx-runtime target
# relinks the program here (morvathen_product) over the project's units.
set(_project ${CMAKE_BINARY_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/morvathen_cli.py ${_project}/morvathen/morvathen_cli.py COPYONLY)
file(CREATE_LINK ${CMAKE_BINARY_DIR}/tools/psxrecomp ${_project}/morvathen/psxrecomp SYMBOLIC)
file(CREATE_LINK bin/game.toml ${_project}/game.toml SYMBOLIC)
file(CREATE_LINK bin/bios ${_project}/bios SYMBOLIC)

# The units as the project tool writes them, split as the build splits them.
set(_game_dir ${MORV_GENERATED_OUT}/programs/SLUS_007.43)
morv_unit_parts(_game_units ${_game_dir} SLUS_007.43 12)
list(APPEND _game_units ${_game_dir}/SLUS_007.43_dispatch.c)
morv_unit_parts(_bios_units ${MORV_GENERATED_OUT}/bios OpenBIOS 16)
list(APPEND _bios_units ${MORV_GENERATED_OUT}/bios/OpenBIOS_dispatch.c)
set(_layout_marks ${_project}/generated/SLUS_007.43_dispatch.c ${_project}/morvathen/generated/OpenBIOS_dispatch.c
    ${_project}/morvathen/generated/OpenBIOS_full.c)
add_custom_command(OUTPUT ${_layout_marks}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_project}/generated ${_project}/morvathen/generated ${_project}/morvathen/listings
  COMMAND ${CMAKE_COMMAND} -E copy ${_game_units} ${_project}/generated
  COMMAND ${CMAKE_COMMAND} -E copy ${_bios_units} ${_project}/morvathen/generated
  COMMAND ${CMAKE_COMMAND} -E copy ${MORV_KERNEL_LISTING} ${_project}/morvathen/listings/OpenBIOS.listing
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/guest/demo/seeds.txt ${_project}/morvathen/listings/SLUS_007.43.listing
  COMMAND ${CMAKE_COMMAND} -DOUT=${_project}/morvathen/generated/OpenBIOS_full.c -DUNIT=OpenBIOS -DPARTS=16
          -P ${CMAKE_CURRENT_LIST_DIR}/write_full_unit.cmake
  DEPENDS ${_game_units} ${_bios_units} ${MORV_KERNEL_LISTING} ${CMAKE_SOURCE_DIR}/guest/demo/seeds.txt
          ${CMAKE_CURRENT_LIST_DIR}/write_full_unit.cmake
  COMMENT "Lay out the program's generate-and-rebuild project"
  VERBATIM)
# The portable toolchain pack of this machine's own cmake, clang and lld, for
# the setup wizard's toolchain step (nothing is downloaded here).
set(_pack ${_project}/toolchain_pack/cmake-clang-v1-linux-x64.zip)
add_custom_command(OUTPUT ${_pack}
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/toolchain_pack/make_toolchain_pack.sh ${_project}/toolchain_pack 1.0.14
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/toolchain_pack/make_toolchain_pack.sh
  COMMENT "Pack the portable toolchain"
  VERBATIM)
add_custom_target(psx_project_layout ALL DEPENDS ${_layout_marks} ${_pack})
add_dependencies(morvathen psx_project_layout)

# The product: the program linked over the units the project's psx-runtime
# target stages in product/units (never built by default).
set(_stage ${CMAKE_BINARY_DIR}/product/units)
morv_unit_parts(_product_units ${_stage} SLUS_007.43 12)
morv_unit_parts(_product_bios ${_stage} OpenBIOS 16)
list(APPEND _product_units ${_stage}/SLUS_007.43_dispatch.c ${_product_bios} ${_stage}/OpenBIOS_dispatch.c)
set_source_files_properties(${_product_units} PROPERTIES GENERATED TRUE)
add_library(psx_product_units STATIC EXCLUDE_FROM_ALL ${_product_units})
morv_target(psx_product_units)
target_include_directories(psx_product_units PUBLIC ${CMAKE_SOURCE_DIR})
# The product's optimisation, the generated units' by default; a test build
# that only relaunches into its product may compile it faster.
set(MORV_PRODUCT_OPT "${MORV_GENERATED_OPT}" CACHE STRING "optimisation of the generate-and-rebuild product's units")
target_compile_options(psx_product_units PRIVATE ${MORV_PRODUCT_OPT})
set_target_properties(psx_product_units PROPERTIES JOB_POOL_COMPILE heavy)
add_executable(morvathen_product EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/frontend/main.cpp)
morv_target(morvathen_product)
target_link_libraries(morvathen_product PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,psx_product_units>" psx_machine)
set_target_properties(morvathen_product PROPERTIES ENABLE_EXPORTS ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/product)
set(MORV_PRODUCT_STAGE ${_stage})
set(MORV_PRODUCT_EXE ${CMAKE_BINARY_DIR}/product/morvathen_product)
configure_file(${CMAKE_CURRENT_LIST_DIR}/product_project.cmake.in ${_project}/CMakeLists.txt @ONLY)
