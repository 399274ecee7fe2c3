#include "util/png_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

#include "util/atomic_file.h"

namespace {

bool fail(std::string *error, const char *path, const char *what) {
  if (error) *error = std::string(path) + ": " + what;
  return false;
}

void append(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), size);
}

void no_flush(png_structp) {}

/* Encodes into `out`; false when libpng reports an error (allocation included). */
bool encode(const uint8_t *rgb, int width, int height, std::string &out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  /* Fast settings: one filter and a low level keep a 4x frame well within a
     quarter second and still far smaller than the raw image. */
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const size_t stride = size_t(width) * 3;
  for (int y = 0; y < height; y++) png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool png_write_rgb(const char *path, const uint8_t *rgb, int width, int height, std::string *error) {
  if (!path || !*path) return fail(error, "(no path)", "no file name given");
  if (!rgb || width < 1 || height < 1) return fail(error, path, "no picture to write");
  std::string png;
  try {
    if (!encode(rgb, width, height, png)) return fail(error, path, "PNG encoding failed");
  } catch (const std::bad_alloc &) {
    return fail(error, path, "out of memory");
  }
  return MorvathenV4::write_file_atomically(path, png, error);
}
