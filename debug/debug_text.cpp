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
    out.resize(at + (size_t)n + 1);
    va_start(ap, format);
    vsnprintf(&out[at], (size_t)n + 1, format, ap);
    va_end(ap);
    out.resize(at + (size_t)n);
  } catch (...) {
    return 0;
  }
  return 1;
}
