find_package(GTest REQUIRED)
include(GoogleTest)

# morv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [ONE_CASE] [COST <seconds>]
#               [WHOLE_COST <seconds>] [WHOLE_SHARDS <n>] [PROCESSORS <n>] [SANITIZED <case>...])
# One GoogleTest binary; each TEST becomes its own ctest entry carrying LABELS,
# and <name>.whole runs the binary whole (not for a binary of ONE_CASE: its
# case already runs it whole). WHOLE_SHARDS splits that run into n processes,
# <name>.part<i>.whole, each with every n-th case: a binary of long cases then
# does not end the run alone. PROCESSORS, the cores one case keeps busy (two
# games and their launchers), makes ctest count it as that many of its jobs.
# Tests needing a display carry the label "display", Vulkan ones "vulkan".
# Its cases carry the label "case" and its whole runs the label "whole" when
# the binary runs both ways and is not "paced" (test.sh runs such cases alone
# in its optimised stage, the binary whole under the sanitizers).
# COST, about the seconds its longest case takes, makes ctest start the
# binary's cases before shorter ones: a long case started last holds the whole
# run up (a fresh build has no timings of its own to order by). WHOLE_COST,
# about the seconds a whole run (or each of its parts) takes under the
# sanitizers, orders the whole runs likewise; COST by default.
# SANITIZED names cases (Suite.Case) of a "paced" binary that run under the
# sanitizers too: there they lose the label "paced" (test.sh runs them
# alone in its sanitizer stage).
# Every case and whole run times out after MORV_TEST_TIMEOUT seconds, or
# three times its cost where that is longer: a hang fails in minutes, a
# busy machine's slowdown does not.
set(MORV_TEST_TIMEOUT 300)

# The test sources share one precompiled header of GoogleTest and the
# standard headers they use most, parsed once per tree rather than once per
# file (close to half of a test file's compile time, a third under the
# sanitizers). GCC takes it only where the file compiles under the same
# optimisation and the same predefined macros, so every test compiles with
# -O0 and -pthread, as the header does.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/morv_test_pch.cpp CONTENT "")
add_library(morv_test_pch OBJECT ${CMAKE_BINARY_DIR}/morv_test_pch.cpp)
morv_target(morv_test_pch)
target_compile_options(morv_test_pch PRIVATE -O0 -pthread)
target_link_libraries(morv_test_pch PRIVATE GTest::gtest)
target_precompile_headers(morv_test_pch PRIVATE
  <gtest/gtest.h> <algorithm> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <sstream> <string> <thread> <vector>)

# The time-out of a test of about `cost` seconds (empty: unknown, short).
function(morv_test_timeout out cost)
  set(_t ${MORV_TEST_TIMEOUT})
  if(cost)
    math(EXPR _c "3 * ${cost}")
    if(_c GREATER _t)
      set(_t ${_c})
    endif()
  endif()
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

function(morv_add_test name)
  cmake_parse_arguments(T "ONE_CASE" "COST;WHOLE_COST;WHOLE_SHARDS;PROCESSORS" "SOURCES;LIBS;LABELS;ENV;SANITIZED" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  morv_target(${name})
  # The test sources themselves at -O0: two thirds of -O1's compile time
  # (a third under the sanitizers), and the code under test comes optimised
  # from its libraries.
  target_compile_options(${name} PRIVATE -O0 -pthread)
  target_precompile_headers(${name} REUSE_FROM morv_test_pch)
  foreach(src ${T_SOURCES})
    if(src MATCHES "[.]c$")
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)  # the header is C++
    endif()
  endforeach()
  # Area libraries link at the end of the directory (morv_finish_runtime_link),
  # together with what a later morv_link_runtime names.
  get_property(_areas GLOBAL PROPERTY MORV_AREA_LIBS)
  set(_runtime)
  set(_other)
  foreach(lib ${T_LIBS})
    if(lib IN_LIST _areas)
      list(APPEND _runtime ${lib})
    else()
      list(APPEND _other ${lib})
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY MORV_RUNTIME_COLLECT ON)
  set_property(TARGET ${name} PROPERTY MORV_RUNTIME_LIBS ${_runtime})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL morv_finish_runtime_link [[${name}]])")
  target_link_libraries(${name} PRIVATE ${_other} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    MORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MORV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    MORV_OUTPUT_DIR="${MORV_OUTPUT_DIR}")
  set(_labels unit ${T_LABELS})
  set(_cost)
  if(NOT T_WHOLE_COST)
    set(T_WHOLE_COST ${T_COST})
  endif()
  if(T_WHOLE_COST)
    set(_cost COST ${T_WHOLE_COST})
  endif()
  # A binary of one case runs it whole under the sanitizers too.
  set(_case_cost ${T_COST})
  if(T_ONE_CASE AND MORV_SANITIZE)
    set(_case_cost ${T_WHOLE_COST})
  endif()
  morv_test_timeout(_case_timeout "${_case_cost}")
  morv_test_timeout(_whole_timeout "${T_WHOLE_COST}")
  list(APPEND _cost TIMEOUT ${_whole_timeout})
  if(T_PROCESSORS)
    list(APPEND _cost PROCESSORS ${T_PROCESSORS})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES FIXTURES_SETUP ${name}.cases
    TEST_LIST ${name}_cases
    DISCOVERY_TIMEOUT 60)
  # The discovered cases get their list-valued properties from a script read
  # after the discovery's own: its PROPERTIES would split a list into words.
  # A case of a binary that also runs whole carries "case", the whole run
  # "whole": the optimised stage runs the cases, the sanitizer stage the
  # whole binary. Paced binaries run only in the optimised stage, so there
  # both ways.
  set(_case_labels ${_labels})
  set(_whole_labels ${_labels})
  if(NOT T_ONE_CASE AND NOT "paced" IN_LIST T_LABELS)
    list(APPEND _case_labels case)
    list(APPEND _whole_labels whole)
  endif()
  set(_props "TIMEOUT ${_case_timeout}")
  if(T_COST)
    string(APPEND _props " COST ${T_COST}")
  endif()
  if(T_PROCESSORS)
    string(APPEND _props " PROCESSORS ${T_PROCESSORS}")
  endif()
  if(T_ENV)
    string(APPEND _props " ENVIRONMENT [==[${T_ENV}]==]")
  endif()
  # ctest adds labels to the ones a test has: the sanitized cases are left
  # out of the others' labels, not given theirs and then fewer.
  set(_sanitized)
  if(MORV_SANITIZE)
    set(_sanitized ${T_SANITIZED})
  endif()
  set(_sanitized_labels ${_case_labels})
  list(REMOVE_ITEM _sanitized_labels paced)
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_case_properties.cmake)
  file(WRITE ${_script}
       "set(_cases \${${name}_cases})\nset(_sanitized)\nset(_want [==[${_sanitized}]==])\n"
       "foreach(c IN LISTS _want)\n"
       "  list(FIND _cases \"\${c}\" _at)\n"
       "  if(NOT _at EQUAL -1)\n    list(REMOVE_AT _cases \${_at})\n    list(APPEND _sanitized \"\${c}\")\n  endif()\n"
       "endforeach()\n"
       "if(_cases)\n  set_tests_properties(\${_cases} PROPERTIES LABELS [==[${_case_labels}]==] ${_props})\nendif()\n"
       "if(_sanitized)\n"
       "  set_tests_properties(\${_sanitized} PROPERTIES LABELS [==[${_sanitized_labels}]==] ${_props})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
  if(T_ONE_CASE)
    return()
  endif()
  # The binary once more run whole, every case in one process: a reset
  # between cases must leave no trace of the one before. It starts once its
  # cases are done, as they share their scratch folders with it.
  if(NOT T_WHOLE_SHARDS)
    add_test(NAME ${name}.whole COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${name}.whole PROPERTIES LABELS "${_whole_labels}" FIXTURES_REQUIRED ${name}.cases ${_cost})
    if(T_ENV)
      set_tests_properties(${name}.whole PROPERTIES ENVIRONMENT "${T_ENV}")
    endif()
    return()
  endif()
  math(EXPR _last "${T_WHOLE_SHARDS} - 1")
  foreach(i RANGE ${_last})
    set(_part ${name}.part${i}.whole)
    add_test(NAME ${_part} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(_env ${T_ENV} GTEST_TOTAL_SHARDS=${T_WHOLE_SHARDS} GTEST_SHARD_INDEX=${i})
    set_tests_properties(${_part} PROPERTIES LABELS "${_whole_labels}" FIXTURES_REQUIRED ${name}.cases ${_cost}
                         ENVIRONMENT "${_env}")
  endforeach()
endfunction()

# morv_use_fake(<target> <area lib> <fake source>)
# Builds tests/fakes/<fake source> into the target in place of the area
# library, which its runtime link then leaves out.
function(morv_use_fake target area source)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fakes/${source})
  # Optimised even under the sanitizers (so without the tests' -O0 header):
  # at -O0 the target keeps calls and library instances that pull in the real
  # devices the fake stands for.
  target_compile_options(${target} PRIVATE -O1)
  set_property(TARGET ${target} PROPERTY DISABLE_PRECOMPILE_HEADERS ON)
  set_property(TARGET ${target} APPEND PROPERTY MORV_RUNTIME_FAKED ${area})
endfunction()

# Adds every immediate subdirectory of the current source dir that has a CMakeLists.txt.
function(morv_add_subdirs)
  file(GLOB _subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _subs)
  foreach(dir ${_subs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
