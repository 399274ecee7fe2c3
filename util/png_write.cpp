#include "util/png_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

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
bool encode(int width, int height, PngRowSource row, void *user, uint8_t *scratch, std::string &out) {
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
  for (int y = 0; y < height; y++) png_write_row(png, const_cast<png_bytep>(row(user, y, scratch)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

const uint8_t *rgb_row(void *user, int y, uint8_t *) {
  const auto *p = static_cast<const std::pair<const uint8_t *, size_t> *>(user);
  return p->first + size_t(y) * p->second;
}

}  // namespace

bool png_write_rows(const char *path, int width, int height, PngRowSource row, void *user, std::string *error) {
  if (!path || !*path) return fail(error, "(no path)", "no file name given");
  if (!row || width < 1 || height < 1) return fail(error, path, "no picture to write");
  std::string png;
  try {
    std::vector<uint8_t> scratch(size_t(width) * 3);
    if (!encode(width, height, row, user, scratch.data(), png)) return fail(error, path, "PNG encoding failed");
  } catch (const std::bad_alloc &) {
    return fail(error, path, "out of memory");
  }
  return MorvathenV4::write_file_atomically(path, png, error);
}

bool png_write_rgb(const char *path, const uint8_t *rgb, int width, int height, std::string *error) {
  std::pair<const uint8_t *, size_t> rows{rgb, size_t(width > 0 ? width : 0) * 3};
  return png_write_rows(path, width, height, rgb ? rgb_row : nullptr, &rows, error);
}
