/* The machine-state image: a 36-byte header and one section per registered
   state section, each behind a 16-byte section header. File images compress
   every section of 256 bytes or more with zlib level 1; raw images (rewind,
   rollback, self-check) are never compressed and copy row-tracked sections
   (VRAM) through a mirror, only the rows changed since the last raw image.
   All integers are little-endian.

   A reader accepts only an image of this build and machine (generated-code
   identity, ABI tag, BIOS identity, entry address, memory layout), walks and
   inflates every section and validates all of them before it applies any:
   a refused image leaves the machine as it was. */
#ifndef MORV_SNAPSHOTS_SAVESTATE_H
#define MORV_SNAPSHOTS_SAVESTATE_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/safe_point.h"
#include "core/state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BOOT_STATE_MAGIC 0x50535842u /* "BXSP" */
#define BOOT_STATE_VERSION 7u        /* 8 with the mod-memory section */
#define BOOT_STATE_VERSION_MOD_MEMORY 8u
#define BOOT_STATE_ABI_TAG 25u
#define BOOT_STATE_CODEGEN_VERSION 13u
#define BOOT_STATE_RAM_8MB_COOKIE 0x384D4252u
#define BOOT_STATE_HEADER_BYTES 36u
#define BOOT_STATE_SECTION_HEADER_BYTES 16u
#define BOOT_STATE_MAX_BYTES (64u << 20)
#define BOOT_STATE_COMPRESS_MIN 256u

typedef struct BootStateHeader {
  u32 magic;
  u32 version;
  u32 bios_checksum;
  u32 entry_pc;
  u32 codegen_hash;
  u32 abi_tag;
  u32 codegen_version;
  u32 section_count;
  u32 layout_cookie;
} BootStateHeader;

typedef struct BootStateSectionHeader {
  u32 id;
  u32 compressed; /* 0: the payload is the data; 1: u32 data length, then one zlib stream */
  u64 length;     /* payload bytes after this header */
} BootStateSectionHeader;

/* The header this machine writes and expects (memory layout cookie included). */
BootStateHeader boot_state_header_for(u32 bios_checksum, u32 entry_pc);

/* Writers. Each returns 1, or 0 with nothing left behind (no file, null
   buffer, length 0). The caller owns and frees (free) a returned buffer. The
   machine must stand at a safe point (or not run at all). `cpu` is the
   machine's record, whose words the CPU section already holds. */
int boot_state_save(const CPUState *cpu, u32 bios_checksum, u32 entry_pc, const char *path);
/* The one-shot boot capture: `boot_state_set_capture` arms it (the path cut
   to 511 characters; empty disarms); the first `boot_state_trigger_capture`
   after that (the game-start mark) writes the image as `boot_state_save`
   does and disarms it, whether or not the file could be written. */
void boot_state_set_capture(const char *path, u32 bios_checksum, u32 entry_pc);
void boot_state_trigger_capture(CPUState *cpu);
int boot_state_save_buffer(const CPUState *cpu, u32 bios_checksum, u32 entry_pc, u8 **out, size_t *out_len);
/* Raw image in a buffer of exactly its length. */
int boot_state_save_buffer_raw(const CPUState *cpu, u32 bios_checksum, u32 entry_pc, u8 **out, size_t *out_len);
/* Raw image into the caller's buffer (a recycled snapshot: no fresh pages
   to fault in; only the pages that differ from what it holds are written).
   1 with *len the image's length; 0 with *len the length needed when `cap`
   is too small (nothing written then), or 0 on failure. */
int boot_state_save_raw_into(const CPUState *cpu, u32 bios_checksum, u32 entry_pc, u8 *buf, size_t cap, size_t *len);
/* Raw image over the older raw image of old_len bytes in buf, in place:
   only the bytes that differ are written, and each differing 64-byte block
   is noted in `changes` (its old bytes, at its offset in buf, in rising
   order) before it is overwritten. 0 with *len the new length and nothing
   written when the new image is not old_len bytes long; 0 on failure (the
   noted blocks may then have been overwritten). */
int boot_state_save_raw_update(const CPUState *cpu, u32 bios_checksum, u32 entry_pc, u8 *buf, size_t old_len,
                               size_t *len, const PsxStateChanges *changes);

/* 1 when 36 <= len <= 64 MiB; copies the nine header words. */
int boot_state_parse_header(const void *buf, size_t len, BootStateHeader *out);
/* 1 when the header fits this build and machine; else 0 and the reasons,
   joined by "," (reason may be NULL). */
int boot_state_check_buffer(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, PsxError *reason);
void boot_state_append_reason(char *text, size_t cap, const char *reason);

/* Everything of a load but the apply: header check, section walk, size
   checks, inflation, and every section's validation. 1 when the image would
   load; the sections then stay readable, in registry order, through
   boot_state_decoded until the next decode. Touches no machine state. */
int boot_state_decode(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, PsxError *reason);
const PsxStateBlob *boot_state_decoded(u32 *count);

/* Inside a state request (psx_state_request): decodes and applies the image
   to the machine and `cpu`, then resumes the guest at the loaded pc (no
   return). Returns 0, the machine untouched and the reason logged, when the
   image is refused. */
int boot_state_load_buffer(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, CPUState *cpu);
int boot_state_load(const char *path, u32 bios_checksum, u32 entry_pc, CPUState *cpu);
/* The same apply without the resume (psx_state_apply_here's rule: the
   caller resumes at cpu->pc, or loads what it saved at this very point);
   1 when applied, 0 refused with the reason. */
int boot_state_apply_buffer(const void *buf, size_t len, u32 bios_checksum, u32 entry_pc, CPUState *cpu,
                            PsxError *reason);

/* Row mirror statistics of the last raw image: rows the module reported
   changed (512 when all were copied without tracking), and whether only
   those rows were copied. */
u32 boot_state_last_vram_dirty_rows(void);
int boot_state_last_vram_incremental(void);
/* The next raw image copies every row again. */
void boot_state_vram_mirror_reset(void);

#ifdef __cplusplus
}
#endif

#endif
