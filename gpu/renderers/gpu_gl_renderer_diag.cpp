// OpenGL backend: read-backs for screenshots and the debug server (the
// scaled picture, the integer copy, the two VRAM copies compared), the
// coherence event ring and the state of the coherence records.
#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

#include "core/frame_counter.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

bool pipeline() {
  return g_gl.raster_ok && gl_make_current();
}

bool inside_vram(int x, int y, int w, int h) {
  return x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= 1024 && y + h <= 512;
}

// The integer copy of a rectangle made current with the scaled surface.
void pack_rect(int x, int y, int w, int h, int kind) {
  GlState &s = g_gl;
  // Pending CPU writes must reach the scaled surface before it is packed, or the integer copy
  // would lack them. The rectangle is then added to pack_dirty, whose corners are inclusive: x = 0
  // with w = 1024 ends at 1023.
  gl_flush_cpu_upload();
  s.pack_dirty.add(x, y, x + w - 1, y + h - 1);
  gl_pack_flush();
  gl_coh_record(kind, x, y, x + w - 1, y + h - 1);
}

void read_integer(int x, int y, int w, int h, u16 *out) {
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_gl.raw_fbo);
  // The caller's buffer has no padding between rows. With w = 3 a row is 6 bytes, which alignment
  // 4 would stretch to 8, writing past the end of the buffer.
  gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
  gl.ReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

bool gl_perf_diag() {
  GlState &s = g_gl;
  // A negative value means the option has not been looked up yet. The first call stores 0 or 1, so
  // a later change of the host option is not noticed.
  if (s.perf_diag < 0) s.perf_diag = psx_host_options()->runtime_perf_diag ? 1 : 0;
  return s.perf_diag == 1;
}

// The steady clock never runs backwards, but its starting point is arbitrary: only differences
// between two readings mean anything.
unsigned long long gl_now_ns() {
  return (unsigned long long)std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void gl_coh_record(int kind, int x1, int y1, int x2, int y2) {
  GlState &s = g_gl;
  // The mask picks the slot only if GL_COH_RING is a power of two. The sequence number keeps
  // growing while the oldest slot is overwritten.
  s.coh_ring[s.coh_seq & (GL_COH_RING - 1)] =
      GlCoherenceEvent{(u32)psx_machine_frame_count(), (u8)kind, (s16)x1, (s16)y1, (s16)x2, (s16)y2};
  ++s.coh_seq;
}

extern "C" {

unsigned long long gl_renderer_coh_total(void) {
  return g_gl.coh_seq;
}

int gl_renderer_coh_get(unsigned long long seq, GlCoherenceEvent *out) {
  const GlState &s = g_gl;
  // Readable numbers run from coh_seq - GL_COH_RING to coh_seq - 1. The number equal to coh_seq
  // has not been written yet, and older ones have been overwritten.
  if (!out || seq >= s.coh_seq || s.coh_seq - seq > GL_COH_RING) return 0;
  *out = s.coh_ring[seq & (GL_COH_RING - 1)];
  return 1;
}

int gl_renderer_read_display_hires(int x, int y, int w, int h, u32 *dst, int capacity, int *out_w, int *out_h) {
  GlState &s = g_gl;
  if (!pipeline() || !dst || !inside_vram(x, y, w, h)) return 0;
  const int W = w * s.out_scale, H = h * s.out_scale;
  // Capacity counts pixels, not bytes. The product is taken in 64 bits so that a large scale
  // cannot overflow the comparison.
  if ((long long)capacity < (long long)W * H) return 0;
  if (glb_render_display_hires(dst, W * 4, capacity, x, y, w, h) != W * H) return 0;
  if (out_w) *out_w = W;
  if (out_h) *out_h = H;
  return W * H;
}

int gl_renderer_fbo_peek(int x, int y, int w, int h, u16 *dst) {
  if (!pipeline() || !dst || !inside_vram(x, y, w, h)) return 0;
  pack_rect(x, y, w, h, GL_COH_PEEK);
  read_integer(x, y, w, h, dst);
  return 1;
}

// Returns the number of samples plus one, so 0 is left for failure and 1 means that the two copies
// agree. Each output pointer may be null.
int gl_renderer_vram_diff(u32 *count, int *box, int *positions, u32 *values) {
  GlState &s = g_gl;
  if (!pipeline()) return 0;
  std::unique_ptr<u16[]> gpu(new (std::nothrow) u16[1024 * 512]);
  if (!gpu) return 0;
  pack_rect(0, 0, 1024, 512, GL_COH_DIFF);
  read_integer(0, 0, 1024, 512, gpu.get());
  u32 n = 0;
  // The box starts inside out so that the first difference sets all four sides. With no difference
  // the caller receives 1024, 512, -1, -1.
  int b[4] = {1024, 512, -1, -1}, samples = 0;
  for (int i = 0; i < 1024 * 512; ++i) {
    if (gpu[i] == s.vram[i]) continue;
    // A row holds 1024 words: i = 1030 gives x = 6, y = 1.
    const int x = i & 1023, y = i >> 10;
    b[0] = std::min(b[0], x), b[1] = std::min(b[1], y), b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
    // Differences 0, 977, 1954 and so on are sampled, up to eight, which spreads them over a large
    // mismatch. The caller's arrays need room for 16 positions and 8 values.
    if (n % 977 == 0 && samples < 8) {
      if (positions) positions[2 * samples] = x, positions[2 * samples + 1] = y;
      // The CPU word sits in the upper half and the GPU word in the lower.
      if (values) values[samples] = (u32)s.vram[i] << 16 | gpu[i];
      ++samples;
    }
    ++n;
  }
  if (count) *count = n;
  if (box) std::copy(b, b + 4, box);
  return samples + 1;
}

void gl_renderer_batch_diag(GlBatchDiag *out) {
  const GlState &s = g_gl;
  if (!out) return;
  out->flushes = s.batch_flushes;
  std::copy(s.batch_breaks, s.batch_breaks + 7, out->reasons);
}

void gl_renderer_perf_prim_split(double *textured) {
  const GlState &s = g_gl;
  if (textured) *textured = s.scene_prims ? (double)s.scene_prims_tex / (double)s.scene_prims : 0.0;
}

int gl_renderer_perf_aggregate(int window, GlPerfAggregate *out) {
  (void)window;  // no frame-performance aggregates are kept
  if (out) *out = GlPerfAggregate{};
  return 0;
}

void gl_renderer_runtime_diag(GlUploadDiag *out) {
  if (out) *out = g_gl.upload_diag;
}

void gl_renderer_diag(int *gpu_dirty, int *pending, int *pack) {
  const GlState &s = g_gl;
  if (gpu_dirty) *gpu_dirty = s.gpu_dirty ? 1 : 0;
  if (pending) {
    GlRect all;
    // The pending rectangles are merged into one bounding box, reported after their count. With
    // none pending the output is five zeros.
    for (int i = 0; i < s.up_n; ++i) all.add(s.up_rects[i].x1, s.up_rects[i].y1, s.up_rects[i].x2, s.up_rects[i].y2);
    const int v[5] = {s.up_n, all.valid ? all.x1 : 0, all.valid ? all.y1 : 0, all.valid ? all.x2 : 0,
                      all.valid ? all.y2 : 0};
    std::copy(v, v + 5, pending);
  }
  if (pack) {
    const GlRect &r = s.pack_dirty;
    const int v[5] = {r.valid ? 1 : 0, r.x1, r.y1, r.x2, r.y2};
    std::copy(v, v + 5, pack);
  }
}

}  // extern "C"
