/* Absolute canonical paths (symbolic links, "." and ".." resolved). */
#ifndef MORV_OVERLAYS_OVERLAY_PATH_CANON_H
#define MORV_OVERLAYS_OVERLAY_PATH_CANON_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 with the canonical path in out; 0 for a missing or empty path, a
   buffer of one byte or less, or a result that does not fit. */
int overlay_path_canonicalize(const char *path, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
