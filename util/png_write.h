/* Truecolour PNG files (screenshots, picture dumps): compressed with libpng
   in memory at its fast settings, then written to a temporary name, flushed
   and renamed, so a failed write leaves no file behind. */
#ifndef MORV_UTIL_PNG_WRITE_H
#define MORV_UTIL_PNG_WRITE_H

#include <cstdint>
#include <string>

/* `rgb` is width x height x 3 bytes, rows top to bottom, no padding. True
   written; false with a sentence naming the file in `error` (when given) on
   bad arguments, an encoding failure or any failed write. */
bool png_write_rgb(const char *path, const uint8_t *rgb, int width, int height, std::string *error);

/* The same for a picture made a row at a time: `row` returns row `y` (top to
   bottom) as width x 3 bytes, its own or written into `scratch` (width x 3
   bytes), so no whole RGB copy of the picture is needed. */
typedef const uint8_t *(*PngRowSource)(void *user, int y, uint8_t *scratch);
bool png_write_rows(const char *path, int width, int height, PngRowSource row, void *user, std::string *error);

#endif
