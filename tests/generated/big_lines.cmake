# Writes the lines "00000" to "09999", each ended by LF (60,000 bytes).
#   cmake -DOUT=<file> -P big_lines.cmake
set(text "")
foreach(n RANGE 0 9999)
  string(LENGTH "${n}" len)
  math(EXPR pad "5 - ${len}")
  string(REPEAT "0" ${pad} zeros)
  string(APPEND text "${zeros}${n}\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
