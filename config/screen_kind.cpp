/*
 * Finds a screen kind by exact, case-sensitive match; the list's order fixes the codes, so
 * "composite" yields 2.
 */
#include "config/screen_kind.h"

#include <cstring>

extern "C" int screen_kind_from_name(const char *name, u32 *kind, int fallback) {
  if (!name || !kind) return 0;
  static const char *const names[4] = {"raw", "crt", "composite", "trinitron"};
  for (u32 i = 0; i < 4; ++i) {
    if (std::strcmp(name, names[i]) == 0) {
      *kind = i;
      return 1;
    }
  }
  return fallback;
}
