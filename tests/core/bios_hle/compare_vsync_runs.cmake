# Runs the vsync_query guest program through the program's start-up twice:
# with a "game.toml" that names its VSync routine and variables (the
# shortcut performs the -1 calls) and without one (the routine's own code
# runs). Both must print the same verdicts and end in the same machine (the
# cycle counts within a few cycles: the native rendition charges what the
# routine's instructions cost); only the marker the routine's own code leaves
# says which path ran.
#   cmake -DPROGRAM=<executable> -DBIOS=<kernel rom> -DEXE=<PS-X EXE> -DELF=<program elf>
#         -DNM=<nm> -DWORK=<scratch dir> -P compare_vsync_runs.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${ELF} failed")
endif()
foreach(sym vsync_routine vsync_counter vsync_gpustat_ptr vsync_timer1_ptr vsync_timer1_cache)
  if(NOT syms MATCHES "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]) [A-Za-z] ${sym}\n")
    message(FATAL_ERROR "${ELF}: no symbol ${sym}")
  endif()
  set(${sym} "0x${CMAKE_MATCH_1}")
endforeach()

set(failures "")
function(run_mode mode toml)
  set(dir ${WORK}/${mode})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/game.toml "[game]\nname = \"vsync_query\"\nexe = \"${EXE}\"\n\n[recompiler]\nseeds = \"${dir}/seeds.txt\"\n\n${toml}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PSX_RUN_DIGEST=1
                          ${PROGRAM} --headless --bios ${BIOS} --game ${dir}/game.toml
    WORKING_DIRECTORY ${dir} TIMEOUT 120 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("---- ${mode}: exit ${rc}\n${out}")
  if(NOT rc STREQUAL "0")
    list(APPEND failures "${mode}: exit status ${rc}")
  endif()
  if(out MATCHES "FAIL " OR NOT out MATCHES "PASS vsync_minus_one_returns_counter")
    list(APPEND failures "${mode}: the program's checks did not all pass")
  endif()
  string(REGEX MATCHALL "(PASS|FAIL) [^\n]*" verdicts "${out}")
  string(REGEX MATCHALL "morvathen: run digest [^\n]*" digest "${out}")
  string(REGEX MATCH "run digest cycles=([0-9]+)" unused "${out}")
  set(${mode}_cycles "${CMAKE_MATCH_1}" PARENT_SCOPE)
  list(TRANSFORM digest REPLACE "cycles=[0-9]+ " "")
  list(TRANSFORM digest REPLACE "stall=[0-9A-F]+ " "")
  if(NOT digest)
    list(APPEND failures "${mode}: no run digest")
  endif()
  set(${mode}_out "${out}" PARENT_SCOPE)
  set(${mode}_result "${verdicts};${digest}" PARENT_SCOPE)
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

run_mode(native "[load_accel.vsync_query]
func = \"${vsync_routine}\"
counter_addr = \"${vsync_counter}\"
gpustat_ptr_addr = \"${vsync_gpustat_ptr}\"
timer1_ptr_addr = \"${vsync_timer1_ptr}\"
timer1_cache_addr = \"${vsync_timer1_cache}\"
")
run_mode(guest "")

if(NOT native_out MATCHES "vsync: N\n")
  list(APPEND failures "native: the shortcut did not perform the calls")
endif()
if(NOT guest_out MATCHES "vsync: G\n")
  list(APPEND failures "guest: the routine's own code did not run")
endif()
if(NOT native_result STREQUAL guest_result)
  list(APPEND failures "the runs differ:\n    native: ${native_result}\n    guest:  ${guest_result}")
endif()
if(native_cycles AND guest_cycles)
  math(EXPR delta "${native_cycles} - ${guest_cycles}")
  if(delta GREATER 8 OR delta LESS -8)
    list(APPEND failures "cycle counts differ by ${delta}")
  endif()
endif()
if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "vsync-query shortcut changed the run:\n  ${failures}")
endif()
