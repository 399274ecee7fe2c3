// GP1, GPUSTAT and what the console displays: the display description, the
// colour of a display pixel, the 24-bit (movie) display helpers and the
// vertical split-screen detector.
#include <cstdlib>
#include <cstring>

#include "core/interrupts.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_video_timing.h"
#include "core/run_options.h"
#include "gpu/color_lut.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"

// Turns display commands into fields of g_gpu and derives from them the status word, the visible
// rectangle and its pixels as 0xFFRRGGBB. gpu_write_gp1 stores the raw fields, and
// gpu_get_display_info works out the picture from them at each call; the pixel readers then take
// that GpuDisplayInfo along with VRAM. 15-bit pixels pass through a colour table that
// ensure_screen_lut builds on first need, while 24-bit pixels are read straight as bytes. The
// s_d24_ fields of g_gpu carry the uploaded extent and a short hold across changes of the display,
// and split_trace_note_draw_area collects marks for each screen half.
SplitTrace g_split_trace_this, g_split_trace_last;
// The split test wants both ages at 8 or below, so 255 starts out as no split.
u8 g_split_left_age = 255, g_split_right_age = 255;
u16 g_split_display_w, g_split_display_h;

namespace {

u32 s_screen_kind_cfg;
/* Run options taken at gpu_init: the VBlank poll hack and the colour model
   over the configured one (-1: none). */
bool s_pollhack_on;
int s_screen_option = -1;
ColorLut *s_screen_lut;
// Separate from the pointer because a null table can be the finished answer; 0 makes the next
// 15-bit pixel build again.
int s_screen_lut_init;
u32 s_screen_lut_kind;

struct HTiming {
  u32 width, divisor;
};
HTiming h_timing() {
  static const HTiming t[4] = {{256, 10}, {320, 8}, {512, 5}, {640, 4}};
  // hres2 overrides hres1, whatever hres1 holds.
  return g_gpu.hres2 ? HTiming{368, 7} : t[g_gpu.hres1 & 3];
}

// Visible width before the 640 cap (w0) and after it.
u32 display_width(u32 *w0) {
  const HTiming t = h_timing();
  u32 w;
  if (g_gpu.h_display_x1 < g_gpu.h_display_x2) {
    // Adding 2 and clearing the low bits rounds to the nearest multiple of 4. A range of 608 to
    // 3168 at divisor 8 gives 320, then 322, then 320.
    w = ((g_gpu.h_display_x2 - g_gpu.h_display_x1) / t.divisor + 2) & ~3u;
    if (w0) *w0 = w;
    // A range shorter than two pixels rounds to 0; callers get at least 4, while w0 keeps the 0.
    if (w == 0) w = 4;
    if (w > 640) w = 640;
  } else {
    w = g_gpu.hres2 ? 368 : (t.width < 640 ? t.width : 640);
    if (w0) *w0 = w;
  }
  return w;
}

void gp1_display_mode(u32 w) {
  GpuRegs &g = g_gpu;
  g.hres1 = w & 3;
  g.vres = (w >> 2) & 1;
  g.video_mode = (w >> 3) & 1;
  psx_video_timing_set_pal((int)g.video_mode);
  const u32 depth = (w >> 4) & 1;
  // Must compare before the new depth is stored. A span uploaded for the other depth says nothing
  // about this one, so gpu_depth24_rgb_limit starts again from nothing.
  if (depth != g.display_depth) g.s_d24_upload_x1 = 0;
  g.display_depth = depth;
  g.vertical_interlace = (w >> 5) & 1;
  if (!g.vertical_interlace) g.interlace_field = 0;
  g.hres2 = (w >> 6) & 1;
  g.reverse_flag = (w >> 7) & 1;
}

// In 24-bit mode a changed height or an empty range drops the uploaded span and sets the hold to
// 3. Going from 16..256 (240 lines) to 24..232 (208 lines) does so; moving a range of equal height
// does not. A previous height of 0 means none was recorded yet, so the first range triggers
// nothing.
void gp1_vertical_range(u32 w) {
  GpuRegs &g = g_gpu;
  const u32 y1 = w & 0x3FF, y2 = (w >> 10) & 0x3FF;
  const bool d24 = (g.display_depth & 1) != 0;
  if (y1 < y2) {
    if (d24 && g.s_d24_prev_disp_h != 0 && g.s_d24_prev_disp_h != y2 - y1) {
      g.s_d24_upload_x1 = 0;
      g.s_d24_present_hold = 3;
    }
    // Recorded at either depth, but an empty range leaves the last real height in place.
    g.s_d24_prev_disp_h = y2 - y1;
  } else if (d24 && g.s_d24_prev_disp_h != 0) {
    g.s_d24_upload_x1 = 0;
    g.s_d24_present_hold = 3;
  }
  g.v_display_y1 = y1;
  g.v_display_y2 = y2;
}

// The answer is left in gpuread_latch; selectors without a case keep the latch as it was.
void gp1_info(u32 w) {
  GpuRegs &g = g_gpu;
  switch (w & 15) {
    case 2:
      g.gpuread_latch = g.texture_window_value;
      break;
    case 3:
      g.gpuread_latch = g.draw_area_top << 10 | g.draw_area_left;
      break;
    case 4:
      g.gpuread_latch = g.draw_area_bottom << 10 | g.draw_area_right;
      break;
    case 5:
      // Offsets are signed, so they are cut back to 11-bit two's complement: -1 in y becomes
      // 0x3FF800 and -1 in x becomes 0x7FF.
      g.gpuread_latch = (((u32)g.draw_offset_y << 11) & 0x3FF800u) | ((u32)g.draw_offset_x & 0x7FFu);
      break;
    case 7:
      g.gpuread_latch = 2;
      break;
    case 8:
      g.gpuread_latch = 0;
      break;
    default:
      break;
  }
}

// Acts on the thousandth counted status read. The counter wraps even with the option off, so it
// stays below 1000.
void poll_hack() {
  if (g_gpu.gpustat_poll_count + 1 < 1000) {
    ++g_gpu.gpustat_poll_count;
    return;
  }
  g_gpu.gpustat_poll_count = 0;
  if (!s_pollhack_on) return;
  // gpu_read_gpustat calls this before composing its word, so the same read already shows bit 31
  // flipped.
  g_gpu.lcf ^= 1;
  ++g_pollhack_vblank_count;
  psx_irq_raise(PSX_IRQ_VBLANK, 0);
  psx_debug_event_aux(10, 16, 0xFFFFFFFFu);
}

// Call before argb555. Returns at once while the table matches the wanted kind; the run option
// wins over the configured kind.
void ensure_screen_lut() {
  const u32 kind = s_screen_option >= 0 ? (u32)s_screen_option : s_screen_kind_cfg;
  if (s_screen_lut_init && s_screen_lut_kind == kind) return;
  color_lut_destroy(s_screen_lut);
  s_screen_lut = nullptr;
  // Set before the early return and before creation, so a null result is remembered and not tried
  // again for each pixel.
  s_screen_lut_init = 1;
  s_screen_lut_kind = kind;
  if (kind == 0) return;
  ColorLutConfig cfg{(s32)kind, -1.0, 0};
  s_screen_lut = color_lut_create(&cfg);
  // A table that changes nothing is dropped, which sends argb555 down its plain shifting path.
  if (s_screen_lut && color_lut_is_passthrough(s_screen_lut)) {
    color_lut_destroy(s_screen_lut);
    s_screen_lut = nullptr;
  }
}

const u16 *display_line(const GpuDisplayInfo *info, u32 y) {
  return g_gpu_vram + (size_t)((info->display_y + y) % 512) * 1024;
}

/* A 15-bit display pixel through the screen table (ensure_screen_lut done). */
u32 argb555(u16 p) {
  u8 r, g, b;
  if (s_screen_lut) {
    color_lut_map555(s_screen_lut, p, &r, &g, &b);
  } else {
    // Plain shifting leaves the low 3 bits zero, so 31 becomes 248, not 255.
    r = (u8)((p & 31) << 3);
    g = (u8)(((p >> 5) & 31) << 3);
    b = (u8)(((p >> 10) & 31) << 3);
  }
  return 0xFF000000u | (u32)r << 16 | (u32)g << 8 | b;
}

}  // namespace

u64 g_pollhack_vblank_count;

void gpu_display_init(void) {
  s_pollhack_on = psx_run_options()->pollhack_vblank != 0;
  g_pollhack_vblank_count = 0;
  const int screen = psx_run_options()->screen;
  // A value outside 0 to 3 counts as no option, and the configured kind applies.
  s_screen_option = screen >= 0 && screen <= 3 ? screen : -1;
  // Only marks the table stale; ensure_screen_lut destroys the old one when it next runs.
  s_screen_lut_init = 0;
}

void gpu_screen_lut_release(void) {
  color_lut_destroy(s_screen_lut);
  s_screen_lut = nullptr;
  s_screen_lut_init = 0;
}

// Asked per primitive: kept for the last horizontal range and resolution.
int gpu_display_width_for_draw(void) {
  static struct {
    u32 x1, x2, hres1, hres2;
    int width;
  } last = {0, 0, 0, 0, 0};
  const GpuRegs &g = g_gpu;
  // These four registers are all that display_width depends on; a new input there must be added to
  // this key. Width 0 marks the cache as empty.
  if (last.width && g.h_display_x1 == last.x1 && g.h_display_x2 == last.x2 && g.hres1 == last.hres1 &&
      g.hres2 == last.hres2)
    return last.width;
  const u32 w = display_width(nullptr);
  last = {g.h_display_x1, g.h_display_x2, g.hres1, g.hres2, w ? (int)w : 320};
  return last.width;
}

int gpu_display_height_for_draw(void) {
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  // The height is 0 when the range lies wholly outside the visible lines; drawing code then gets
  // 240.
  return d.height ? (int)d.height : 240;
}

void gpu_split_trace_reset(void) {
  g_split_trace_this = SplitTrace{};
  g_split_trace_last = SplitTrace{};
  g_split_left_age = 255;
  g_split_right_age = 255;
  g_split_display_w = 0;
  g_split_display_h = 0;
}

// Marks a half when the drawing area matches it in x. Only x is compared with the display start,
// so a buffer above or below the shown one counts too.
void split_trace_note_draw_area(void) {
  const GpuRegs &g = g_gpu;
  u32 w0;
  const u32 w = display_width(&w0);
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  const u32 h = d.height;
  // Judges only an enabled 15-bit picture of useful size that lies inside VRAM without wrapping.
  if ((g.display_depth & 1) || w0 <= 255 || h <= 127 || (w & 1) || g.display_disabled || g.display_area_x + w > 1024)
    return;
  if (g.display_area_y + h > 512) return;
  if (g.draw_area_left >= g.draw_area_right || g.draw_area_top >= g.draw_area_bottom) return;
  SplitTrace &t = g_split_trace_this;
  // Marks belong to one picture size, so a new size discards those gathered so far.
  if (t.width != w || t.height != h) t.left = t.right = 0;
  t.width = (u16)w;
  t.height = (u16)h;
  // At width 320 the tolerance is 10, at 640 it is 20.
  const s32 tol = w0 <= 287 ? 8 : (s32)w / 32;
  const s32 dx = (s32)g.display_area_x, m = dx + (s32)w / 2;
  const s32 l = (s32)g.draw_area_left, r = (s32)g.draw_area_right;
  // With the display at x 0 and width 320, m is 160: an area 0..159 marks left, 160..319 marks
  // right, and the full 0..319 marks neither.
  if (l <= dx + tol && r >= m - 1 - tol && r <= m - 1 + tol) t.left = 1;
  if (l >= m - tol && l <= m + tol && r >= dx + (s32)w - 1 - tol) t.right = 1;
}

extern "C" {

void gpu_write_gp1(u32 word) {
  GpuRegs &g = g_gpu;
  // Bits 30 and 31 are ignored, so 0x45 acts as 0x05.
  const u32 cmd = (word >> 24) & 0x3F;
  switch (cmd) {
    case 0x00:
      gpu_reset_state(0);
      break;
    case 0x01:
      // Drops a half-collected command and any upload in progress, so the next word starts a new
      // command.
      g.gp0_state = GP0_IDLE;
      g.gp0_words_collected = 0;
      g.gp0_words_needed = 0;
      g.vram_write_remaining = 0;
      break;
    case 0x02:
      g.irq1_flag = 0;
      break;
    case 0x03:
      // Tests the old flag, so it must precede the store; blanking an already blank display does
      // not call the hook again.
      if ((word & 1) && !g.display_disabled) gpu_ws_display_blanked();
      g.display_disabled = word & 1;
      break;
    case 0x04:
      g.dma_direction = word & 3;
      break;
    case 0x05:
      g.display_area_x = word & 0x3FF;
      g.display_area_y = (word >> 10) & 0x1FF;
      gpu_ws_note_display_start(g.display_area_x);
      break;
    case 0x06:
      g.h_display_x1 = word & 0xFFF;
      g.h_display_x2 = (word >> 12) & 0xFFF;
      break;
    case 0x07:
      gp1_vertical_range(word);
      break;
    case 0x08:
      gp1_display_mode(word);
      break;
    default:
      if (cmd >= 0x10 && cmd <= 0x1F) gp1_info(word);
      break;
  }
}

u32 gpu_read_gpustat(void) {
  // Reading has side effects: this may flip lcf and raise an interrupt.
  poll_hack();
  const GpuRegs &g = g_gpu;
  // Bit 13 reads 1 while interlace is off (the later GPU revisions do so).
  const u32 field = g.vertical_interlace ? g.interlace_field : 1;
  // The fields are joined unmasked, so each register must stay within its bit width or it would
  // spill into its neighbours. Bits 26 and 28 read 1 at all times, and bit 25 is set for any
  // nonzero DMA direction.
  return g.texpage_x | g.texpage_y << 4 | g.semi_transparency << 5 | g.texpage_colors << 7 | g.dither_enabled << 9 |
         g.draw_to_display << 10 | g.set_mask_bit << 11 | g.check_mask_bit << 12 | field << 13 | g.reverse_flag << 14 |
         g.texture_disable << 15 | g.hres2 << 16 | g.hres1 << 17 | g.vres << 19 | g.video_mode << 20 |
         g.display_depth << 21 | g.vertical_interlace << 22 | g.display_disabled << 23 | g.irq1_flag << 24 |
         (g.dma_direction ? 1u : 0u) << 25 | 1u << 26 | g.vram_read_active << 27 | 1u << 28 | g.dma_direction << 29 |
         g.lcf << 31;
}

void gpu_get_display_info(GpuDisplayInfo *out) {
  if (!out) return;
  const GpuRegs &g = g_gpu;
  GpuDisplayInfo d{};
  d.display_x = g.display_area_x;
  d.display_y = g.display_area_y;
  d.width = display_width(nullptr);
  d.depth24 = g.display_depth & 1;
  d.disabled = g.display_disabled;
  const bool pal = g.video_mode != 0;
  const u32 first = pal ? 20 : 16, last = pal ? 308 : 256, centre = pal ? 326 : 272;
  const u32 y1 = g.v_display_y1, y2 = g.v_display_y2;
  // GP1(08h) bit 2 doubles the lines only together with the interlace bit.
  const u32 k = g.vres && g.vertical_interlace ? 2 : 1;
  // An empty or reversed range shows the default 240 lines (480 when doubled), with no clipping
  // and no offsets.
  if (y1 >= y2) {
    d.height = d.frame_height = 240 * k;
    *out = d;
    return;
  }
  // Only the standard's visible lines show: a range starting above the
  // first one loses its top lines, one ending below the last its bottom.
  const u32 top = y1 < first ? first : y1 > last ? last : y1;
  const u32 bottom = y2 < first ? first : y2 > last ? last : y2;
  // When the range misses the visible lines both ends clamp to the same value, and height stays 0.
  if (top < bottom) {
    d.height = (bottom - top) * k;
    d.dest_line = (top - first) * k;
    d.skip_lines = (top - y1) * k;
    d.screen_offset_y = ((s32)top + (s32)bottom - (s32)centre) / 2 * (s32)k;
  }
  // VRAM has 512 lines; a doubled PAL picture of 576 would wrap and repeat its first ones.
  if (d.height > 512) d.height = 512;
  d.frame_height = d.height;
  d.display_y = (d.display_y + d.skip_lines) % 512;
  *out = d;
}

int gpu_display_is_depth24(void) {
  return (int)(g_gpu.display_depth & 1);
}

u32 gpu_display_pixel_argb(const GpuDisplayInfo *info, u32 x, u32 y) {
  if (!info) return 0xFF000000u;
  if (info->depth24) {
    const u32 bx = info->display_x % 1024;
    // A VRAM line is 2048 bytes. From display_x 0, pixel 681 ends at byte 2045 and fits, while 682
    // would need byte 2048 and is black. 15-bit pixels wrap to the line's start instead.
    if (3 * x + 2 * bx + 2 > 2047) return 0xFF000000u;
    const u8 *line = (const u8 *)display_line(info, y);
    const u32 at = 2 * bx + 3 * x;
    return 0xFF000000u | (u32)line[at] << 16 | (u32)line[at + 1] << 8 | line[at + 2];
  }
  ensure_screen_lut();
  return argb555(display_line(info, y)[(info->display_x + x) % 1024]);
}

// Picks the nearest source pixel to the left: with width 320 and count 640, entry 639 reads pixel
// 319. The product is 32-bit, so width times count must stay below 2^32.
void gpu_display_sample_row_argb(const GpuDisplayInfo *info, u32 y, u32 width, u32 count, u32 *dst) {
  if (!info || info->depth24) {
    for (u32 i = 0; i < count; i++) dst[i] = gpu_display_pixel_argb(info, i * width / count, y);
    return;
  }
  // Once for the row, since argb555 does not check the table itself.
  ensure_screen_lut();
  const u16 *line = display_line(info, y);
  for (u32 i = 0; i < count; i++) dst[i] = argb555(line[(info->display_x + i * width / count) % 1024]);
}

void gpu_display_pixel_rgb(const GpuDisplayInfo *info, u32 x, u32 y, u8 *r, u8 *g, u8 *b) {
  const u32 argb = gpu_display_pixel_argb(info, x, y);
  if (r) *r = (u8)(argb >> 16);
  if (g) *g = (u8)(argb >> 8);
  if (b) *b = (u8)argb;
}

void gpu_set_screen_kind(u32 kind) {
  if (kind > 3) kind = 0;
  // The table is rebuilt at the next 15-bit pixel, not here.
  if (kind != s_screen_kind_cfg) s_screen_lut_init = 0;
  s_screen_kind_cfg = kind;
}

void gpu_depth24_present_row(const GpuDisplayInfo *info, u32 row, u32 *dst, u32 count) {
  if (!info || !dst) return;
  const u32 b = info->display_x % 1024;
  // Whole 3-byte pixels left on the line: 682 from column 0, 1 from column 1022. Column 1023 has
  // only 2 bytes and would make the unsigned subtraction wrap.
  const u32 fit = b == 1023 ? 0 : (2045 - 2 * b) / 3 + 1;
  const u32 n = count < fit ? count : fit;
  const u8 *line = (const u8 *)(g_gpu_vram + (size_t)((info->display_y + row) % 512) * 1024);
  for (u32 i = 0; i < n; ++i) {
    const u32 at = 2 * b + 3 * i;
    dst[i] = 0xFF000000u | (u32)line[at] << 16 | (u32)line[at + 1] << 8 | line[at + 2];
  }
  for (u32 i = n; i < count; ++i) dst[i] = 0xFF000000u;
}

// Limits count to the pixels covered by uploaded data. With the span ending at 480 and x 0, 960
// bytes hold 320 pixels. Outside 24-bit mode count comes back unchanged.
u32 gpu_depth24_rgb_limit(u32 x, u32 count) {
  if (!(g_gpu.display_depth & 1) || count == 0) return count;
  x %= 1024;
  // Keeps the unsigned subtraction below from wrapping.
  if (x >= g_gpu.s_d24_upload_x1) return 0;
  const u32 bytes = 2 * (g_gpu.s_d24_upload_x1 - x);
  if (bytes <= 3) return 0;
  return bytes / 3 < count ? bytes / 3 : count;
}

void gpu_depth24_upload_span_reset(void) {
  g_gpu.s_d24_upload_x1 = 0;
}

// Each call uses up one step, so a hold of 3 answers 1 three times and then 0.
int gpu_depth24_present_hold_tick(void) {
  if (g_gpu.s_d24_present_hold == 0) return 0;
  --g_gpu.s_d24_present_hold;
  return 1;
}

void gpu_depth24_on_savestate_loaded(void) {
  g_gpu.s_d24_present_hold = 0;
}

int gpu_last_frame_vertical_split_screen(void) {
  return g_split_left_age <= 8 && g_split_right_age <= 8;
}

void gpu_vertical_split_debug(u32 *active, u32 *left_age, u32 *right_age) {
  // The same limit as in gpu_last_frame_vertical_split_screen, written as below 9; change both
  // together.
  if (active) *active = g_split_left_age < 9 && g_split_right_age < 9;
  if (left_age) *left_age = g_split_left_age;
  if (right_age) *right_age = g_split_right_age;
}

void gpu_get_crtc_debug(u32 *x1, u32 *x2, u32 *y1, u32 *y2, u32 *hres1, u32 *hres2) {
  if (x1) *x1 = g_gpu.h_display_x1;
  if (x2) *x2 = g_gpu.h_display_x2;
  if (y1) *y1 = g_gpu.v_display_y1;
  if (y2) *y2 = g_gpu.v_display_y2;
  if (hres1) *hres1 = g_gpu.hres1;
  if (hres2) *hres2 = g_gpu.hres2;
}

}  // extern "C"
