/*
 * Formats a failure reason into the caller's fixed-size record, cutting off excess text.
 */
#include "core/psx_error.h"

#include <cstdarg>
#include <cstdio>

extern "C" void psx_error_set(PsxError *e, const char *fmt, ...) {
  if (!e) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(e->text, sizeof e->text, fmt, ap);
  va_end(ap);
}
