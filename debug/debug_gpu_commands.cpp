// The GPU: display and drawing registers, GP0 counters, the widescreen
// record, the resolution in force, VRAM pixels and the shaded-quad capture.
// The GPU keeps no GP0 or GP1 command rings, so their dumps answer empty.
#include <string>

#include "config/setting_names.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_text.h"
#include "gpu/gpu.h"
#include "gpu/gpu_diag.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/renderers/gpu_gl_renderer.h"

namespace {

// Appends the "ws" object to a reply whose outer object is still open. The text starts with a
// comma, so at least one member must already stand before it, and the caller adds the outer
// closing brace afterwards.
void ws_members(std::string &r) {
  GpuWsDebug w{};
  gpu_ws_get_debug(&w);
  debug_text_appendf(
      r,
      ",\"ws\":{\"configured\":%d,\"active\":%d,\"game_mode\":%d,\"present_native_43\":%d,\"x_margin\":%d,"
      "\"activation_margin\":%d,\"squash\":[%d,%d],\"mode\":%d,\"nw_extra\":%d,\"view_anchor\":%d,\"view_left\":%d,"
      "\"view_right\":%d,\"view_shift\":%d,\"view_padding\":[%d,%d],\"bg2d_generations\":%u,\"cur_frame\":%llu,"
      "\"last_tag_frame\":%u,\"last_3d_frame\":%u,\"gte_verts\":%u,\"last_world3d_frame\":%u,\"ovh_prims\":%u,"
      "\"last_ovh_frame\":%u,",
      w.configured, w.active, w.game_mode, w.present_native_43, w.x_margin, w.activation_margin, w.squash_num,
      w.squash_den, w.mode, w.nw_extra, w.view_anchor, w.view_left, w.view_right, w.view_shift, w.view_pad_left,
      w.view_pad_right, w.bg2d_generations, (unsigned long long)w.cur_frame, w.last_tag_frame, w.last_3d_frame,
      w.gte_verts, w.last_world3d_frame, w.ovh_prims, w.last_ovh_frame);
  // The first append ended in a comma inside "ws", so these members continue the same object. The
  // last two braces close "terrain_angle" and then "ws" itself; a member added after them would
  // land beside "ws", not in it.
  debug_text_appendf(
      r,
      "\"auto_ui\":{\"configured\":%d,\"dense\":%d,\"ot_rank\":%u,\"candidates\":%llu,\"transforms\":%llu},"
      "\"aspect_cone\":{\"calls\":%llu,\"identity_43\":%llu,\"vanilla_keep\":%llu,\"visible_keep\":%llu,"
      "\"guard_keep\":%llu,\"hysteresis_keep\":%llu,\"outside_reject\":%llu,\"queue_reject\":%llu,"
      "\"queue_highwater\":[%u,%u,%u]},\"terrain_angle\":{\"calls\":%llu,\"identity_43\":%llu,\"max_vanilla\":%u,"
      "\"max_widened\":%u}}",
      w.auto_ui_configured, w.auto_ui_dense, (u32)w.ot_rank, (unsigned long long)w.candidates,
      (unsigned long long)w.transforms, (unsigned long long)w.cone_calls, (unsigned long long)w.cone_identity_43,
      (unsigned long long)w.cone_vanilla_keep, (unsigned long long)w.cone_visible_keep,
      (unsigned long long)w.cone_guard_keep, (unsigned long long)w.cone_hysteresis_keep,
      (unsigned long long)w.cone_outside_reject, (unsigned long long)w.cone_queue_reject, w.queue_highwater[0],
      w.queue_highwater[1], w.queue_highwater[2], (unsigned long long)w.angle_calls,
      (unsigned long long)w.angle_identity_43, (u32)w.max_vanilla, (u32)w.max_widened);
}

}  // namespace

// Gathers the display, CRTC, split, counter and draw-area values into locals first, then formats
// them as one reply line. The format string and the argument list have to stay in step, because a
// 64-bit counter passed where %u or %d is expected would shift whatever follows it.
void cmd_gpu_state(int id, const char *) {
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  u32 x1, x2, y1, y2, hres1, hres2, split, left_age, right_age;
  gpu_get_crtc_debug(&x1, &x2, &y1, &y2, &hres1, &hres2);
  gpu_vertical_split_debug(&split, &left_age, &right_age);
  u64 nop, fill, draw, env, copy;
  gpu_get_gp0_stats(&nop, &fill, &draw, &env, &copy);
  GpuDrawArea a{};
  gpu_get_draw_area(&a);
  std::string r;
  // The object is left unclosed here on purpose: ws_members adds its member next and the single
  // brace after that call ends the line. "depth" is derived from the flag, 24 when depth24 is set
  // and 15 otherwise.
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"display_x\":%d,\"display_y\":%d,\"width\":%d,\"height\":%d,"
                     "\"screen_offset_y\":%d,\"depth\":%d,\"depth24\":%d,\"disabled\":%d,\"h_display\":[%u,%u],"
                     "\"v_display\":[%u,%u],\"hres1\":%u,\"hres2\":%u,\"gpustat\":\"0x%08X\",\"gp0_writes\":%llu,"
                     "\"gp0_nop\":%llu,\"gp0_fill\":%llu,\"gp0_draw\":%llu,\"gp0_env\":%llu,\"gp0_copy\":%llu,"
                     "\"draw_area\":[%u,%u,%u,%u],\"draw_offset\":[%d,%d],"
                     "\"vertical_split\":{\"active\":%u,\"left_age\":%d,\"right_age\":%d}",
                     id, (int)d.display_x, (int)d.display_y, (int)d.width, (int)d.height, d.screen_offset_y,
                     d.depth24 ? 24 : 15, (int)d.depth24, (int)d.disabled, x1, x2, y1, y2, hres1, hres2,
                     gpu_read_gpustat(), (unsigned long long)gpu_get_gp0_count(), (unsigned long long)nop,
                     (unsigned long long)fill, (unsigned long long)draw, (unsigned long long)env,
                     (unsigned long long)copy, (u32)a.left, (u32)a.top, (u32)a.right, (u32)a.bottom, a.offset_x,
                     a.offset_y, split, (int)left_age, (int)right_age);
  ws_members(r);
  r += "}";
  debug_server_send_line(r.c_str());
}

// Walks the 256 possible opcode bytes and lists just those with a nonzero count, keyed by the byte
// in hex. If only 0x02 and 0x28 were counted, the reply holds two members; if none were, "opcodes"
// is an empty object.
void cmd_gpu_opcodes(int id, const char *) {
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"opcodes\":{", id);
  int members = 0;
  for (u32 op = 0; op < 256; op++) {
    const u32 n = gpu_get_opcode_count(op);
    // The comma depends on members, not on op, because the first opcode printed is rarely 0. The
    // counter goes up only when something is printed, so the first member gets no comma.
    if (n) debug_text_appendf(r, "%s\"0x%02X\":%u", members++ ? "," : "", op, n);
  }
  r += "}}";
  debug_server_send_line(r.c_str());
}

// The span variables start at 0, so the reply carries defined frame numbers even if the call
// leaves them unwritten.
void cmd_gpu_ring_stats(int id, const char *) {
  u32 oldest = 0, newest = 0;
  gpu_gp0_ring_frame_span(&oldest, &newest);
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":%u,\"capacity\":%u,\"max_words\":%u,\"oldest_frame\":%u,"
      "\"newest_frame\":%u}",
      id, gpu_gp0_ring_total(), gpu_gp0_ring_capacity(), gpu_gp0_ring_max_words(), oldest, newest);
}

// "frame" is required. The default of -1 lets a missing key and a negative number share one error
// reply. The entries array is fixed as empty, and only the count comes from the ring call.
void cmd_gpu_frame_dump(int id, const char *line) {
  const int frame = debug_json_get_int(line, "frame", -1);
  if (frame < 0) return debug_reply_error(id, "missing frame");
  // The null buffer with capacity 0 asks for a count alone; no words are copied out here.
  const u32 n = gpu_gp0_ring_dump_frame((u32)frame, nullptr, 0);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%u,\"count\":%u,\"max_words\":%u,\"entries\":[]}", id,
                        (u32)frame, n, gpu_gp0_ring_max_words());
}

// A constant reply that reads no GPU state, so a client asking for GP1 history still gets the
// members it parses.
void cmd_gp1_dump(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[],\"emitted\":0}", id);
}

// Returns a rectangle of VRAM as one hex string. The size defaults to 8 by 1 pixels and each side
// is held to 1..128, which bounds the reply at 16384 pixels.
void cmd_vram_peek(int id, const char *line) {
  const int x = debug_json_get_int(line, "x", 0), y = debug_json_get_int(line, "y", 0);
  const int w = debug_json_get_clamped(line, "w", 8, 1, 128), h = debug_json_get_clamped(line, "h", 1, 1, 128);
  std::string r;
  // Four hex digits a pixel plus 128 bytes for the JSON around them: the largest request, 128 by
  // 128, reserves 65664 bytes. Reserving first means a failed allocation is answered with an error
  // before any of the reply is built.
  if (!debug_text_reserve(r, (size_t)w * (size_t)h * 4 + 128)) return debug_reply_error(id, "alloc failed");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"hex\":\"", id, x, y, w, h);
  // Pixels go out row by row with no separator, so a client finds one by position: ((row - y) * w
  // + (col - x)) * 4. With w = 8, the third pixel of the second row starts at character (8 + 2) *
  // 4 = 40.
  for (int row = y; row < y + h; row++)
    for (int col = x; col < x + w; col++) debug_text_appendf(r, "%04x", gpu_vram_peek((u32)col, (u32)row));
  r += "\"}";
  debug_server_send_line(r.c_str());
}

// Only arms the capture; the answer says nothing about what was caught. The records are fetched
// later with cmd_get_quads.
void cmd_capture_quads(int id, const char *) {
  gpu_arm_shaded_quad_capture();
  debug_reply_ok(id);
}

// "count" is the number the capture reported, while "quads" may hold fewer because the loop stops
// on reply size. A client should take the array's own length as the number of quads it received.
void cmd_get_quads(int id, const char *) {
  GpuShadedQuadRecord *quads = nullptr;
  const u32 count = gpu_get_shaded_quad_capture(&quads);
  std::string r;
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"count\":%u,\"quads\":[", id, count);
  // The size is tested before a quad is appended, so the last one may carry the text a little past
  // 7936 bytes. The closing brackets are added after the loop, which keeps a shortened list valid
  // JSON.
  for (u32 i = 0; i < count && quads && r.size() < 7936; i++) {
    const GpuShadedQuadRecord &q = quads[i];
    // "v" alternates x and y for the four corners, and "c" has one colour per corner in the same
    // order. The mask keeps the low 24 bits: 0x12FF8040 is printed as 0xFF8040.
    debug_text_appendf(r, "%s{\"v\":[%d,%d,%d,%d,%d,%d,%d,%d],\"c\":[\"0x%06X\",\"0x%06X\",\"0x%06X\",\"0x%06X\"]}",
                       i ? "," : "", q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], q.c[0] & 0xFFFFFFu,
                       q.c[1] & 0xFFFFFFu, q.c[2] & 0xFFFFFFu, q.c[3] & 0xFFFFFFu);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

// Joins three views of the picture size: what the host front end reports, what the GPU displays,
// and what the GL renderer allocated.
void cmd_video_info(int id, const char *) {
  int preset = 0, ref_lines = 0, requested = 0, hidpi = 0, win_w = 0, win_h = 0, px_w = 0, px_h = 0;
  // The hook is optional. Without one, the preset, the requested scale and the window sizes stay
  // at 0.
  if (debug_host().resolution_info)
    debug_host().resolution_info(&preset, &ref_lines, &requested, &hidpi, &win_w, &win_h, &px_w, &px_h);
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  GlScaleInfo g{};
  // The return value is passed on as "gl". Since g starts zeroed, the renderer's fields read 0
  // when the call fills nothing in.
  const int gl = gl_renderer_scale_info(&g);
  const int backend = gr_backend(), scale = gr_scale();
  std::string r;
  // "internal_lines" is the display height times the scale, with a scale below 1 counted as 1: 240
  // lines at scale 4 give 960, and at scale 0 still 240. "effective_scale" shows the scale
  // unadjusted.
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"backend\":\"%s\",\"preset\":%d,\"reference_lines\":%d,"
                     "\"requested_scale\":%d,\"effective_scale\":%d,\"internal_lines\":%u,\"gl\":%d,",
                     id, setting_name_of(k_renderer_names, backend, "software"), preset, ref_lines, requested, scale,
                     d.height * (u32)(scale < 1 ? 1 : scale), gl);
  debug_text_appendf(r,
                     "\"gl_max_dim\":%d,\"gl_max_scale\":%d,\"gl_clamp_reason\":%d,\"gl_alloc_retries\":%d,"
                     "\"gl_budget_mib\":%d,\"fbo_w\":%d,\"fbo_h\":%d,\"hidpi_window\":%d,\"window_w\":%d,"
                     "\"window_h\":%d,\"drawable_w\":%d,\"drawable_h\":%d,",
                     g.surface_limit, g.highest, g.clamp_reason, g.alloc_retries, g.budget_mib, g.surface_w,
                     g.surface_h, hidpi, win_w, win_h, px_w, px_h);
  // The two appends before this one end in a comma and this one closes the object, so a new member
  // must go in front of the final brace.
  debug_text_appendf(r,
                     "\"display_x\":%u,\"display_y\":%u,\"display_w\":%u,\"display_h\":%u,\"hr_scale\":%d,"
                     "\"windowed\":%d,\"hires_window_x\":%d,\"hires_window_w\":%d,\"hires_fbo_w\":%d,"
                     "\"hires_fbo_h\":%d,\"hires_window_grows\":%d,\"hires_window_tiles\":%d,"
                     "\"hires_window_mib\":%d}",
                     d.display_x, d.display_y, d.width, d.height, g.hr_scale, g.hires_window, g.tile_x, g.tile_w,
                     g.tile_scaled_w, g.tile_scaled_h, g.tile_growths, g.tiles, g.tile_mib);
  debug_server_send_line(r.c_str());
}
