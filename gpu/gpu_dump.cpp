// PNG dumps of VRAM and the display, through the shared PNG writer.
#include "gpu/gpu_dump.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "util/png_write.h"
#include "util/psx_log.h"

namespace {

// Writes pictures as PNG one row at a time. Each entry point checks its input where needed and
// passes write_rows a row callback with a pointer to its source, and the callback fills the given
// buffer with RGB bytes. The display and ARGB sources are locals of the entry point, so their
// callbacks may run only during that call. A failure returns 0, with the message both in err and
// in the log.
void set_err(PsxError *err, const char *path, const char *what) {
  psx_error_set(err, "%s: %s", path, what);
  psx_log(PSX_LOG_ERROR, "morvathen: cannot write %s: %s\n", path, what);
}

int write_rows(const char *path, int w, int h, PngRowSource row, void *user, PsxError *err) {
  std::string why;
  if (png_write_rows(path, w, h, row, user, &why)) return 1;
  // The writer's text is used whole; no path is put in front as set_err does.
  psx_error_set(err, "%s", why.c_str());
  psx_log(PSX_LOG_ERROR, "morvathen: cannot write %s\n", why.c_str());
  return 0;
}

/* One 5-bit channel widened to 8 bits (the top bits repeated below). */
struct Widen5 {
  unsigned char v[32];
  constexpr Widen5() : v() {
    // Repeating the top bits reaches the full range: 31 becomes 255, 16 becomes 132 and 0 stays 0.
    for (unsigned i = 0; i < 32; i++) v[i] = (unsigned char)((i << 3) | (i >> 2));
  }
};
constexpr Widen5 kWiden5;

const uint8_t *vram_row(void *user, int y, uint8_t *o) {
  const u16 *p = static_cast<const u16 *>(user) + (size_t)y * 1024;
  for (int x = 0; x < 1024; ++x) {
    const unsigned c = p[x];
    o[3 * x] = kWiden5.v[c & 31];
    o[3 * x + 1] = kWiden5.v[(c >> 5) & 31];
    o[3 * x + 2] = kWiden5.v[(c >> 10) & 31];
  }
  return o;
}

void put_rgb(uint8_t *o, u32 argb) {
  o[0] = (unsigned char)(argb >> 16);
  o[1] = (unsigned char)(argb >> 8);
  o[2] = (unsigned char)argb;
}

struct DisplayPicture {
  GpuDisplayInfo info;
  // Must hold info.width entries before the first row is asked for.
  std::vector<u32> argb;  // one row
};

const uint8_t *display_row(void *user, int y, uint8_t *o) {
  DisplayPicture *d = static_cast<DisplayPicture *>(user);
  // Equal width and count make the sampling one to one.
  gpu_display_sample_row_argb(&d->info, (u32)y, d->info.width, d->info.width, d->argb.data());
  for (u32 x = 0; x < d->info.width; ++x) put_rgb(o + 3 * x, d->argb[x]);
  return o;
}

struct ArgbPicture {
  const u32 *pixels;
  int width, stride_bytes;
};

const uint8_t *argb_row(void *user, int y, uint8_t *o) {
  const ArgbPicture *p = static_cast<const ArgbPicture *>(user);
  // The stride is in bytes and may include padding, so the step is taken on a byte pointer.
  const u32 *row = (const u32 *)((const u8 *)p->pixels + (size_t)y * p->stride_bytes);
  for (int x = 0; x < p->width; ++x) put_rgb(o + 3 * x, row[x]);
  return o;
}

}  // namespace

extern "C" {

int gpu_dump_vram_png(const char *path, PsxError *err) {
  return write_rows(path, 1024, 512, vram_row, gpu_get_vram(), err);
}

int gpu_dump_display_png(const char *path, PsxError *err) {
  DisplayPicture d;
  gpu_get_display_info(&d.info);
  const int w = (int)d.info.width, h = (int)d.info.height;
  // A vertical range wholly outside the visible lines gives height 0.
  if (w <= 0 || h <= 0) {
    set_err(err, path ? path : "(no path)", "the display shows no lines");
    return 0;
  }
  d.argb.resize((size_t)w);
  return write_rows(path, w, h, display_row, &d, err);
}

int gpu_dump_argb_png(const char *path, const u32 *pixels, int width, int height, int stride_bytes, PsxError *err) {
  // A stride shorter than a row, negative ones included, is refused.
  if (!pixels || width <= 0 || height <= 0 || stride_bytes < width * 4) {
    set_err(err, path ? path : "(no path)", "no picture to write");
    return 0;
  }
  ArgbPicture p{pixels, width, stride_bytes};
  return write_rows(path, width, height, argb_row, &p, err);
}

}  // extern "C"
