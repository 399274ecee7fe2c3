// Screenshots of the display and of VRAM; every file goes below the debug
// folder (debug_shot_write.h).
#include <stdio.h>

#include <string>
#include <vector>

#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_shot_write.h"
#include "debug/debug_text.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_gl_renderer.h"

// Tries the OpenGL picture first and falls back to reading the display pixel by pixel at 1x. The
// fallback also serves 24-bit display, a large buffer that cannot be had, and a read that returns
// nothing.
void cmd_screenshot_file(int id, const char *line) {
  std::string path;
  if (!debug_shot_target(id, line, "psx_screenshot.png", &path)) return;
  gr_sync_cpu();
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  if (!debug_shot_display_shown(d)) return debug_reply_error(id, "display disabled");
  // Bounds the picture and so the buffers: a width of 800 is cut to 640.
  const int w = (int)(d.width > 640 ? 640 : d.width), h = (int)(d.height > 512 ? 512 : d.height);
  std::vector<u32> argb;
  char tail[64];
  /* The OpenGL renderer's picture at its internal resolution. */
  const int s = gr_scale() < 1 ? 1 : gr_scale();
  // At scale 2 a 320 by 240 display needs 640 by 480, or 307200 pixels. The product is formed in
  // size_t, so it does not overflow int.
  if (gl_renderer_active() && !d.depth24 && debug_text_reserve(argb, (size_t)s * w * (size_t)s * h)) {
    argb.resize((size_t)s * w * (size_t)s * h);
    int sw = 0, sh = 0;
    if (gl_renderer_read_display_hires((int)d.display_x, (int)d.display_y, w, h, argb.data(), (int)argb.size(), &sw,
                                       &sh) > 0) {
      // The size the renderer reports is used, as row length too, not the one computed from the
      // scale.
      snprintf(tail, sizeof tail, "\"width\":%d,\"height\":%d", sw, sh);
      return debug_shot_write_reply(id, path, argb.data(), sw, sh, (size_t)sw, tail);
    }
  }
  if (!debug_text_reserve(argb, (size_t)w * (size_t)h)) return debug_reply_error(id, "alloc failed");
  // May shrink the buffer left by the OpenGL attempt; old pixels do not matter, since the loop
  // writes every entry.
  argb.resize((size_t)w * (size_t)h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) argb[(size_t)y * w + x] = gpu_display_pixel_argb(&d, (u32)x, (u32)y);
  snprintf(tail, sizeof tail, "\"width\":%d,\"height\":%d", w, h);
  debug_shot_write_reply(id, path, argb.data(), w, h, (size_t)w, tail);
}

void cmd_screenshot_hires(int id, const char *line) {
  std::string path;
  if (!debug_shot_target(id, line, "psx_screenshot_hires.png", &path)) return;
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  if (!debug_shot_display_shown(d)) return debug_reply_error(id, "display disabled");
  // Unlike cmd_screenshot_file this has no pixel by pixel path to fall back on, so 24-bit display
  // is refused.
  if (d.depth24) return debug_reply_error(id, "24bpp scanout (unsupported)");
  int scale = gr_scale() < 1 ? 1 : gr_scale();
  const int w = (int)(d.width > 640 ? 640 : d.width), h = (int)(d.height > 512 ? 512 : d.height);
  std::vector<u32> argb;
  if (!debug_text_reserve(argb, (size_t)scale * w * (size_t)scale * h)) return debug_reply_error(id, "alloc failed");
  argb.assign((size_t)scale * w * (size_t)scale * h, 0);
  // The row length is given in bytes, four per pixel, but the capacity in pixels.
  const int filled = gr_render_display_hires(argb.data(), scale * w * 4, (int)argb.size(), (int)d.display_x,
                                             (int)d.display_y, w, h);
  // Anything short of a full picture is discarded and drawn again at 1x. With scale 4 and 320 by
  // 240, fewer than 1228800 pixels lead here, and the reply then says scale 1.
  if (filled < scale * w * scale * h) {
    scale = 1;
    argb.assign((size_t)w * h, 0);
    if (gr_render_display(argb.data(), w * 4, (int)argb.size(), (int)d.display_x, (int)d.display_y, w, h) < w * h)
      return debug_reply_error(id, "no display surface");
  }
  char tail[80];
  snprintf(tail, sizeof tail, "\"width\":%d,\"height\":%d,\"scale\":%d", scale * w, scale * h, scale);
  debug_shot_write_reply(id, path, argb.data(), scale * w, scale * h, (size_t)(scale * w), tail);
}

/* Rows y..y+239 of VRAM columns x..x+511; y wraps at row 512. */
void cmd_dump_buffer(int id, const char *line) {
  std::string path;
  if (!debug_shot_target(id, line, "psx_buffer.png", &path)) return;
  // The mask also brings negative values into range, so -1 becomes 511. From 400 the dump takes
  // rows 400 to 511 and then 0 to 127.
  const u32 y = (u32)debug_json_get_int(line, "y", 0) & 511u;
  int x = debug_json_get_int(line, "x", 0);
  // VRAM is 1024 columns wide, so 512 is the last start at which all 512 columns fit.
  x = x < 0 ? 0 : x > 512 ? 512 : x;
  gr_sync_cpu();
  // Describes a made-up display at the chosen column. Its zeroed display_y lets the loop pass VRAM
  // rows directly, and the depth flag stays off whatever the real display uses.
  GpuDisplayInfo d{};
  d.display_x = (u32)x;
  d.width = 512;
  d.height = 240;
  std::vector<u32> argb((size_t)512 * 240);
  for (u32 r = 0; r < 240; r++)
    for (u32 c = 0; c < 512; c++) argb[(size_t)r * 512 + c] = gpu_display_pixel_argb(&d, c, (y + r) & 511u);
  char tail[48];
  snprintf(tail, sizeof tail, "\"x\":%d,\"y\":%u", x, y);
  debug_shot_write_reply(id, path, argb.data(), 512, 240, 512, tail);
}

void cmd_present_shot(int id, const char *line) {
  char requested[512];
  debug_json_get_str(line, "path", requested, sizeof requested);
  std::string full;
  const char *reason = nullptr;
  const char *name = requested[0] ? requested : "psx_present_shot.png";
  // Resolving gives the refusal and the full path for the reply; the host is passed the relative
  // name.
  if (!debug_files_resolve(name, nullptr, &full, &reason)) return debug_reply_error(id, reason);
  const DebugServerHost &host = debug_host();
  // Read before the capture is queued, so the reply carries the number from before this request,
  // to compare with what cmd_present_shot_seq gives later.
  const unsigned seq = host.present_shot_seq ? host.present_shot_seq() : 0;
  if (!host.present_shot || !host.present_shot(name))
    return debug_reply_error(id, "present_shot unavailable (headless, or the Vulkan backend which has no present readback)");
  // "staged" says the capture is only queued; the file need not exist yet when this reply arrives.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"staged\":true,\"seq\":%u}", id,
                        debug_shot_escaped(full).c_str(), seq);
}

void cmd_present_shot_seq(int id, const char *) {
  // A host without these members gives seq 0 and wrote 0, not an error.
  const DebugServerHost &host = debug_host();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"seq\":%u,\"wrote\":%d}", id,
                        host.present_shot_seq ? host.present_shot_seq() : 0u,
                        host.present_shot_ok ? host.present_shot_ok() : 0);
}
