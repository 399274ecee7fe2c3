/* A photosensitivity limiter for a host to run on each finished ARGB8888
   frame before presenting it: it measures each frame's average colour on a
   sample grid (every fourth pixel of every second row), counts flashes (a
   large brightness change reversing the previous one) and, when a frame
   moves too far from the last presented one, presents a partial step
   towards it instead. Frames are changed in place; the history (and its
   spare) grows on the first frame of a size and is reused after. */
#ifndef MORV_LAUNCHER_FLASH_GUARD_H
#define MORV_LAUNCHER_FLASH_GUARD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PelmoraFlashGuard {
  uint32_t *history; /* the last presented frame, rows packed */
  uint32_t *spare;   /* as large: the next frame is copied there while it is measured */
  size_t capacity;   /* pixels of each */
  int32_t width, height;
  int32_t valid;
  int32_t limit; /* largest average channel change per frame, 0..255; 0 off */
  int32_t out_b, out_g, out_r;
  int32_t prev_b, prev_g, prev_r;
  int32_t limited_run;
  int32_t direction; /* sign of the last change that reached the limit */
  int32_t hold;      /* frames in which every large change is eased */
  uint64_t frames, limited_frames, flashes;
  int32_t peak_delta;
} PelmoraFlashGuard;

typedef struct PelmoraFlashGuardStats {
  uint64_t frames;
  uint64_t limited_frames;
  uint64_t flashes;
  uint32_t peak_delta;
  uint32_t hold_active;
} PelmoraFlashGuardStats;

/* Limit 12; null when out of memory. */
PelmoraFlashGuard *pelmora_flash_guard_create(void);
void pelmora_flash_guard_destroy(PelmoraFlashGuard *g);
/* Clamped to 0..255. */
void pelmora_flash_guard_set_limit(PelmoraFlashGuard *g, int limit);
int pelmora_flash_guard_get_limit(const PelmoraFlashGuard *g);
/* The next frame starts afresh; counters and the allocation are kept. */
void pelmora_flash_guard_reset(PelmoraFlashGuard *g);
/* 1 when the guard changed the frame. */
int pelmora_flash_guard_apply(PelmoraFlashGuard *g, uint32_t *pixels, int width, int height, size_t pitch_bytes);
void pelmora_flash_guard_get_stats(const PelmoraFlashGuard *g, PelmoraFlashGuardStats *out);
/* For a frame that is eased elsewhere (on a graphics card): its sample
   averages (0..255) counted and judged as apply judges a frame; 0 when it
   is shown as it is (and kept as the history), else the easing factor k,
   1..255, for each colour byte h + (((c - h) * k) >> 8). 0 with nothing
   counted for a null guard or limit 0. */
int pelmora_flash_guard_judge(PelmoraFlashGuard *g, int blue, int green, int red);
/* The sample averages of the eased frame that was shown. */
void pelmora_flash_guard_note_shown(PelmoraFlashGuard *g, int blue, int green, int red);

#ifdef __cplusplus
}
#endif

#endif
