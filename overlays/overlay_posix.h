/* The native overlay cache on disk: module file names, segment directories,
   the directory walk, and opening a module file only when it is safe to run
   in-process. */
#ifndef MORV_OVERLAYS_OVERLAY_POSIX_H
#define MORV_OVERLAYS_OVERLAY_POSIX_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OverlayScanEntry {
  char name[40];
  char path[768];
  u32 region;
  u32 image_checksum;
  s64 modified;
} OverlayScanEntry;

typedef int (*OverlayScanVisitor)(const OverlayScanEntry *entry, void *ctx);

/* "RRRRRRRR_CCCCCCCC.so" or "RRRRRRRR_CCCCCCCC_XXXXXXXX.so" (hex, any case):
   1 with the region and image checksum (either out may be null). */
int psx_overlay_cache_name_parse(const char *name, u32 *region, u32 *image_checksum);
/* Module files of one directory, in the order the system lists them; the
   visitor's nonzero result ends the walk. The number seen, 0 when the
   directory cannot be opened. */
int psx_overlay_posix_scan_cache_dir(const char *dir, OverlayScanVisitor visitor, void *ctx);
/* 1 and the name of another "cg" tag directory under tier_dir that directly
   holds a module file. */
int psx_overlay_posix_find_other_cache_tag(const char *tier_dir, const char *expected_tag, char *out, size_t size);
/* Segment of a module file by its parent directory: "seg-kuseg" (any case)
   0x00000000, "seg-kseg1" 0xA0000000, else 0x80000000. */
u32 cache_seg_from_path(const char *path);
/* 1 when a component of path (separators '/' and '\\') equals name, ignoring case. */
int path_component_eq(const char *path, const char *name);

/* Opens a module with immediate binding, refusing a file that is not a
   regular file owned by this user or that group or others may write; err
   gets the reason (the loader's text, or why it was refused). */
void *psx_overlay_posix_open_trusted(const char *path, PsxError *err);
/* Closes a module opened by psx_overlay_posix_open_trusted. */
void psx_overlay_posix_close_trusted(void *library);
/* The module's function for a manifest entry: "func_%08X". */
void *psx_overlay_posix_library_entry(void *library, u32 entry);

#ifdef __cplusplus
}
#endif

#endif
