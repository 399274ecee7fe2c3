/*
 * Formats in two passes, measuring and then writing; the second needs its own va_list copy because
 * the first consumes the original.
 */
#include "recomp_text.h"

#include <cstdarg>
#include <cstdio>

namespace recomp {

std::string fmt(const char *f, ...) {
  va_list ap, again;
  va_start(ap, f);
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, f, ap);
  va_end(ap);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, f, again);
  va_end(again);
  return out;
}

}  // namespace recomp
