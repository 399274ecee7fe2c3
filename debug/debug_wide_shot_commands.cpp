// Pictures of the widened surfaces of the native-wide mode: the displayed
// picture with its side columns, the displayed band of a whole surface and
// the whole surface, all at the renderer's internal scale.
#include <stdio.h>

#include <algorithm>
#include <string>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_shot_write.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws.h"
#include "util/psx_log.h"

namespace {

constexpr size_t kWideFullPixels = 4194304;
constexpr size_t kWideHiresPixels = 67108864;

/* The columns the native-wide mode adds to the display, both sides. */
int wide_extra() {
  return 2 * gpu_ws_native_wide_extra();
}

int backend_scale() {
  return gr_scale() < 1 ? 1 : gr_scale();
}

/* The buffer, or null with the error reply sent and its size logged. */
std::unique_ptr<u32[]> pixels_or_error(int id, const char *cmd, size_t pixels) {
  std::unique_ptr<u32[]> p = debug_shot_pixels(pixels);
  if (!p) {
    psx_log(PSX_LOG_ERROR, "morvathen: %s: cannot allocate %zu bytes of pixels\n", cmd, pixels * sizeof(u32));
    debug_reply_error(id, "alloc failed");
  }
  return p;
}

}  // namespace

void cmd_wide_shot(int id, const char *line) {
  std::string path;
  if (!debug_shot_target(id, line, "psx_wide.png", &path)) return;
  gr_sync_cpu();
  if (!gr_wide_supported()) return debug_reply_error(id, "active backend has no wide compositor");
  const int extra = wide_extra();
  if (extra <= 0) return debug_reply_error(id, "native-wide not engaged (extra=0; need a wide game frame)");
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  if (!debug_shot_display_shown(d)) return debug_reply_error(id, "display disabled");
  const int s = backend_scale();
  const int w = s * (extra + (int)d.width), h = s * (int)d.height;
  /* The renderer writes its surface's whole rows: room for them even when
     they are wider than the picture kept. */
  const size_t stride = (size_t)s * (size_t)std::max(extra + (int)d.width, ws_nw_present_width());
  std::unique_ptr<u32[]> argb = pixels_or_error(id, "wide_shot", stride * (size_t)h);
  if (!argb) return;
  if (gr_render_wide_display(argb.get(), (int)(stride * 4), (int)d.display_x, (int)d.display_y, (int)d.height) < 1)
    return debug_reply_error(id, "no wide surface for displayed buffer");
  char tail[64];
  snprintf(tail, sizeof tail, "\"width\":%d,\"height\":%d", w, h);
  debug_shot_write_reply(id, path, argb.get(), w, h, stride, tail);
}

void cmd_screenshot(int id, const char *line) {
  if (gr_wide_supported() && wide_extra() > 0) return cmd_wide_shot(id, line);
  cmd_screenshot_file(id, line);
}

void cmd_screenshot_wide_hires(int id, const char *line) {
  std::string path;
  if (!debug_shot_target(id, line, "psx_screenshot_wide_hires.png", &path)) return;
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  if (d.disabled || d.height == 0) return debug_reply_error(id, "display disabled");
  const int s = backend_scale();
  const int base_x = debug_json_get_int(line, "base_x", (int)d.display_x);
  /* Enough for the surface down to the display's last row, within 64 Mi to
     256 Mi pixels; 64 Mi otherwise. */
  const unsigned long long want = (unsigned long long)s * (unsigned long long)s * (d.display_y + d.height) *
                                  (unsigned long long)std::max(ws_nw_present_width(), 0);
  const size_t capacity = want > kWideHiresPixels && want < 4 * kWideHiresPixels ? (size_t)want : kWideHiresPixels;
  std::unique_ptr<u32[]> argb = pixels_or_error(id, "screenshot_wide_hires", capacity);
  if (!argb) return;
  int sw = 0, sh = 0;
  if (gr_wide_dump_full(argb.get(), (int)capacity, &sw, &sh, base_x) < 1 || sw <= 0)
    return debug_reply_error(id, "no wide surface (native-wide not engaged?)");
  const int top = std::max(0, s * (int)d.display_y), rows = std::min(s * (int)d.height, sh - top);
  if (rows < 1) return debug_reply_error(id, "display band outside the surface");
  char tail[96];
  snprintf(tail, sizeof tail, "\"width\":%d,\"height\":%d,\"scale\":%d,\"buffer_bytes\":%zu", sw, rows, s,
           capacity * sizeof(u32));
  debug_shot_write_reply(id, path, argb.get() + (size_t)top * (size_t)sw, sw, rows, (size_t)sw, tail);
}

void cmd_wide_full(int id, const char *line) {
  std::string path;
  if (!debug_shot_target(id, line, "psx_wide_full.png", &path)) return;
  gr_sync_cpu();
  const int base_x = debug_json_get_int(line, "base_x", 0);
  std::unique_ptr<u32[]> argb = pixels_or_error(id, "wide_full", kWideFullPixels);
  if (!argb) return;
  int sw = 0, sh = 0;
  if (gr_wide_dump_full(argb.get(), (int)kWideFullPixels, &sw, &sh, base_x) < 1 || sw <= 0 || sh <= 0)
    return debug_reply_error(id, "no wide surface (SW backend? native-wide engaged?)");
  char tail[64];
  snprintf(tail, sizeof tail, "\"width\":%d,\"height\":%d", sw, sh);
  debug_shot_write_reply(id, path, argb.get(), sw, sh, (size_t)sw, tail);
}
