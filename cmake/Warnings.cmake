# Warning set shared by every host target of the project.
add_library(morv_warnings INTERFACE)
target_compile_options(morv_warnings INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wformat=2 -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:C>:-Werror=implicit-function-declaration>
  $<$<BOOL:${MORV_WERROR}>:-Werror>)

# morv_target(<target>): apply the project's warnings and sanitizer flags.
function(morv_target target)
  target_link_libraries(${target} PRIVATE morv_warnings morv_sanitizers)
endfunction()
