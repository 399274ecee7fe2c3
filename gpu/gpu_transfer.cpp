// Pixel moves without drawing: fill, VRAM-to-VRAM copy, CPU-to-VRAM upload
// (the data phase of the GP0 port) and VRAM-to-CPU download through GPUREAD,
// with the diagnostic histories of uploads and downloads.
#include <cstring>

#include "core/device_services.h"
#include "core/frame_counter.h"
#include "core/memory.h"
#include "core/psx_generated.h"
#include "gpu/gpu.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/gpu_ws_hooks.h"

namespace {

// Decodes rectangle commands and moves pixels between guest words, the VRAM array and the
// renderer. For an upload, gpu_exec_upload sets the rectangle and cursor and enters
// GP0_CPU_TO_VRAM, gpu_upload_word writes two pixels per word into g_gpu_vram, and commit_upload
// hands the finished rectangle to the renderer and returns the port to idle. For a download,
// gpu_exec_download arms a cursor that gpu_read_gpuread drains. Both cursors live in g_gpu, while
// the static tables log the first transfers in each direction for the getters at the end.
struct A0Record {
  u16 x, y, w, h;
  u32 first[4];
  u32 words;
  u32 function, sp, ra, s1, s2, a0, a1;
  u32 frame;
  u32 stack[10];
};
struct C0Record {
  u16 x, y, w, h;
  u32 function, sp, s1;
  u32 first[4];
  u32 reads;
};

A0Record s_a0[128];
int s_a0_count;
// Index of the record still being filled, or -1 when the running upload is not logged. Once 128
// uploads are stored, later ones leave it at -1, so the history holds the earliest uploads, not
// the latest.
int s_a0_slot = -1;
C0Record s_c0[32];
int s_c0_count;
int s_c0_slot = -1;

// The last upload, row-major w x h.
u16 s_write_pixels[1024 * 512];

// Rectangle of a position word and a size word (0 means the full extent).
void decode_rect(u32 pos, u32 size, u16 *x, u16 *y, u16 *w, u16 *h) {
  *x = (u16)(pos & 0x3FF);
  *y = (u16)((pos >> 16) & 0x1FF);
  // A full 1024 x 512 size masks to 0 in both fields, so 0 has to mean the maximum; w and h
  // therefore never come out as 0.
  const u32 ww = size & 0x3FF, hh = (size >> 16) & 0x1FF;
  *w = (u16)(ww ? ww : 1024);
  *h = (u16)(hh ? hh : 512);
}

u32 guest_word(u32 addr) {
  const u32 p = addr & 0x1FFFFFFFu;
  // Anything outside main RAM reads as 0. The mask above drops the segment bits, so 0x80001000 and
  // 0xA0001000 both give offset 0x1000. Subtracting 3 keeps all four bytes inside: with a ram_mask
  // of 0x1FFFFF the last accepted start is 0x1FFFFC.
  if (!g_psx_mem.ram || (p & 0x1F800000u) || p > g_psx_mem.ram_mask - 3u) return 0;
  u32 v;
  std::memcpy(&v, g_psx_mem.ram + p, 4);
  return v;
}

void commit_upload() {
  GpuRegs &g = g_gpu;
  const int x = g.vram_write_x, y = g.vram_write_y, w = g.vram_write_w, h = g.vram_write_h;
  // The rectangle is read back from g_gpu_vram, so pixels that the mask test skipped reach the
  // renderer with the value the array still holds. Rows and columns wrap as they do in
  // upload_pixel, and decode_rect limits the size to what s_write_pixels can hold.
  for (int r = 0; r < h; ++r) {
    const u16 *row = g_gpu_vram + (size_t)((y + r) & 511) * 1024;
    for (int c = 0; c < w; ++c) s_write_pixels[(size_t)r * w + c] = row[(x + c) & 1023];
  }
  gr_vram_transfer_in(x, y, w, h, s_write_pixels);
  if ((g.display_depth & 1) && w >= 256 && g.s_d24_present_hold == 0) {
    // The right edge stops at 1024: x 900 with w 256 gives 1024, not 1156. The stored edge only
    // grows here.
    const u32 right = (u32)(x + w) < 1024u ? (u32)(x + w) : 1024u;
    if (right > g.s_d24_upload_x1) g.s_d24_upload_x1 = right;
  }
  g.gp0_state = GP0_IDLE;
  g.vram_write_remaining = 0;
  s_a0_slot = -1;
  psx_mod_text_vram_upload(x, y, w, h);
}

// Writes one pixel at the cursor; true when it was the rectangle's last.
bool upload_pixel(u16 pixel) {
  GpuRegs &g = g_gpu;
  const int tx = (g.vram_write_x + g.vram_write_col) & 1023, ty = (g.vram_write_y + g.vram_write_row) & 511;
  // With check_mask_bit on, a pixel whose bit 15 is already set is kept and its row is not marked,
  // yet the cursor below still advances so that later pixels land in their places.
  if (!(g.check_mask_bit && (gr_vram_read(tx, ty) & 0x8000))) {
    g_gpu_vram[(size_t)ty * 1024 + tx] = (u16)(pixel | (g.set_mask_bit ? 0x8000 : 0));
    if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl((u32)ty);
  }
  if (++g.vram_write_col >= g.vram_write_w) {
    g.vram_write_col = 0;
    ++g.vram_write_row;
  }
  return g.vram_write_row >= g.vram_write_h;
}

u16 download_pixel() {
  GpuRegs &g = g_gpu;
  const u16 p = gr_vram_read((g.vram_read_x + g.vram_read_col) & 0x3FF, (g.vram_read_y + g.vram_read_row) & 0x1FF);
  if (++g.vram_read_col >= g.vram_read_w) {
    g.vram_read_col = 0;
    ++g.vram_read_row;
  }
  // Cleared together with the last pixel, which is how gpu_read_gpuread learns in the middle of a
  // word that the rectangle is finished.
  if (g.vram_read_row >= g.vram_read_h) g.vram_read_active = 0;
  return p;
}

const CPUState *debug_cpu() {
  return debug_cpu_ptr;
}

}  // namespace

void gpu_transfer_reset(void) {
  // Only the open records are detached; counts and stored entries survive, so the histories
  // continue across a reset.
  s_a0_slot = -1;
  s_c0_slot = -1;
}

void gpu_exec_fill(const u32 *cmd) {
  const int x = (int)(cmd[1] & 0x3F0), y = (int)((cmd[1] >> 16) & 0x1FF);
  // The width rounds up to a multiple of 16: 1 gives 16 and 0x3F1 gives 1024. Unlike in
  // decode_rect, a size of 0 means that nothing is filled.
  const int w = (int)(((cmd[2] & 0x3FF) + 15) & ~15u), h = (int)((cmd[2] >> 16) & 0x1FF);
  if (w == 0 || h == 0) return;
  const u16 colour = gpu_bgr555(cmd[0]);
  gr_fill_rect(x, y, w, h, colour);
  gpu_ws_note_fill(x, y, h, colour);
}

void gpu_exec_copy(const u32 *cmd) {
  u16 sx, sy, dx, dy, w, h;
  decode_rect(cmd[1], cmd[3], &sx, &sy, &w, &h);
  decode_rect(cmd[2], cmd[3], &dx, &dy, &w, &h);
  gr_copy_rect(sx, sy, dx, dy, w, h);
}

void gpu_exec_upload(const u32 *cmd) {
  GpuRegs &g = g_gpu;
  decode_rect(cmd[1], cmd[2], &g.vram_write_x, &g.vram_write_y, &g.vram_write_w, &g.vram_write_h);
  s_a0_slot = -1;
  if (s_a0_count < 128) {
    s_a0_slot = s_a0_count++;
    A0Record &r = s_a0[s_a0_slot];
    r = A0Record{};
    r.x = g.vram_write_x;
    r.y = g.vram_write_y;
    r.w = g.vram_write_w;
    r.h = g.vram_write_h;
    r.function = g_cpu_where.func_addr;
    if (const CPUState *c = debug_cpu()) {
      r.sp = c->gpr[29];
      r.ra = c->gpr[31];
      r.s1 = c->gpr[17];
      r.s2 = c->gpr[18];
      r.a0 = c->gpr[4];
      r.a1 = c->gpr[5];
      for (int i = 0; i < 10; ++i) r.stack[i] = guest_word(r.sp + 4u * (u32)i);
    }
    r.frame = (u32)psx_machine_frame_count();
  }
  g.vram_write_col = 0;
  g.vram_write_row = 0;
  // Two pixels travel in each word, rounded up: 3 x 3 is 9 pixels and takes 5 words.
  g.vram_write_remaining = ((u32)g.vram_write_w * g.vram_write_h + 1) / 2;
  g.gp0_state = GP0_CPU_TO_VRAM;
}

void gpu_upload_word(u32 word) {
  GpuRegs &g = g_gpu;
  if (s_a0_slot >= 0) {
    A0Record &r = s_a0[s_a0_slot];
    // The counter runs on past the four stored words, so the record still tells the upload's full
    // length.
    if (r.words < 4) r.first[r.words] = word;
    ++r.words;
  }
  // The low half goes first. The short circuit matters for odd counts: with 9 pixels the low half
  // of the fifth word ends the upload and its upper half is dropped.
  if (upload_pixel((u16)word) || upload_pixel((u16)(word >> 16))) {
    commit_upload();
    return;
  }
  if (g.vram_write_remaining > 0) --g.vram_write_remaining;
  if (g.vram_write_remaining == 0) commit_upload();
}

void gpu_exec_download(const u32 *cmd) {
  GpuRegs &g = g_gpu;
  decode_rect(cmd[1], cmd[2], &g.vram_read_x, &g.vram_read_y, &g.vram_read_w, &g.vram_read_h);
  s_c0_slot = -1;
  if (s_c0_count < 32) {
    s_c0_slot = s_c0_count++;
    C0Record &r = s_c0[s_c0_slot];
    r = C0Record{};
    r.x = g.vram_read_x;
    r.y = g.vram_read_y;
    r.w = g.vram_read_w;
    r.h = g.vram_read_h;
    r.function = g_cpu_where.func_addr;
    if (const CPUState *c = debug_cpu()) {
      r.sp = c->gpr[29];
      r.s1 = c->gpr[17];
    }
  }
  g.vram_read_active = 1;
  g.vram_read_col = 0;
  g.vram_read_row = 0;
}

extern "C" {

u32 gpu_read_gpuread(void) {
  GpuRegs &g = g_gpu;
  if (!g.vram_read_active) return g.gpuread_latch;
  const u32 lo = download_pixel();
  // An odd pixel count leaves the upper half 0, so a 1 x 1 download returns its pixel in the low
  // half. Reads after the end repeat the latched word.
  const u32 hi = g.vram_read_active ? download_pixel() : 0;
  const u32 word = lo | hi << 16;
  if (s_c0_slot >= 0) {
    C0Record &r = s_c0[s_c0_slot];
    if (r.reads < 4) r.first[r.reads] = word;
    ++r.reads;
    if (!g.vram_read_active) s_c0_slot = -1;
  }
  g.gpuread_latch = word;
  return word;
}

u16 gpu_vram_peek(u32 x, u32 y) {
  return x > 1023 || y > 511 ? 0 : gr_vram_read((int)x, (int)y);
}

int gpu_get_a0_count(void) {
  return s_a0_count;
}

int gpu_get_a0_history(int i, int *x, int *y, int *w, int *h, int *word0, int *word1, int *words) {
  // The history getters share this contract: an index out of range returns 0 and leaves the
  // outputs untouched, and null outputs are skipped.
  if (i < 0 || i >= s_a0_count) return 0;
  const A0Record &r = s_a0[i];
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (w) *w = r.w;
  if (h) *h = r.h;
  if (word0) *word0 = (int)r.first[0];
  if (word1) *word1 = (int)r.first[1];
  if (words) *words = (int)r.words;
  return 1;
}

int gpu_get_a0_extra(int i, int *function, int *sp, int *ra, int *s1, u32 stack[10]) {
  if (i < 0 || i >= s_a0_count) return 0;
  const A0Record &r = s_a0[i];
  if (function) *function = (int)r.function;
  if (sp) *sp = (int)r.sp;
  if (ra) *ra = (int)r.ra;
  if (s1) *s1 = (int)r.s1;
  if (stack) std::memcpy(stack, r.stack, sizeof(r.stack));
  return 1;
}

int gpu_get_a0_src(int i, int *s2, int *a0, int *a1, int *frame) {
  if (i < 0 || i >= s_a0_count) return 0;
  const A0Record &r = s_a0[i];
  if (s2) *s2 = (int)r.s2;
  if (a0) *a0 = (int)r.a0;
  if (a1) *a1 = (int)r.a1;
  if (frame) *frame = (int)r.frame;
  return 1;
}

int gpu_get_c0_count(void) {
  return s_c0_count;
}

int gpu_get_c0_history(int i, int *x, int *y, int *w, int *h, int *function, int *sp, int *s1, int *word0, int *word1,
                       int *reads) {
  if (i < 0 || i >= s_c0_count) return 0;
  const C0Record &r = s_c0[i];
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (w) *w = r.w;
  if (h) *h = r.h;
  if (function) *function = (int)r.function;
  if (sp) *sp = (int)r.sp;
  if (s1) *s1 = (int)r.s1;
  if (word0) *word0 = (int)r.first[0];
  if (word1) *word1 = (int)r.first[1];
  if (reads) *reads = (int)r.reads;
  return 1;
}

}  // extern "C"
