// Once per frame: field and statistics bookkeeping, mod hooks, the VBlank
// interrupt and the host's per-frame work, which netplay defers to a safe point.
#include "core/device_services.h"
#include "core/interrupts.h"
#include "core/psx_irq_check.h"
#include "devices/sio.h"
#include "gpu/gpu.h"
#include "gpu/gpu_internal.h"

// Closes each frame and hands it to the host. gpu_vblank_tick flips the field, rolls the frame's
// counters over, runs the mod hook, raises the interrupt and then calls the host callback, or
// under netplay only marks that call as pending. gpu_vblank_flush_present delivers the pending
// call later, and the remaining functions arm, cancel or query it through the same two flags.
s32 g_doff_min_this = 0x7FFFFFFF, g_doff_max_this = (s32)0x80000001u;
u32 g_doff_cnt_this;
s32 g_doff_min_last = 0x7FFFFFFF, g_doff_max_last = (s32)0x80000001u;
u32 g_doff_cnt_last;

namespace {
GpuVblankCallback s_vblank_callback;
int s_present_pending;
int s_flushing_present;
u32 s_safe_points[2] = {0x8006CD54u, 0x800768C8u};

void age_split_halves() {
  g_split_trace_last = g_split_trace_this;
  const SplitTrace &t = g_split_trace_this;
  if (t.width != 0 && (t.width != g_split_display_w || t.height != g_split_display_h)) {
    g_split_left_age = 255;
    g_split_right_age = 255;
    g_split_display_w = t.width;
    g_split_display_h = t.height;
  }
  // Ages count frames since a half was last traced. They stop at 255 because a wrapped u8 would
  // return to 0 and pass for fresh.
  g_split_left_age = t.left ? 0 : g_split_left_age == 255 ? 255 : (u8)(g_split_left_age + 1);
  g_split_right_age = t.right ? 0 : g_split_right_age == 255 ? 255 : (u8)(g_split_right_age + 1);
  g_split_trace_this = SplitTrace{};
}
}  // namespace

extern "C" {

void gpu_set_vblank_callback(GpuVblankCallback cb) {
  s_vblank_callback = cb;
}

void gpu_vblank_set_netplay_safe_points(u32 first, u32 second) {
  s_safe_points[0] = first;
  s_safe_points[1] = second;
}

void gpu_vblank_tick(void) {
  GpuRegs &g = g_gpu;
  const u32 before = g.lcf;
  g.lcf ^= 1;
  if (g.vertical_interlace) g.interlace_field = before;
  // A frame without samples leaves the previous frame's results in place.
  if (g_doff_cnt_this) {
    g_doff_cnt_last = g_doff_cnt_this;
    g_doff_min_last = g_doff_min_this;
    g_doff_max_last = g_doff_max_this;
  }
  g_doff_cnt_this = 0;
  g_doff_min_this = 0x7FFFFFFF;
  g_doff_max_this = (s32)0x80000001u;
  age_split_halves();
  g.gpustat_poll_count = 0;
  psx_mod_on_vblank();
  psx_irq_raise(PSX_IRQ_VBLANK, 0);
  if (!s_vblank_callback) return;
  if (!psx_netplay_active()) {
    s_vblank_callback();
    return;
  }
  // The count is capped at one here, so several ticks before a flush collapse into a single
  // callback.
  if (s_present_pending < 1) s_present_pending = 1;
}

void gpu_vblank_flush_present(void) {
  // The guard stops a callback that reaches this function again from nesting. An early return
  // keeps the call pending for a later flush.
  if (s_flushing_present || s_present_pending <= 0 || psx_get_in_exception()) return;
  const bool netplay = psx_netplay_active() != 0;
  if (netplay && sio_hold_present_for_card()) return;
  if (netplay) {
    u32 pc = psx_compiled_irq_resume_pc();
    if (!pc) pc = psx_last_irq_check_pc();
    if (!pc) pc = psx_netplay_sticky_block_pc();
    if (pc && (pc == s_safe_points[0] || pc == s_safe_points[1])) return;
  }
  s_flushing_present = 1;
  while (s_present_pending > 0) {
    if (!s_vblank_callback) {
      s_present_pending = 0;
      break;
    }
    // Counted down before the call, so a present armed inside the callback is kept and served by
    // the next pass of the loop.
    --s_present_pending;
    s_vblank_callback();
  }
  s_flushing_present = 0;
}

void gpu_vblank_clear_deferred_present(void) {
  s_present_pending = 0;
  s_flushing_present = 0;
}

int gpu_vblank_present_pending(void) {
  return s_present_pending > 0 ? 1 : 0;
}
void gpu_vblank_release_present_flush_guard(void) {
  s_flushing_present = 0;
}

int gpu_vblank_arm_deferred_present(void) {
  // The earlier count is returned so that the caller can tell whether a present was already
  // pending.
  const int prev = s_present_pending;
  if (s_present_pending < 1) s_present_pending = 1;
  return prev;
}

}  // extern "C"
