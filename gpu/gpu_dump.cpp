// PNG dumps of VRAM and the display, through the shared PNG writer.
#include "gpu/gpu_dump.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "util/png_write.h"
#include "util/psx_log.h"

namespace {

void set_err(PsxError *err, const char *path, const char *what) {
  psx_error_set(err, "%s: %s", path, what);
  psx_log(PSX_LOG_ERROR, "morvathen: cannot write %s: %s\n", path, what);
}

int write_rgb(const char *path, const std::vector<unsigned char> &rgb, int w, int h, PsxError *err) {
  std::string why;
  if (png_write_rgb(path, rgb.data(), w, h, &why)) return 1;
  psx_error_set(err, "%s", why.c_str());
  psx_log(PSX_LOG_ERROR, "morvathen: cannot write %s\n", why.c_str());
  return 0;
}

inline unsigned char widen5(unsigned v) {
  return (unsigned char)((v << 3) | (v >> 2));
}

}  // namespace

extern "C" {

int gpu_dump_vram_png(const char *path, PsxError *err) {
  const u16 *vram = gpu_get_vram();
  std::vector<unsigned char> rgb((size_t)1024 * 512 * 3);
  for (size_t i = 0; i < (size_t)1024 * 512; ++i) {
    const u16 p = vram[i];
    rgb[3 * i] = widen5(p & 31);
    rgb[3 * i + 1] = widen5((p >> 5) & 31);
    rgb[3 * i + 2] = widen5((p >> 10) & 31);
  }
  return write_rgb(path, rgb, 1024, 512, err);
}

int gpu_dump_display_png(const char *path, PsxError *err) {
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  const int w = (int)d.width, h = (int)d.height;
  if (w <= 0 || h <= 0) {
    set_err(err, path ? path : "(no path)", "the display shows no lines");
    return 0;
  }
  std::vector<unsigned char> rgb((size_t)w * h * 3, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const u32 argb = gpu_display_pixel_argb(&d, (u32)x, (u32)y);
      unsigned char *o = &rgb[((size_t)y * w + x) * 3];
      o[0] = (unsigned char)(argb >> 16);
      o[1] = (unsigned char)(argb >> 8);
      o[2] = (unsigned char)argb;
    }
  }
  return write_rgb(path, rgb, w, h, err);
}

int gpu_dump_argb_png(const char *path, const u32 *pixels, int width, int height, int stride_bytes, PsxError *err) {
  if (!pixels || width <= 0 || height <= 0 || stride_bytes < width * 4) {
    set_err(err, path ? path : "(no path)", "no picture to write");
    return 0;
  }
  std::vector<unsigned char> rgb((size_t)width * height * 3);
  for (int y = 0; y < height; ++y) {
    const u32 *row = (const u32 *)((const u8 *)pixels + (size_t)y * stride_bytes);
    for (int x = 0; x < width; ++x) {
      unsigned char *o = &rgb[((size_t)y * width + x) * 3];
      o[0] = (unsigned char)(row[x] >> 16);
      o[1] = (unsigned char)(row[x] >> 8);
      o[2] = (unsigned char)row[x];
    }
  }
  return write_rgb(path, rgb, width, height, err);
}

}  // extern "C"
