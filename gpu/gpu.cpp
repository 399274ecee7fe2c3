// GPU core: VRAM, power-on and reset, the GP0 port state machine that gathers
// command words, the dispatch of complete commands and the environment
// commands 0xE1-0xE6.
#include <cstring>

#include "core/device_services.h"
#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "core/psx_video_timing.h"
#include "core/psx_zero.h"
#include "gpu/gpu.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/gpu_ws_hooks.h"

GpuRegs g_gpu;

namespace {
// Spare pixels past the end let the vector spans gather and store in groups of 8.
alignas(64) u16 s_vram[1024 * 512 + 16];

// Kept outside g_gpu because gpu_reset_state clears that record; gpu_init puts the value back
// afterwards.
u32 s_power_on_video_mode;
// One below zero in 16 bits, so the first empty node counted wraps it to rank 0.
u16 s_ot_rank = 0xFFFF;
u32 s_opcode_count[256];
u64 s_write_count, s_nop_count, s_fill_count, s_draw_count, s_env_count, s_copy_count;

// GP0 word counts by opcode; -1 marks the open-ended polylines, 0 the words
// that start no command.
int word_count(u32 op) {
  if (op == 0x02) return 3;
  if (op < 0x20) return 1;
  if (op < 0x80) {
    // Indexed by opcode bits 2 to 4: textured, quad, shaded. Opcode 0x2C gives index 3 and 9
    // words: one colour, four vertices and four texture coordinates. The low two bits do not
    // change the length.
    static const int poly[8] = {4, 7, 5, 9, 6, 9, 8, 12};
    if (op < 0x40) return poly[(op - 0x20) >> 2];
    if (op < 0x48) return 3;
    if (op < 0x50) return -1;
    if (op < 0x58) return 4;
    if (op < 0x60) return -1;
    // The variable-size forms, indexes 0 and 1, carry an extra size word; odd indexes are textured
    // and carry one more for the coordinates.
    static const int rect[8] = {3, 4, 2, 3, 2, 3, 2, 3};
    return rect[(op - 0x60) >> 2];
  }
  if (op < 0xA0) return 4;
  if (op < 0xE0) return 3;
  if (op < 0xF0) return 1;
  return op == 0xFF ? 1 : 0;
}

// Restores the previous phase on whichever return path gpu_write_gp0 takes, so nested use gives
// the outer phase back.
struct PhaseScope {
  int prev;
  PhaseScope() : prev(g_cpu_where.exec_phase) { g_cpu_where.exec_phase = 4; }
  ~PhaseScope() { g_cpu_where.exec_phase = prev; }
};

void exec_env(u32 w, u32 op) {
  switch (op) {
    case 0xE1:
      // These fields are only stored here; unlike the other environment commands, 0xE1 makes no
      // renderer call.
      g_gpu.texpage_x = w & 15;
      g_gpu.texpage_y = (w >> 4) & 1;
      g_gpu.semi_transparency = (w >> 5) & 3;
      g_gpu.texpage_colors = (w >> 7) & 3;
      g_gpu.dither_enabled = (w >> 9) & 1;
      g_gpu.draw_to_display = (w >> 10) & 1;
      g_gpu.texture_disable = (w >> 11) & 1;
      g_gpu.texrect_flip = (w >> 12) & 3;
      break;
    case 0xE2:
      g_gpu.texture_window_value = w & 0xFFFFF;
      gr_set_texture_window(g_gpu.texture_window_value);
      break;
    case 0xE3:
    case 0xE4:
      if (op == 0xE3) {
        g_gpu.draw_area_left = w & 0x3FF;
        g_gpu.draw_area_top = (w >> 10) & 0x3FF;
      } else {
        g_gpu.draw_area_right = w & 0x3FF;
        g_gpu.draw_area_bottom = (w >> 10) & 0x3FF;
      }
      split_trace_note_draw_area();
      // Each command changes one corner, but the renderer takes the whole rectangle, so the other
      // corner is resent from the stored registers.
      gr_set_draw_area((int)g_gpu.draw_area_left, (int)g_gpu.draw_area_top, (int)g_gpu.draw_area_right,
                       (int)g_gpu.draw_area_bottom);
      gpu_ws_sync_target();
      break;
    case 0xE5:
      g_gpu.draw_offset_x = gpu_sext11(w);
      // Y occupies the 11 bits above X; both are signed, so an offset may be negative.
      g_gpu.draw_offset_y = gpu_sext11(w >> 11);
      if (g_gpu.draw_offset_y < g_doff_min_this) g_doff_min_this = g_gpu.draw_offset_y;
      if (g_gpu.draw_offset_y > g_doff_max_this) g_doff_max_this = g_gpu.draw_offset_y;
      ++g_doff_cnt_this;
      gr_set_draw_offset(g_gpu.draw_offset_x, g_gpu.draw_offset_y);
      break;
    case 0xE6:
      g_gpu.set_mask_bit = w & 1;
      g_gpu.check_mask_bit = (w >> 1) & 1;
      gr_set_mask_bits((int)g_gpu.set_mask_bit, (int)g_gpu.check_mask_bit);
      break;
    default:
      break;
  }
}

// Runs the complete command in gp0_cmd_buf. The view hook comes before the dispatch so that a view
// change tied to this packet already applies to its own drawing. Opcodes without a branch are
// counted by opcode and otherwise do nothing.
void execute_command() {
  const u32 *cmd = g_gpu.gp0_cmd_buf;
  const u32 op = cmd[0] >> 24;
  ++s_opcode_count[op];
  gpu_ws_note_gp0_command(op);
  int active, shift, pad_l, pad_r;
  if (gpu_ws_view_packet(g_gpu.gp0_cmd_source_addr, &active, &shift, &pad_l, &pad_r))
    gr_wide_set_view(active, shift, pad_l, pad_r);
  if (op >= 0x20 && op < 0x80) gpu_ws_census_append(g_gpu.gp0_cmd_source_addr, cmd, g_gpu.gp0_words_needed);
  if (op <= 0x01) {
    ++s_nop_count;
  } else if (op == 0x02) {
    ++s_fill_count;
    gpu_exec_fill(cmd);
  } else if (op == 0x1F) {
    // Interrupt request: GPUSTAT bit 24 until GP1 0x02 acknowledges it.
    g_gpu.irq1_flag = 1;
    psx_irq_raise(PSX_IRQ_GPU, 0);
  } else if (op >= 0x20 && op < 0x80) {
    ++s_draw_count;
    gpu_exec_draw(cmd, op);
  } else if (op >= 0x80 && op < 0xE0) {
    ++s_copy_count;
    if (op < 0xA0)
      gpu_exec_copy(cmd);
    else if (op < 0xC0)
      gpu_exec_upload(cmd);
    else
      gpu_exec_download(cmd);
  } else if (op >= 0xE1 && op <= 0xE6) {
    ++s_env_count;
    exec_env(cmd[0], op);
  }
}

void start_command(u32 word) {
  const u32 op = word >> 24;
  int count = word_count(op);
  // A polyline has no fixed length, so it bypasses execute_command and its counters are raised
  // here. The words that follow go to gpu_polyline_word until the state changes.
  if (count < 0) {
    g_gpu.gp0_cmd_buf[0] = word;
    g_gpu.gp0_cmd_source_addr = g_gpu.gp0_next_source_addr;
    g_gpu.polyline_has_prev = 0;
    g_gpu.polyline_semi_trans = (word >> 25) & 1;
    // The first word's colour also seeds the previous vertex colour, ready for the first segment.
    g_gpu.polyline_color = g_gpu.polyline_prev_c = gpu_bgr555(word);
    gr_set_semi_transparency((int)g_gpu.polyline_semi_trans, (int)g_gpu.semi_transparency);
    ++s_draw_count;
    ++s_opcode_count[op];
    g_gpu.gp0_state = (word >> 28) & 1 ? GP0_POLYLINE_SHADED : GP0_POLYLINE_MONO;
    return;
  }
  // A word that starts no command is still consumed as a one-word command, so the port stays idle
  // instead of waiting for parameters.
  if (count == 0) count = 1;
  g_gpu.gp0_cmd_buf[0] = word;
  g_gpu.gp0_cmd_source_addr = g_gpu.gp0_next_source_addr;
  g_gpu.gp0_words_collected = 1;
  g_gpu.gp0_words_needed = (u32)count;
  if (count == 1)
    execute_command();
  else
    g_gpu.gp0_state = GP0_PARAMS;
}

}  // namespace

u16 *g_gpu_vram = s_vram;

extern "C" {

// Calls gr_sync_cpu before handing out the array; gpu_get_vram_ptr returns the same pointer
// without that call.
u16 *gpu_get_vram(void) {
  gr_sync_cpu();
  return s_vram;
}
u16 *gpu_get_vram_ptr(void) {
  return s_vram;
}
u32 gpu_get_vram_bytes(void) {
  return 0x100000u;
}

int gp0_command_word_count(u8 opcode) {
  return word_count(opcode);
}

// Feeds one word to the state machine. The state lives in g_gpu between calls, so a command may
// arrive over many writes: 0x2C needs 9 words, and the ninth write executes it.
void gpu_write_gp0(u32 word) {
  ++s_write_count;
  PhaseScope phase;
  switch (g_gpu.gp0_state) {
    case GP0_CPU_TO_VRAM:
      gpu_upload_word(word);
      return;
    case GP0_POLYLINE_MONO:
    case GP0_POLYLINE_SHADED:
      gpu_polyline_word(word);
      return;
    case GP0_PARAMS:
      // The bound protects the buffer; the longest fixed command has 12 words, so it is not
      // reached in normal gathering.
      if (g_gpu.gp0_words_collected < 16) g_gpu.gp0_cmd_buf[g_gpu.gp0_words_collected++] = word;
      if (g_gpu.gp0_words_collected >= g_gpu.gp0_words_needed) {
        // Idle is set before execution so that a state chosen by the command itself is not
        // overwritten afterwards.
        g_gpu.gp0_state = GP0_IDLE;
        execute_command();
      }
      return;
    default:
      start_command(word);
      return;
  }
}

void gpu_set_gp0_source(u32 guest_address) {
  g_gpu.gp0_next_source_addr = guest_address;
}

void gpu_set_gp0_linked_list_node(u32 node_address, u32 word_count) {
  (void)node_address;
  // Only nodes without words advance the rank; nodes that carry a packet keep the current one.
  if (word_count == 0) ++s_ot_rank;
}
u16 gpu_get_gp0_ot_rank(void) {
  return s_ot_rank;
}
void gpu_set_gp0_ot_rank(u16 rank) {
  s_ot_rank = rank;
}

void gpu_reset_state(int clear_vram) {
  gpu_ws_reset_scene();
  if (clear_vram) {
    psx_zero_fill(s_vram, sizeof s_vram);
    gpu_vram_dirty_mark_all();
  }
  /* The texture filter is the host's choice: a guest's reset keeps it. */
  const int filter = gr_texture_filter();
  gr_init(s_vram);
  gr_set_texture_filter(filter);
  // Clears every register, so the non-zero reset values must be assigned after this line.
  g_gpu = GpuRegs{};
  g_gpu.gp0_next_source_addr = 0xFFFFFFFFu;
  g_gpu.gp0_cmd_source_addr = 0xFFFFFFFFu;
  gpu_transfer_reset();
  gpu_split_trace_reset();
  g_gpu.display_disabled = 1;
  // The default display range spans 2560 horizontal units and 240 lines.
  g_gpu.h_display_x1 = 512;
  g_gpu.h_display_x2 = 3072;
  g_gpu.v_display_y1 = 16;
  g_gpu.v_display_y2 = 256;
  // The cleared video_mode is 0, and the timing has to match it.
  psx_video_timing_set_pal(0);
}

void gpu_init(void) {
  gpu_display_init();
  gpu_state_register();
  gpu_vram_state_register();
  gpu_reset_state(1);
  // The reset has just cleared the video mode, so the power-on standard must be applied after it.
  g_gpu.video_mode = s_power_on_video_mode;
  psx_video_timing_set_pal((int)g_gpu.video_mode);
}

// Takes effect at once and is also remembered, so it works both before and after gpu_init. Any
// non-zero value means PAL.
void gpu_set_power_on_video_mode(int pal) {
  s_power_on_video_mode = pal ? 1 : 0;
  g_gpu.video_mode = s_power_on_video_mode;
  psx_video_timing_set_pal((int)g_gpu.video_mode);
}

u32 gpu_get_opcode_count(u32 opcode) {
  return s_opcode_count[opcode & 0xFF];
}
u64 gpu_get_gp0_count(void) {
  return s_write_count;
}

// Each output pointer may be null. Polylines are included in draw, counted when they start.
void gpu_get_gp0_stats(u64 *nop, u64 *fill, u64 *draw, u64 *env, u64 *copy) {
  if (nop) *nop = s_nop_count;
  if (fill) *fill = s_fill_count;
  if (draw) *draw = s_draw_count;
  if (env) *env = s_env_count;
  if (copy) *copy = s_copy_count;
}

void gpu_get_draw_area(GpuDrawArea *out) {
  if (!out) return;
  out->left = (s32)g_gpu.draw_area_left;
  out->top = (s32)g_gpu.draw_area_top;
  out->right = (s32)g_gpu.draw_area_right;
  out->bottom = (s32)g_gpu.draw_area_bottom;
  out->offset_x = g_gpu.draw_offset_x;
  out->offset_y = g_gpu.draw_offset_y;
}

// No GP0 history ring is kept.
u32 gpu_gp0_ring_total(void) {
  return 0;
}
u32 gpu_gp0_ring_capacity(void) {
  return 0;
}
u32 gpu_gp0_ring_max_words(void) {
  // Equal to the longest fixed-length command, the shaded textured quad.
  return 12;
}
u32 gpu_gp0_ring_dump_frame(u32, u32 *, u32) {
  return 0;
}
void gpu_gp0_ring_frame_span(u32 *oldest, u32 *newest) {
  if (oldest) *oldest = 0;
  if (newest) *newest = 0;
}

}  // extern "C"
