# Runs one guest test program twice, through generated code and through the
# interpreter alone, and requires the same end-of-run digest (final CPU
# record, RAM and scratchpad digests, cycle count) from both.
# A program that runs for a number of frames (its folder's expect.txt says
# "frames N") stops after them in both runs.
# -DRUNNER= -DBIOS= -DEXE= -DWORK= -DTEST_DIR=
set(_frames "")
if(EXISTS ${TEST_DIR}/expect.txt)
  file(STRINGS ${TEST_DIR}/expect.txt _frame_lines REGEX "^frames[ \t]+[0-9]+")
  if(_frame_lines)
    string(REGEX REPLACE "^frames[ \t]+([0-9]+).*" "\\1" _n "${_frame_lines}")
    set(_frames --frames ${_n})
  endif()
endif()
set(_digests "")
foreach(mode generated interp)
  set(_out ${WORK}/${mode})
  file(REMOVE_RECURSE ${_out})
  file(MAKE_DIRECTORY ${_out})
  set(_args --bios ${BIOS} --exe ${EXE} --out ${_out} ${_frames})
  if(mode STREQUAL "interp")
    list(APPEND _args --interp)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PSX_RUN_DIGEST=1 ${RUNNER} ${_args}
                  WORKING_DIRECTORY ${_out} OUTPUT_VARIABLE _stdout ERROR_VARIABLE _stderr RESULT_VARIABLE _rc
                  TIMEOUT 300)
  string(REGEX MATCHALL "morvathen: run digest [^\n]*" _lines "${_stdout}")
  if(NOT _lines)
    message(FATAL_ERROR "${mode} run (exit ${_rc}) printed no run digest\n${_stdout}\n${_stderr}")
  endif()
  string(REPLACE ";" "\n" _text "${_lines}")
  list(APPEND _digests "${_text}")
  file(WRITE ${_out}/digest.txt "${_text}\n")
endforeach()
list(GET _digests 0 _generated)
list(GET _digests 1 _interp)
if(NOT _generated STREQUAL _interp)
  message(FATAL_ERROR "generated code and the interpreter end in different states:\n"
                      "generated:\n${_generated}\ninterpreter:\n${_interp}")
endif()
