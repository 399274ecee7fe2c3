# Runs a guest test program through its runner with the lockstep modes on and
# checks their reports. No leader hook is emitted, so neither mode records:
# the per-function mode counts every entry into compiled game code inside its
# window as unhandled and every other as disabled, the per-block mode checks
# nothing, and the run itself is the same as without them.
#   cmake -DRUNNER=<guest_test_x> -DBIOS=<kernel rom> -DEXE=<program exe> -DWORK=<scratch dir>
#         -P lockstep_run.cmake
cmake_minimum_required(VERSION 3.25)

set(func_keys found kind frame entry pc addr interp_expected compiled_actual reg segments_checked skipped_irq
    skipped_overflow skipped_unhandled skipped_conflict skipped_disabled window trace_ops replay_ops steps div_idx
    trace)
set(block_keys found kind frame block pc addr interp_expected compiled_actual reg blocks_checked window div_idx trace)

# Runs the runner with the environment `env`; sets <prefix>_rc, <prefix>_out.
function(run prefix)
  set(dir ${WORK}/${prefix})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${RUNNER} --bios ${BIOS} --exe ${EXE} --out ${dir}/out
    WORKING_DIRECTORY ${dir} TIMEOUT 120 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("---- ${prefix}: exit ${rc}")
  set(${prefix}_rc ${rc} PARENT_SCOPE)
  set(${prefix}_out "${out}" PARENT_SCOPE)
endfunction()

function(fail text)
  message(SEND_ERROR "${text}")
endfunction()

# The report after "psxrun: lockstep <which> " in `out`, its keys checked.
function(report out which keys var)
  if(NOT out MATCHES "psxrun: lockstep ${which} ([^\n]*)")
    fail("no ${which} report in:\n${out}")
    set(${var} "{}" PARENT_SCOPE)
    return()
  endif()
  set(json "${CMAKE_MATCH_1}")
  string(JSON n LENGTH "${json}")  # fails the script unless it is JSON
  string(REGEX MATCHALL "\"[a-z_]+\":" names "${json}")
  string(REGEX REPLACE "[\":]" "" names "${names}")
  if(NOT names STREQUAL keys)
    fail("${which} report keys ${names}, expected ${keys}")
  endif()
  set(${var} "${json}" PARENT_SCOPE)
endfunction()

function(expect json key value)
  string(JSON v GET "${json}" ${key})
  if(NOT v STREQUAL value)
    fail("\"${key}\" is ${v}, expected ${value} in ${json}")
  endif()
endfunction()

function(digest out var)
  string(REGEX MATCH "psxrun: sha256 ram [0-9a-f]+" d "${out}")
  set(${var} "${d}" PARENT_SCOPE)
endfunction()

# Every entry into compiled game code is counted once, under one reason.
function(entries json var)
  set(sum 0)
  foreach(k segments_checked skipped_irq skipped_overflow skipped_unhandled skipped_conflict skipped_disabled)
    string(JSON v GET "${json}" ${k})
    math(EXPR sum "${sum} + ${v}")
  endforeach()
  set(${var} ${sum} PARENT_SCOPE)
endfunction()

run(plain)
if(NOT plain_rc EQUAL 0 OR plain_out MATCHES "psxrun: lockstep" OR NOT plain_out MATCHES ", ([0-9]+) frames,")
  fail("plain run: exit ${plain_rc}, or a lockstep report without a lockstep mode:\n${plain_out}")
endif()
set(frames ${CMAKE_MATCH_1})
digest("${plain_out}" plain_ram)

# Both windows over the whole run.
run(whole PSX_LOCKSTEP_FUNC_FRAMES=0-1000000 PSX_LOCKSTEP_BLOCK_FRAMES=0-1000000)
report("${whole_out}" function "${func_keys}" f)
report("${whole_out}" block "${block_keys}" b)
foreach(kv found=0 kind=none entry=0x00000000 segments_checked=0 skipped_overflow=0 skipped_disabled=0 trace_ops=0
           replay_ops=0 steps=0 div_idx=-1 "window=[ 0, 1000000 ]" "trace=[]")
  string(REGEX MATCH "^([a-z_]+)=(.*)$" _ "${kv}")
  expect("${f}" ${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
string(JSON unhandled GET "${f}" skipped_unhandled)
entries("${f}" total)
if(unhandled LESS 1)
  fail("no entry into compiled code counted as unhandled: ${f}")
endif()
set(quiet "{\"found\":0,\"kind\":\"none\",\"frame\":0,\"block\":\"0x00000000\",\"pc\":\"0x00000000\",\"addr\":\"0x00000000\",\"interp_expected\":\"0x00000000\",\"compiled_actual\":\"0x00000000\",\"reg\":0,\"blocks_checked\":0,\"window\":[0,1000000],\"div_idx\":-1,\"trace\":[]}")
if(NOT b STREQUAL quiet)
  fail("block report ${b}, expected ${quiet}")
endif()
digest("${whole_out}" whole_ram)
if(NOT whole_rc EQUAL 0 OR NOT whole_ram STREQUAL plain_ram OR whole_ram STREQUAL "")
  fail("the lockstep run differs: exit ${whole_rc}, ${whole_ram} vs ${plain_ram}")
endif()

# A window after the run: the same entries, none let in.
run(after PSX_LOCKSTEP_FUNC_FRAMES=1000000-2000000)
report("${after_out}" function "${func_keys}" f)
expect("${f}" skipped_unhandled 0)
expect("${f}" skipped_conflict 0)
entries("${f}" n)
if(NOT n EQUAL total)
  fail("window after the run: ${n} entries counted, expected ${total}: ${f}")
endif()
if(after_out MATCHES "psxrun: lockstep block")
  fail("a block report without its window")
endif()

# A window from the run's last frame but one splits them.
math(EXPR lo "${frames} - 1")
run(split PSX_LOCKSTEP_FUNC_FRAMES=${lo}-1000000)
report("${split_out}" function "${func_keys}" f)
expect("${f}" window "[ ${lo}, 1000000 ]")
string(JSON d GET "${f}" skipped_disabled)
string(JSON u GET "${f}" skipped_unhandled)
entries("${f}" n)
if(d LESS 1 OR u LESS 1 OR NOT n EQUAL total)
  fail("window from frame ${lo}: ${d} disabled, ${u} unhandled, ${n} in all; expected both above 0 and ${total}")
endif()

# Bad window text is refused before the run, naming the variable.
run(bad PSX_LOCKSTEP_FUNC_FRAMES=9-3)
if(bad_rc EQUAL 0 OR NOT bad_out MATCHES "PSX_LOCKSTEP_FUNC_FRAMES takes frames LO-HI")
  fail("bad window: exit ${bad_rc}:\n${bad_out}")
endif()
file(REMOVE_RECURSE ${WORK})
