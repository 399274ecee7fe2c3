/* Appliers of the ROM patch formats the launcher accepts: IPS (3-byte
   offsets, "PATCH" .. "EOF"), IPS32 (4-byte offsets, "IPS32" .. "EEOF") and
   BPS ("BPS1" with its CRC-32 footer). A patched result is never larger than
   the console's largest medium. */
#ifndef MORV_LAUNCHER_IPS_PATCH_H
#define MORV_LAUNCHER_IPS_PATCH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An 80-minute CD of raw 2,352-byte sectors. */
#define ROM_PATCH_MAX_RESULT ((size_t)360000 * 2352)

enum { ROM_PATCH_NONE = 0, ROM_PATCH_IPS = 1, ROM_PATCH_IPS32 = 2, ROM_PATCH_BPS = 3 };

int ips_detect_format(const uint8_t *patch, size_t length);
/* 1 with a new buffer in *out (the caller frees it) and its length; 0 leaves
   both untouched. A null source is allowed only with length 0. */
int ips_apply(const uint8_t *source, size_t source_length, const uint8_t *patch, size_t patch_length, uint8_t **out,
              size_t *out_length);
int bps_apply(const uint8_t *source, size_t source_length, const uint8_t *patch, size_t patch_length, uint8_t **out,
              size_t *out_length);
/* Dispatches by format; anything unknown goes to ips_apply, which refuses it. */
int rom_patch_apply(const uint8_t *source, size_t source_length, const uint8_t *patch, size_t patch_length,
                    uint8_t **out, size_t *out_length);

#ifdef __cplusplus
}
#endif

#endif
