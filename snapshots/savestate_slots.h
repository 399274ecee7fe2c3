/* Save-state slot files: twelve per game, BIOS and disc, each one
   machine-state image "state_<entry>[<disc>]_slotNN.pst" with a 128 x 96
   thumbnail ".thumb" beside it, in a per-BIOS directory under the root.
   Slots are numbered 0 to 11. Every operation fails (0) before
   savestate_configure or for a slot outside 0 to 11. Files that must
   survive are written to a temporary name, flushed and renamed. Main
   thread only. */
#ifndef MORV_SNAPSHOTS_SAVESTATE_SLOTS_H
#define MORV_SNAPSHOTS_SAVESTATE_SLOTS_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAVESTATE_SLOT_COUNT 12
#define SAVESTATE_SLOT_MAX_BYTES (16u << 20)
#define SAVESTATE_PATH_MAX 511u
#define SAVESTATE_THUMB_MAGIC 0x48545350u /* "PSTH" */
#define SAVESTATE_THUMB_W 128u
#define SAVESTATE_THUMB_H 96u
#define SAVESTATE_THUMB_PIXELS (SAVESTATE_THUMB_W * SAVESTATE_THUMB_H)
#define SAVESTATE_THUMB_BYTES (12u + 4u * SAVESTATE_THUMB_PIXELS)

/* "_disc%d" in file names for disc > 0, none otherwise. */
void savestate_set_disc_scope(int disc);
/* Stores the identity every image carries and lays out the slot directory
   (created if missing; the migration of older root-level slot files into
   the per-BIOS directory runs once per root). An empty root puts slot files
   in the working directory; an empty token uses the root itself. Returns 0
   with a message, the scope unchanged, when the root or the slot directory
   would exceed 511 characters. */
int savestate_configure(const char *root, u32 bios_checksum, u32 entry_pc, const char *bios_token,
                        u32 openbios_wordsum);
/* Back to unconfigured with an empty scope (tests, shutdown). */
void savestate_slots_reset(void);
int savestate_configured(void);
const char *savestate_dir(void);
const char *savestate_root_dir(void);
const char *savestate_bios_token(void);
u32 savestate_openbios_wordsum(void);
void savestate_get_integrity(u32 *bios_checksum, u32 *entry_pc);

/* 1 and the path; 0 also for a missing buffer or one too small. */
int savestate_slot_path(int slot, char *buf, size_t cap);
int savestate_thumb_path(int slot, char *buf, size_t cap);

int savestate_slot_exists(int slot);
/* 1 and the modification time (seconds since the epoch; 0 first). */
int savestate_slot_mtime(int slot, long long *mtime);
/* 1 with a malloc'd copy of the whole file (the caller frees it); 0 for a
   missing, empty or over-16-MiB file. */
int savestate_read_slot(int slot, u8 **out, size_t *out_len);
/* The image check of the slot against this scope; reason "missing" or
   "not_configured" when it cannot be read. */
int savestate_slot_compatible(int slot, PsxError *reason);
/* Stores an image received from elsewhere as the slot file, after checking
   its header against this scope and its size against 16 MiB. */
int savestate_write_slot(int slot, const void *bytes, size_t len);
/* Writes `len` bytes to `path` through "<path>.tmp" (flushed, synced,
   renamed, the directory synced), so the file survives a power loss;
   0 leaves the old file as it was. `what` names the caller in messages. */
int savestate_write_file_atomic(const char *path, const void *bytes, size_t len, const char *what);

/* The current display scaled to 128 x 96 (0xAARRGGBB, alpha 0xFF); a
   disabled display gives `disabled_pixel` everywhere. */
void savestate_thumb_sample(u32 *pixels, u32 disabled_pixel);
int savestate_capture_thumb(int slot);
/* 1 when width is 128, height 96 and the file holds a whole thumbnail. */
int savestate_read_thumb(int slot, u32 *pixels, u32 width, u32 height);

#ifdef __cplusplus
}
#endif

#endif
