/* Truecolour PNG files of the screenshots: compressed with libpng in memory,
   then written to a temporary name, flushed and renamed, so a failed write
   leaves no file behind. */
#ifndef MORV_FRONTEND_PNG_WRITE_H
#define MORV_FRONTEND_PNG_WRITE_H

#include <stddef.h>
#include <stdint.h>

#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

/* `rgb` is width x height x 3 bytes, rows top to bottom, no padding. 1
   written; 0 with a sentence naming the file in `err` (when given) on bad
   arguments, an encoding failure or any failed write. */
int png_write_rgb(const char *path, const uint8_t *rgb, int width, int height, PsxError *err);

#ifdef __cplusplus
}
#endif

#endif
