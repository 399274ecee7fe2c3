#include "util/psx_log.h"

#include <cstdio>

extern "C" void psx_log_v(PsxLogLevel level, const char *fmt, va_list ap) {
  (void)level;
  std::vfprintf(stderr, fmt, ap);
}

extern "C" void psx_log(PsxLogLevel level, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  psx_log_v(level, fmt, ap);
  va_end(ap);
}
