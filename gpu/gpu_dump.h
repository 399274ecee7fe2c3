/* PNG pictures of VRAM and of the displayed frame, for tests and debugging.
   Each returns 1, or 0 with a message naming the file in err. */
#ifndef MORV_GPU_GPU_DUMP_H
#define MORV_GPU_GPU_DUMP_H

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The whole 1024 x 512 VRAM, each 5-bit channel widened to 8 bits. */
int gpu_dump_vram_png(const char *path, PsxError *err);
/* The displayed picture as GpuDisplayInfo describes it (15- or 24-bit). */
int gpu_dump_display_png(const char *path, PsxError *err);
/* Any 0xFFRRGGBB picture, rows stride_bytes apart (e.g. a hires read-out). */
int gpu_dump_argb_png(const char *path, const u32 *pixels, int width, int height, int stride_bytes, PsxError *err);

#ifdef __cplusplus
}
#endif

#endif
