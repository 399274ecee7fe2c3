// GPU register state (machine-state section 7, version 2): the version word,
// then the fields of `walk` in order and, from version 2, the rectangle flip
// bits, little-endian (296 bytes); the
// render-pass checkpoint with its state hash, and the text dump of the fields.
//
// state: GpuRegs (drawing, display and status registers, the GP0 port with
// its packet, polyline and transfer cursors, 24-bit display bookkeeping);
// VRAM is section 8 (gpu_vram_state.cpp).
// derived: video timing, widescreen scene stamps and the renderer's draw
// area, rebuilt after restore; the pass checkpoint is a host-side sandbox.
// diagnostics: command counters (gpu.cpp), per-frame draw-offset and split
// traces, texture-correction and capture records, GPUSTAT poll count.
#include <cstdio>
#include <cstring>

#include "core/psx_video_timing.h"
#include "core/state_device.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"

namespace {

// One walk over the fields in blob order; the visitor sees (name, field).
template <class F>
void walk(GpuRegs &g, F &&f) {
  // The order and width of these calls are the stored layout, and the same walk serves saving,
  // loading and the text dump. Moving, adding or removing a call would make existing blobs load
  // into the wrong fields; a new field belongs behind a version test, as texrect_flip is in
  // visit_fields.
  f("texpage_x", g.texpage_x);
  f("texpage_y", g.texpage_y);
  f("semi_transparency", g.semi_transparency);
  f("texpage_colors", g.texpage_colors);
  f("dither_enabled", g.dither_enabled);
  f("draw_to_display", g.draw_to_display);
  f("texture_disable", g.texture_disable);
  f("texture_window_value", g.texture_window_value);
  f("set_mask_bit", g.set_mask_bit);
  f("check_mask_bit", g.check_mask_bit);
  f("interlace_field", g.interlace_field);
  f("reverse_flag", g.reverse_flag);
  f("draw_area_left", g.draw_area_left);
  f("draw_area_top", g.draw_area_top);
  f("draw_area_right", g.draw_area_right);
  f("draw_area_bottom", g.draw_area_bottom);
  f("draw_offset_x", g.draw_offset_x);
  f("draw_offset_y", g.draw_offset_y);
  f("hres1", g.hres1);
  f("hres2", g.hres2);
  f("vres", g.vres);
  f("video_mode", g.video_mode);
  f("display_depth", g.display_depth);
  f("vertical_interlace", g.vertical_interlace);
  f("display_disabled", g.display_disabled);
  f("irq1_flag", g.irq1_flag);
  f("dma_direction", g.dma_direction);
  f("lcf", g.lcf);
  f("display_area_x", g.display_area_x);
  f("display_area_y", g.display_area_y);
  f("h_display_x1", g.h_display_x1);
  f("h_display_x2", g.h_display_x2);
  f("v_display_y1", g.v_display_y1);
  f("v_display_y2", g.v_display_y2);
  f("gpuread_latch", g.gpuread_latch);
  f("gp0_state", g.gp0_state);
  // Buffer words carry no name; the dump numbers them itself when it sees null.
  for (u32 &w : g.gp0_cmd_buf) f(nullptr, w);
  f("gp0_words_collected", g.gp0_words_collected);
  f("gp0_words_needed", g.gp0_words_needed);
  f("gp0_next_source_addr", g.gp0_next_source_addr);
  f("gp0_cmd_source_addr", g.gp0_cmd_source_addr);
  f("polyline_color", g.polyline_color);
  f("polyline_prev_x", g.polyline_prev_x);
  f("polyline_prev_y", g.polyline_prev_y);
  f("polyline_prev_c", g.polyline_prev_c);
  f("polyline_semi_trans", g.polyline_semi_trans);
  f("polyline_has_prev", g.polyline_has_prev);
  f("vram_write_x", g.vram_write_x);
  f("vram_write_y", g.vram_write_y);
  f("vram_write_w", g.vram_write_w);
  f("vram_write_h", g.vram_write_h);
  f("vram_write_col", g.vram_write_col);
  f("vram_write_row", g.vram_write_row);
  f("vram_write_remaining", g.vram_write_remaining);
  f("vram_read_active", g.vram_read_active);
  f("vram_read_x", g.vram_read_x);
  f("vram_read_y", g.vram_read_y);
  f("vram_read_w", g.vram_read_w);
  f("vram_read_h", g.vram_read_h);
  f("vram_read_col", g.vram_read_col);
  f("vram_read_row", g.vram_read_row);
  f("s_d24_upload_x1", g.s_d24_upload_x1);
  f("s_d24_present_hold", g.s_d24_present_hold);
  f("s_d24_prev_disp_h", g.s_d24_prev_disp_h);
}

// Picks the stored width from the field's type. The parameters are non-const references, so a
// field of any other type fails to compile instead of being converted silently.
struct Fields {
  PsxStateVisitor *v;
  void operator()(const char *, u32 &x) const { psx_state_u32(v, &x); }
  void operator()(const char *, s32 &x) const { psx_state_s32(v, &x); }
  void operator()(const char *, u16 &x) const { psx_state_u16(v, &x); }
};

// A blob from a file or a peer is checked field by field before it is used:
// counts, rectangles and cursors must be ones the GPU itself can produce.
bool transfer_ok(u32 active, u16 x, u16 y, u16 w, u16 h, u16 col, u16 row) {
  // Origin and size are limited separately, not their sum: x = 1000 with w = 100 passes.
  if (x > 1023 || y > 511 || w > 1024 || h > 512) return false;
  // A running transfer must stand on a pixel inside its rectangle: for 4 by 2, col is at most 3
  // and row at most 1.
  if (active) return w >= 1 && h >= 1 && col < w && row < h;
  // An idle transfer may have row equal to h, one past the last row. A zero width still admits col
  // 0, so cleared registers pass.
  return col < (w ? w : 1) && row <= h;
}

bool regs_valid(const GpuRegs &g) {
  // Fields that hold only 0 or 1, although each is stored as a full word.
  const u32 flags[] = {g.texpage_y,
                       g.dither_enabled,
                       g.draw_to_display,
                       g.texture_disable,
                       g.set_mask_bit,
                       g.check_mask_bit,
                       g.interlace_field,
                       g.reverse_flag,
                       g.hres2,
                       g.vres,
                       g.video_mode,
                       g.display_depth,
                       g.vertical_interlace,
                       g.display_disabled,
                       g.irq1_flag,
                       g.lcf,
                       g.polyline_semi_trans,
                       g.vram_read_active};
  for (u32 f : flags)
    if (f > 1) return false;
  if (g.texpage_x > 15 || g.texrect_flip > 3 || g.semi_transparency > 3 || g.texpage_colors > 3 ||
      g.texture_window_value > 0xFFFFF)
    return false;
  if (g.draw_area_left > 1023 || g.draw_area_top > 1023 || g.draw_area_right > 1023 || g.draw_area_bottom > 1023)
    return false;
  // The range of a signed 11-bit number.
  if (g.draw_offset_x < -1024 || g.draw_offset_x > 1023 || g.draw_offset_y < -1024 || g.draw_offset_y > 1023)
    return false;
  if (g.hres1 > 3 || g.dma_direction > 3 || g.display_area_x > 1023 || g.display_area_y > 511) return false;
  if (g.h_display_x1 > 0xFFF || g.h_display_x2 > 0xFFF || g.v_display_y1 > 0x3FF || g.v_display_y2 > 0x3FF)
    return false;
  // The state is checked by order, so GP0_POLYLINE_SHADED has to remain the highest value of its
  // enumeration.
  if (g.gp0_state > GP0_POLYLINE_SHADED || g.gp0_words_collected > 16 || g.gp0_words_needed > 12) return false;
  // While parameters are awaited, the first word is in and at least one is outstanding: with 4
  // needed, 1 to 3 may be collected.
  if (g.gp0_state == GP0_PARAMS && !(g.gp0_words_collected >= 1 && g.gp0_words_collected < g.gp0_words_needed))
    return false;
  if (g.polyline_color > 0x7FFF || g.polyline_prev_c > 0x7FFF || g.polyline_has_prev > 3) return false;
  // The bounds are the sum of two signed 11-bit values, such as a vertex and the draw offset:
  // -1024 - 1024 = -2048 and 1023 + 1023 = 2046.
  if (g.polyline_prev_x < -2048 || g.polyline_prev_x > 2046 || g.polyline_prev_y < -2048 || g.polyline_prev_y > 2046)
    return false;
  const bool writing = g.gp0_state == GP0_CPU_TO_VRAM;
  if (!transfer_ok(writing, g.vram_write_x, g.vram_write_y, g.vram_write_w, g.vram_write_h, g.vram_write_col,
                   g.vram_write_row))
    return false;
  // Two 16-bit pixels share a word and an odd count rounds up: 3 by 3 is 9 pixels, so 5 words.
  const u32 words = ((u32)g.vram_write_w * g.vram_write_h + 1) / 2;
  // An upload in progress must have a word left to receive, while an idle one may have 0.
  if (g.vram_write_remaining > words || (writing && g.vram_write_remaining == 0)) return false;
  if (!transfer_ok(g.vram_read_active, g.vram_read_x, g.vram_read_y, g.vram_read_w, g.vram_read_h, g.vram_read_col,
                   g.vram_read_row))
    return false;
  return g.s_d24_upload_x1 <= 1024 && g.s_d24_present_hold <= 3 && g.s_d24_prev_disp_h <= 0x3FF;
}

// The flip bits come after the walk, so the version 1 layout is an unchanged prefix of version 2.
// Reading version 1 clears them explicitly, since the staged copy would otherwise keep the live
// value.
void visit_fields(PsxStateVisitor *v, GpuRegs &g) {
  walk(g, Fields{v});
  if (v->version >= 2)
    psx_state_u32(v, &g.texrect_flip);
  else if (psx_state_reading(v))
    g.texrect_flip = 0;
}

void check(PsxStateVisitor *v, const GpuRegs &g) {
  if (!regs_valid(g)) psx_state_fail(v, "a register field is out of range");
}

// Saving visits the live registers directly. Loading fills a copy, and g_gpu is replaced only when
// psx_state_staged succeeds, so a rejected blob changes nothing. Starting from a copy of g_gpu
// also preserves members outside the blob, such as gpustat_poll_count.
void visit(PsxStateVisitor *v) {
  if (!psx_state_reading(v)) return visit_fields(v, g_gpu);
  GpuRegs staged = g_gpu;
  if (psx_state_staged(v, staged, visit_fields, check)) g_gpu = staged;
}

// Passes the restored registers on to the video timing, widescreen and renderer code, so it must
// run after g_gpu has been replaced.
void after_restore() {
  psx_video_timing_set_pal((int)g_gpu.video_mode);
  gpu_ws_reset_scene();
  gr_set_draw_area((int)g_gpu.draw_area_left, (int)g_gpu.draw_area_top, (int)g_gpu.draw_area_right,
                   (int)g_gpu.draw_area_bottom);
  gpu_ws_sync_target();
}

const PsxStateSection kSection = {PSX_STATE_ID_GPU, "GPU", 2, 1, visit, after_restore};

// Render-pass checkpoint.
u8 s_pass_regs[512];
// Doubles as the flag for a held checkpoint: 0 means there is nothing to restore.
u32 s_pass_regs_len;
// The poll count and the traces below are not part of the blob, so the checkpoint keeps them
// beside it.
u32 s_pass_poll_count;
s32 s_pass_doff_min, s_pass_doff_max;
u32 s_pass_doff_cnt;
SplitTrace s_pass_split;

}  // namespace

void gpu_state_register() {
  psx_state_register(&kSection);
}

extern "C" {

u32 gpu_snapshot_bytes(void) {
  return psx_state_device_bytes(&kSection);
}

void gpu_snapshot_write(u8 *buffer) {
  psx_state_device_write(&kSection, buffer);
}

int gpu_snapshot_validate(const u8 *buffer, size_t length, PsxError *err) {
  return psx_state_device_validate(&kSection, buffer, length, err);
}

int gpu_snapshot_read(const u8 *buffer, size_t length) {
  return psx_state_device_read(&kSection, buffer, length);
}

// There is one slot, and a second save overwrites the first. Returns 0 if the blob would not fit,
// leaving an earlier checkpoint as it was.
int gpu_pass_checkpoint_save(void) {
  const u32 n = gpu_snapshot_bytes();
  if (n > sizeof(s_pass_regs)) return 0;
  gpu_snapshot_write(s_pass_regs);
  s_pass_regs_len = n;
  s_pass_poll_count = g_gpu.gpustat_poll_count;
  s_pass_doff_min = g_doff_min_this;
  s_pass_doff_max = g_doff_max_this;
  s_pass_doff_cnt = g_doff_cnt_this;
  s_pass_split = g_split_trace_this;
  return 1;
}

// Works once per save: the length is cleared at the end, so another call does nothing until the
// next save. VRAM contents are not put back.
void gpu_pass_checkpoint_restore(void) {
  if (!s_pass_regs_len) return;
  gpu_snapshot_read(s_pass_regs, s_pass_regs_len);
  g_gpu.gpustat_poll_count = s_pass_poll_count;
  g_doff_min_this = s_pass_doff_min;
  g_doff_max_this = s_pass_doff_max;
  g_doff_cnt_this = s_pass_doff_cnt;
  g_split_trace_this = s_pass_split;
  // The renderer is told these settings by call and does not get them from g_gpu here. Without the
  // calls below, it would go on drawing with whatever the abandoned pass set last.
  gr_set_texture_window(g_gpu.texture_window_value);
  gr_set_draw_area((int)g_gpu.draw_area_left, (int)g_gpu.draw_area_top, (int)g_gpu.draw_area_right,
                   (int)g_gpu.draw_area_bottom);
  gr_set_draw_offset(g_gpu.draw_offset_x, g_gpu.draw_offset_y);
  gr_set_mask_bits((int)g_gpu.set_mask_bit, (int)g_gpu.check_mask_bit);
  gpu_ws_sync_target();
  s_pass_regs_len = 0;
}

// Hashes the saved form of the registers by xor and multiply per byte, in the manner of FNV-1a, so
// the result depends on byte order as well as values.
u64 gpu_pass_state_hash(void) {
  u8 blob[GPU_SNAPSHOT_BYTES];
  psx_state_section_save(&kSection, blob, sizeof blob);  // bounded: the size is a format
  u64 h = 0x14650FB0739D0383ull;
  for (u8 b : blob) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  // The poll count is outside the blob and is mixed in last as a whole; passes that differ only in
  // how often the status was polled therefore hash differently.
  h ^= g_gpu.gpustat_poll_count;
  h *= 0x100000001B3ull;
  return h;
}

u32 gpu_cosim_snapshot_bytes(void) {
  return gpu_snapshot_bytes();
}
void gpu_cosim_snapshot_write(void *buf) {
  gpu_snapshot_write(static_cast<u8 *>(buf));
}

// Writes one line of name and hexadecimal value pairs. The result is always terminated: cut short
// if the buffer is small, and empty if formatting fails.
void gpu_cosim_dump(char *buf, size_t size) {
  if (!buf || size == 0) return;
  buf[0] = 0;
  size_t pos = 0;
  bool failed = false;
  int cmd_index = 0;
  auto put = [&](int n) {
    if (n < 0) {
      failed = true;
      return;
    }
    // snprintf returns the length it wanted, not what it wrote. With size 16 and pos 10, n = 4
    // moves pos to 14, but n = 8 was truncated and parks pos at 15, on the terminator, where the
    // field test stops further output.
    pos = (size_t)n >= size - pos ? size - 1 : pos + (size_t)n;
  };
  auto field = [&](const char *name, auto &v) {
    if (failed || pos + 1 >= size) return;
    // Going through u32 keeps a negative signed field to 32 bits: -1 prints as ffffffff, not
    // sixteen digits.
    const unsigned long long value = (unsigned long long)(u32)v;
    if (name)
      put(std::snprintf(buf + pos, size - pos, " %s %llx", name, value));
    else
      put(std::snprintf(buf + pos, size - pos, " gp0_cmd_buf%d %08llx", cmd_index++, value));
  };
  walk(g_gpu, field);
  // Not part of the walk, so it is added by hand here, as in visit_fields.
  field("texrect_flip", g_gpu.texrect_flip);
  if (!failed && pos + 1 < size) put(std::snprintf(buf + pos, size - pos, "\n"));
  // Discards a partial dump, so a reader does not mistake it for a complete one.
  if (failed) buf[0] = 0;
}

}  // extern "C"
