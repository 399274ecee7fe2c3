# Prints the fixture's mutable exported words per folder (core's three, the
# GPU's two; constants not counted) and its include arrows between folders,
# each pair that includes both ways once.
execute_process(COMMAND ${PYTHON} ${SCRIPT} --root ${ROOT} --report RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}, expected 0\n${out}${err}")
endif()
string(CONCAT expected
  "globals core: 3\n"
  "globals gpu: 2\n"
  "arrow core -> devices: 1\n"
  "arrow core -> machine: 1\n"
  "arrow core -> netplay: 1\n"
  "arrow core -> tools: 1\n"
  "arrow core -> util: 1\n"
  "arrow frontend -> tools: 1\n"
  "arrow gpu -> frontend: 1\n"
  "arrow gpu -> machine: 1\n"
  "arrow lobby -> frontend: 1\n"
  "arrow machine -> core: 1\n"
  "arrow machine -> devices: 1\n"
  "arrow machine -> gpu: 1\n"
  "arrow machine -> media: 1\n"
  "arrow media -> frontend: 1\n"
  "arrow mods -> gpu: 1\n"
  "arrow mods -> machine: 1\n"
  "arrow netplay -> core: 1\n"
  "arrow tools -> frontend: 1\n"
  "arrow tools -> machine: 1\n"
  "arrow util -> core: 1\n"
  "both ways core <-> machine: 1 and 1\n"
  "both ways core <-> netplay: 1 and 1\n"
  "both ways core <-> util: 1 and 1\n"
  "both ways frontend <-> tools: 1 and 1\n"
  "both ways gpu <-> machine: 1 and 1\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "expected:\n${expected}got:\n${out}${err}")
endif()
