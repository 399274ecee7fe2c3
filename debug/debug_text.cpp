/*
 * Appends printf-style text to a growing string, and uses that to write the 32 CPU registers as a
 * JSON member.
 */
#include "debug/debug_text.h"

#include <stdarg.h>
#include <stdio.h>

int debug_text_appendf(std::string &out, const char *format, ...) {
  char local[512];
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(local, sizeof local, format, ap);
  va_end(ap);
  if (n < 0) return 0;
  try {
    if ((size_t)n < sizeof local) {
      out.append(local, (size_t)n);
      return 1;
    }
    const size_t at = out.size();
    // The extra character is for the terminator vsnprintf writes; the second resize removes it.
    out.resize(at + (size_t)n + 1);
    // The first pass used up the argument list, so it must be started again.
    va_start(ap, format);
    vsnprintf(&out[at], (size_t)n + 1, format, ap);
    va_end(ap);
    out.resize(at + (size_t)n);
  } catch (...) {
    return 0;
  }
  return 1;
}

// gpr must hold 32 values in register number order.
void debug_text_append_regs(std::string &out, const uint32_t *gpr) {
  static const char *const names[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                        "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                        "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
  out += "\"regs\":{";
  for (int i = 0; i < 32; i++) debug_text_appendf(out, "%s\"%s\":\"0x%08X\"", i ? "," : "", names[i], gpr[i]);
  out += "}";
}
