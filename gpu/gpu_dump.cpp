// PNG dumps of VRAM and the display, through the shared PNG writer.
#include "gpu/gpu_dump.h"

#include <cstdio>
#include <string>

#include "gpu/gpu.h"
#include "util/png_write.h"
#include "util/psx_log.h"

namespace {

void set_err(PsxError *err, const char *path, const char *what) {
  psx_error_set(err, "%s: %s", path, what);
  psx_log(PSX_LOG_ERROR, "morvathen: cannot write %s: %s\n", path, what);
}

int write_rows(const char *path, int w, int h, PngRowSource row, void *user, PsxError *err) {
  std::string why;
  if (png_write_rows(path, w, h, row, user, &why)) return 1;
  psx_error_set(err, "%s", why.c_str());
  psx_log(PSX_LOG_ERROR, "morvathen: cannot write %s\n", why.c_str());
  return 0;
}

inline unsigned char widen5(unsigned v) {
  return (unsigned char)((v << 3) | (v >> 2));
}

const uint8_t *vram_row(void *, int y, uint8_t *o) {
  const u16 *p = gpu_get_vram() + (size_t)y * 1024;
  for (int x = 0; x < 1024; ++x) {
    o[3 * x] = widen5(p[x] & 31);
    o[3 * x + 1] = widen5((p[x] >> 5) & 31);
    o[3 * x + 2] = widen5((p[x] >> 10) & 31);
  }
  return o;
}

void put_rgb(uint8_t *o, u32 argb) {
  o[0] = (unsigned char)(argb >> 16);
  o[1] = (unsigned char)(argb >> 8);
  o[2] = (unsigned char)argb;
}

const uint8_t *display_row(void *user, int y, uint8_t *o) {
  const GpuDisplayInfo *d = static_cast<const GpuDisplayInfo *>(user);
  for (u32 x = 0; x < d->width; ++x) put_rgb(o + 3 * x, gpu_display_pixel_argb(d, x, (u32)y));
  return o;
}

struct ArgbPicture {
  const u32 *pixels;
  int width, stride_bytes;
};

const uint8_t *argb_row(void *user, int y, uint8_t *o) {
  const ArgbPicture *p = static_cast<const ArgbPicture *>(user);
  const u32 *row = (const u32 *)((const u8 *)p->pixels + (size_t)y * p->stride_bytes);
  for (int x = 0; x < p->width; ++x) put_rgb(o + 3 * x, row[x]);
  return o;
}

}  // namespace

extern "C" {

int gpu_dump_vram_png(const char *path, PsxError *err) {
  return write_rows(path, 1024, 512, vram_row, nullptr, err);
}

int gpu_dump_display_png(const char *path, PsxError *err) {
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  const int w = (int)d.width, h = (int)d.height;
  if (w <= 0 || h <= 0) {
    set_err(err, path ? path : "(no path)", "the display shows no lines");
    return 0;
  }
  return write_rows(path, w, h, display_row, &d, err);
}

int gpu_dump_argb_png(const char *path, const u32 *pixels, int width, int height, int stride_bytes, PsxError *err) {
  if (!pixels || width <= 0 || height <= 0 || stride_bytes < width * 4) {
    set_err(err, path ? path : "(no path)", "no picture to write");
    return 0;
  }
  ArgbPicture p{pixels, width, stride_bytes};
  return write_rows(path, width, height, argb_row, &p, err);
}

}  // extern "C"
