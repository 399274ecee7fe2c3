# Prints the circles of the fixture's core: the bus and the interrupt
# controller include each other (two files, one exported variable), nothing else.
execute_process(COMMAND ${PYTHON} ${SCRIPT} --root ${ROOT} --circles RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}, expected 0\n${out}${err}")
endif()
set(expected "circle of 2 modules, 2 files, 1 exported g_ variables: interrupts memory\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "expected:\n${expected}got:\n${out}${err}")
endif()
