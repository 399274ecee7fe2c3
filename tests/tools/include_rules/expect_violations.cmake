# Runs the include checker over the fixture tree: it must fail and name
# exactly the violating lines (a core layer's included from above among
# them, and an error buffer passed with its size outside tests/), and leave
# the known and allowed includes alone; mutable words exported beside their
# folder's list (core's, and a folder with no list), and a listed word no
# longer exported, named too, constants not; core/ and util/ reaching past
# their allow-lists, into a folder no deny rule names as well; a mod reaching
# the GPU past machine/ and the LAN lobby reaching the front end named, the
# include past machine/ that is listed left alone and the gone one named;
# prints to stderr past the log function beyond a file's listed count
# (tests/ and the log function's own excepted), a listed count above the
# file's prints and a listed file that prints no more.
execute_process(COMMAND ${PYTHON} ${SCRIPT} --root ${ROOT} --known ${ROOT}/known.txt --machine-known ${ROOT}/machine_known.txt --exported ${ROOT}/exported
                --stderr-known ${ROOT}/stderr_known.txt RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit status ${rc}, expected 1\n${out}${err}")
endif()
set(expected
  "core/interrupts.h:2: includes core/memory.h (core layer clock and interrupts must not include a higher layer)"
  "core/memory.cpp:6: includes core/psx_scheduler.h (core layer bus and memory must not include a higher layer)"
  "core/run_options.h:3: includes core/memory.h (core layer base must not include a higher layer)"
  "core/timers.h:2: exports g_fixture_lo (keep the module's state in one record, read through its functions or that record)"
  "core/timers.h:2: exports g_fixture_hi (keep the module's state in one record, read through its functions or that record)"
  "g_fixture_gone is no longer exported by core/ (drop it from ${ROOT}/exported/core.txt)"
  "gpu/gpu_state.h:3: exports g_fixture_gpu_word (keep the module's state in one record, read through its functions or that record)"
  "gpu/gpu_state.h:4: exports g_fixture_gpu_name (keep the module's state in one record, read through its functions or that record)"
  "util/crc32.cpp:4: includes core/cpu_state.h (util/ may include only util/)"
  "core/uses_device.cpp:3: includes devices/dma.h (core/ may include only core/ and util/)"
  "core/uses_device.cpp:4: includes machine/machine.h (core/ may include only core/ and util/)"
  "core/uses_netplay.cpp:5: includes netplay/psx_netplay.h (core/ may include only core/ and util/)"
  "core/uses_tool.h:4: includes tools/runner/runner_run.h (core/ may include only core/ and util/)"
  "devices/reports_error.h:2: takes char *error, size_t error_size (report failures in a PsxError)"
  "gpu/uses_front_end.h:2: includes machine/host.h (gpu/ must not include machine/)"
  "gpu/uses_front_end.h:3: includes frontend/psx_main.h (gpu/ must not include frontend/)"
  "tools/runner/uses_front_end.h:2: includes frontend/exe_dir.h (tools/runner/ must not include frontend/)"
  "mods/reads_gpu.cpp:3: includes gpu/gpu_state.h (mods/ reaches gpu/ through machine/)"
  "lobby/lan/reads_session.cpp:2: includes frontend/anything.h (lobby/ must not include frontend/)"
  "netplay/prints_new.cpp:3: prints to stderr 3 time(s) at lines 3, 4, 6 (0 known): write through psx_log (util/psx_log.h)"
  "media/prints_fewer.cpp prints to stderr 1 time(s), 2 listed (lower it in ${ROOT}/stderr_known.txt)"
  "media/prints_gone.cpp no longer prints to stderr (drop it from ${ROOT}/stderr_known.txt)"
  "known: media/disc_run.cpp includes frontend/host_warning.h"
  "gone: media/disc_run.cpp no longer includes frontend/exe_dir.h (drop it from ${ROOT}/known.txt)"
  "machine allow-list: 1 left"
  "gone: mods/reads_gpu.cpp no longer includes media/cdrom.h (drop it from ${ROOT}/machine_known.txt)"
  "include rules: 22 violation(s)")
foreach(line ${expected})
  string(FIND "${out}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing line: ${line}\noutput:\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]+\n" lines "${out}")
list(LENGTH lines n)
list(LENGTH expected m)
if(NOT n EQUAL m)
  message(FATAL_ERROR "expected ${m} lines, got ${n}:\n${out}")
endif()
