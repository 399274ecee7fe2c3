/*
 * Resolves a path with realpath into a local buffer first, so out is left untouched unless the
 * whole result fits.
 */
#include "overlays/overlay_path_canon.h"

#include <climits>
#include <cstdlib>
#include <cstring>

extern "C" int overlay_path_canonicalize(const char *path, char *out, size_t size) {
  if (!path || !*path || !out || size <= 1) return 0;
  char resolved[PATH_MAX];
  if (!realpath(path, resolved)) return 0;
  const size_t n = std::strlen(resolved);
  if (n + 1 > size) return 0;
  std::memcpy(out, resolved, n + 1);
  return 1;
}
