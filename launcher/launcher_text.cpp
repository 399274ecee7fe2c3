#include "launcher/launcher_text.h"

#include <cstring>

namespace {
char fold(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
}  // namespace

extern "C" void safe_copy(char *buffer, size_t size, const char *text) {
  if (!buffer || size == 0) return;
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

extern "C" int lps_streq_ci(const char *a, const char *b) {
  if (!a || !b) return 0;
  for (; *a && *b; a++, b++)
    if (fold(*a) != fold(*b)) return 0;
  return *a == *b;
}
