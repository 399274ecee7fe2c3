// The OpenGL renderer's VRAM surface against the CPU copy, its frame
// blending and its batching and upload counters. Both VRAM commands need the
// OpenGL renderer running.
#include <string>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"
#include "gpu/renderers/gpu_gl_renderer.h"

void cmd_gl_fbo_peek(int id, const char *line) {
  const int x = debug_json_get_int(line, "x", 0), y = debug_json_get_int(line, "y", 0);
  const int w = debug_json_get_clamped(line, "w", 8, 1, 128), h = debug_json_get_clamped(line, "h", 1, 1, 128);
  // Sized for the largest rectangle the clamps above let through, 128 x 128 words or 32 KiB of
  // stack. Raising a clamp means raising this too.
  u16 words[128 * 128];
  // The order matters: the renderer is asked for pixels only when it is active. Just the corner's
  // sign is tested here; whether the whole rectangle fits is left to the peek's result.
  if (!gl_renderer_active() || x < 0 || y < 0 || !gl_renderer_fbo_peek(x, y, w, h, words))
    return debug_reply_error(id, "GL pipeline inactive or rect out of range");
  int dirty = 0, pending[5] = {}, pack[5] = {};
  gl_renderer_diag(&dirty, pending, pack);
  std::string r;
  // Four hex digits per pixel plus room for the header: at most 65536 + 512 bytes, reserved in
  // advance so that a failure becomes an error reply.
  if (!debug_text_reserve(r, (size_t)w * h * 4 + 512)) return debug_reply_error(id, "alloc failed");
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"gpu_dirty\":%d,"
                     "\"pending\":[%d,%d,%d,%d,%d],\"pack\":[%d,%d,%d,%d,%d],\"hex\":\"",
                     id, x, y, w, h, dirty, pending[0], pending[1], pending[2], pending[3], pending[4], pack[0],
                     pack[1], pack[2], pack[3], pack[4]);
  // Fixed width without separators: 0x7FFF followed by 0x001F gives 7fff001f, and a reader splits
  // it every four digits.
  for (int i = 0; i < w * h; i++) debug_text_appendf(r, "%04x", words[i]);
  r += "\"}";
  debug_server_send_line(r.c_str());
}

void cmd_gl_vram_diff(int id, const char *) {
  u32 count = 0, values[8] = {};
  // The box starts inside out, its minimum at 1024, 512 and its maximum at -1, so that the first
  // mismatch found can replace all four sides.
  int box[4] = {1024, 512, -1, -1}, positions[16] = {};
  // The diff returns its sample count plus one, with 0 for failure. A result of 1 thus means no
  // samples and is a valid reply, while 0 becomes -1, the same value as for an inactive renderer.
  const int samples = gl_renderer_active() ? gl_renderer_vram_diff(&count, box, positions, values) - 1 : -1;
  if (samples < 0) return debug_reply_error(id, "GL pipeline inactive");
  int dirty = 0;
  gl_renderer_diag(&dirty, nullptr, nullptr);
  std::string r;
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"mismatches\":%u,\"bbox\":[%d,%d,%d,%d],\"gpu_dirty\":%d,"
                     "\"samples_xy_fbo_cpu\":[",
                     id, count, box[0], box[1], box[2], box[3], dirty);
  // Positions are x, y pairs, so sample 3 uses elements 6 and 7. Each value packs both pixels, the
  // surface in the low half and the CPU copy in the high half: 0x12347FFF prints "7fff","1234".
  // The bound of 8 is the size of the arrays.
  for (int i = 0; i < samples && i < 8; i++)
    debug_text_appendf(r, "%s[%d,%d,\"%04x\",\"%04x\"]", i ? "," : "", positions[2 * i], positions[2 * i + 1],
                       values[i] & 0xFFFFu, values[i] >> 16);
  r += "]}";
  debug_server_send_line(r.c_str());
}

/* The blending's switches, rates and counts, and where its new pictures
   come from. */
void cmd_gl_interp(int id, const char *) {
  // There is no check for a running renderer here, so the record and the locals below start at
  // zero.
  GlInterpDiag d{};
  gl_renderer_interpolation_diag(&d);
  int flips = 0;
  unsigned period = 0;
  unsigned long long captures = 0, duplicates = 0;
  gl_renderer_interpolation_source_diag(&flips, &period, &captures, &duplicates);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"enabled\":%d,\"suspended\":%d,\"history\":%d,\"host_hz\":%.3f,"
      "\"target_hz\":%.3f,\"swaps\":%llu,\"source\":\"%s\",\"flip_period\":%u,\"captures\":%llu,"
      "\"duplicates\":%llu}",
      id, d.enabled, d.suspended, d.valid, d.host_hz, d.target_hz, d.swaps, flips ? "flip" : "vblank", period, captures,
      duplicates);
}

/* Why textured batches ended, the textured share of the primitives since the
   last present, and the CPU-to-GPU uploads. */
void cmd_gl_perf(int id, const char *) {
  if (!gl_renderer_active()) return debug_reply_error(id, "GL pipeline inactive");
  GlBatchDiag b{};
  gl_renderer_batch_diag(&b);
  double textured = 0;
  gl_renderer_perf_prim_split(&textured);
  GlUploadDiag u{};
  gl_renderer_runtime_diag(&u);
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"batch_flushes\":%llu,\"batch_reasons\":[", id, b.flushes);
  // The reasons go out as a bare array in the renderer's order, so a client identifies each by
  // position. The 7 must match the size of the reasons array.
  for (int i = 0; i < 7; i++) debug_text_appendf(r, "%s%llu", i ? "," : "", b.reasons[i]);
  debug_text_appendf(r,
                     "],\"textured_share\":%.4f,\"upload_flushes\":%llu,\"upload_rects\":%llu,\"upload_pixels\":%llu,"
                     "\"convert_ns\":%llu,\"upload_ns\":%llu,\"flush_ns\":%llu}",
                     textured, u.flushes, u.rects, u.pixels, u.convert_ns, u.upload_ns, u.flush_ns);
  debug_server_send_line(r.c_str());
}
