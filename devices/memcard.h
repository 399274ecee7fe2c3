/* Memory-card image files: two slots, each a raw 128 KiB image (1,024 frames
   of 128 bytes) held in memory and bound to a file, by default "card1.mcd" and
   "card2.mcd" in the card directory. Files are replaced atomically (temporary
   file, flush, rename); a file that is not exactly one regular-file image is
   never bound and never written. A card path that is a symbolic link is saved
   to the link's target (the temporary file beside the target); a link to a
   missing file is not bound. */
#ifndef MORV_DEVICES_MEMCARD_H
#define MORV_DEVICES_MEMCARD_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { MEMCARD_IMAGE_BYTES = 131072, MEMCARD_FRAME_BYTES = 128, MEMCARD_FRAMES = 1024, MEMCARD_PATH_MAX = 512 };

typedef struct MemcardSlotConfig {
  const char *slot1_path; /* may be null or empty */
  int slot1_enabled;
  const char *slot2_path;
  int slot2_enabled;
} MemcardSlotConfig;

typedef struct MemcardSummary {
  int found; /* the file could be opened */
  int valid; /* exactly one image, beginning with "MC" */
  int used;  /* directory entries in use */
  int total; /* always 15 */
  u8 used_flags[15];
  s64 mtime;
  s64 bytes_read;
} MemcardSummary;

void memcard_init_slots(const char *dir, const MemcardSlotConfig *config);
void memcard_init(const char *dir);
/* Writes a freshly formatted image in place of `image` (131,072 bytes). */
void memcard_format_image(u8 *image);
int memcard_format_file(const char *path);
int memcard_summary_path(const char *path, MemcardSummary *out);

int memcard_is_present(int slot);
int memcard_read_sector(int slot, u32 sector, u8 *out);
int memcard_write_sector(int slot, u32 sector, const u8 *data);
/* Writes a dirty slot back to its file; 0 when nothing was left unsaved. */
int memcard_flush(int slot);
void memcard_flush_all(void);

int memcard_export_raw(int slot, u8 *out);
/* Replaces the image and saves it; -1 also when the save failed. */
int memcard_import_raw(int slot, const u8 *data);
int memcard_rebind_dir(const char *dir);
int memcard_rebind_paths(const char *path1, const char *path2);
int memcard_rebind_path(int slot, const char *path);
int memcard_reload_bound(void);

int memcard_debug_info(int slot, const char **path, u8 *first_two, int *present, int *dirty);
u32 memcard_debug_read_buffer(int slot, u32 offset, u32 length, u8 *out);
/* The last binding or saving problem of a slot as one line, "" when none. */
const char *memcard_slot_error(int slot);
/* Sectors changed since the slot's file was last written: 0 when the file is
   current. Also the bound path and why the last save failed ("" when none). */
int memcard_unsaved_sectors(int slot, const char **path, const char **why);

#ifdef __cplusplus
}
#endif

#endif
