# Writes a copy of a text file with every {symbol} replaced by the symbol's
# address from a guest ELF, as 0x%08X text (a game configuration naming
# guest functions by symbol).
#   cmake -DNM=<nm> -DELF=<elf> -DIN=<template> -DOUT=<file> -P resolve_symbols.cmake
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${ELF} failed")
endif()
file(READ ${IN} text)
while(text MATCHES "{([A-Za-z0-9_]+)}")
  set(sym ${CMAKE_MATCH_1})
  if(NOT syms MATCHES "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]) [A-Za-z] ${sym}\n")
    message(FATAL_ERROR "${IN}: symbol ${sym} not in ${ELF}")
  endif()
  string(TOUPPER ${CMAKE_MATCH_1} addr)
  string(REPLACE "{${sym}}" "0x${addr}" text "${text}")
endwhile()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
