// Rollback snapshots: the policy of which frame ends to keep, and their save
// and load at safe points.
#include <cstdio>
#include <initializer_list>

#include "config/host_options.h"
#include "devices/sio.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "netplay/netplay_snap_ring.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_rb_state.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_requests.h"
#include "util/psx_log.h"

PsxNetplayRbState g_rb;

namespace {

// The dense FIFO wraps at this count, which is also how wide a smaller window may grow while a
// floor protects ticks.
constexpr uint32_t kDenseCap = 24;

bool resimulating() {
  // Depends on the order of the phase values: whatever lies between these two counts as
  // re-simulating.
  return g_rb.phase >= RB_BASELINE && g_rb.phase <= RB_VERIFY;
}

void record_pending(uint32_t tick) {
  // There is one slot, so a newer request replaces one still waiting. Validity has its own flag
  // because tick 0 is a real tick, the boot state.
  g_rb.pending_save_tick = tick;
  g_rb.pending_save_valid = 1;
}

// Dense snapshots that must stay in the ring when they leave the window.
bool keep_in_ring(uint32_t tick) {
  // Three things outlive the window: the pinned key frame, the load tick of an open episode, and
  // the agreed span with both its ends.
  if (g_rb.pinned_kf_valid && g_rb.pinned_kf_tick == tick) return true;
  if (g_rb.phase != RB_LIVE && g_rb.load_tick == tick) return true;
  return g_rb.agreed_valid && tick >= g_rb.agreed_span_low && tick <= g_rb.agreed_through;
}

}  // namespace

extern "C" {

uint32_t psx_netplay_rb_snap_interval(void) {
  return uint32_t(psx_host_options()->net_snap_interval);
}

uint32_t psx_netplay_rb_snap_dense(void) {
  return uint32_t(psx_host_options()->net_snap_dense);
}

int psx_netplay_rb_snap_begin(uint32_t bios_id, uint32_t entry_pc) {
  // Ends any earlier session first, so its ring is released and no old tick or phase carries over.
  psx_netplay_rb_snap_end();
  g_rb.ring = zib_snap_ring_create(PSX_NETPLAY_RB_RING_DEPTH);
  if (!g_rb.ring) {
    psx_log(PSX_LOG_ERROR, "morvathen: rb snap ring create FAILED \xE2\x80\x94 rewind disabled\n");
    std::fflush(stderr);
    return 0;
  }
  g_rb.bios_id = bios_id;
  g_rb.entry_pc = entry_pc;
  psx_machine_set_vram_row_tracking(1);  // snapshots copy only the rows drawn since the last one
  boot_state_vram_mirror_reset();
  psx_log(PSX_LOG_INFO, "morvathen: rb snap ring ready depth=%u snap_interval=%u tip_dense=%u\n",
          zib_snap_ring_depth(g_rb.ring), psx_netplay_rb_snap_interval(), psx_netplay_rb_snap_dense());
  std::fflush(stderr);
  return 1;
}

void psx_netplay_rb_snap_end(void) {
  // Must come before the assignment below, which wipes the ring pointer.
  zib_snap_ring_destroy(g_rb.ring);
  g_rb = PsxNetplayRbState{};
  psx_netplay_rb_pin_reset();
  psx_netplay_rb_media_reset();
  psx_machine_set_vram_row_tracking(0);
  boot_state_vram_mirror_reset();
}

// Adds a tick to the window of recent dense snapshots and drops the oldest from the ring to make
// room. With a window of 4 holding 10 to 13 and no floor, pushing 14 evicts 10, whose image goes
// too unless keep_in_ring wants it.
void tip_dense_push(uint32_t tick) {
  const uint32_t w = psx_netplay_rb_snap_dense();
  if (!w) return;
  bool floor_set = false;
  uint32_t floor = 0;
  if (g_rb.rereplay_pending && g_rb.rereplay_from) {
    floor_set = true;
    floor = g_rb.rereplay_from;
  } else if (g_rb.phase == RB_TIP_HOLD && g_rb.agreed_valid) {
    floor_set = true;
    floor = g_rb.agreed_through;
  }
  const uint32_t cap = floor_set && w < kDenseCap ? kDenseCap : w;
  while (g_rb.dense_count >= cap) {
    const uint32_t oldest = g_rb.dense_fifo[g_rb.dense_head];
    // Ticks above the floor are still needed, so eviction stops here and the window grows past its
    // configured width.
    if (floor_set && oldest > floor) break;
    g_rb.dense_head = (g_rb.dense_head + 1) % kDenseCap;
    g_rb.dense_count--;
    if (!keep_in_ring(oldest)) zib_snap_ring_drop_tick(g_rb.ring, oldest);
  }
  // Full of protected ticks: the new one goes untracked, though psx_netplay_rb_request_snap still
  // asks for its save.
  if (g_rb.dense_count >= kDenseCap) return;
  g_rb.dense_fifo[(g_rb.dense_head + g_rb.dense_count) % kDenseCap] = tick;
  g_rb.dense_count++;
}

// Only marks the tick as pending; psx_netplay_rb_snap_poll does the save at a safe point. The
// order of the tests matters, as the first that applies decides.
void psx_netplay_rb_request_snap(uint32_t tick) {
  if (!g_rb.ring) return;
  if (g_rb.pinned_kf_valid && g_rb.pinned_kf_tick == tick) return;  // the pin holds that state
  if (g_rb.phase != RB_LIVE && tick == g_rb.load_tick) return;
  if (resimulating()) return record_pending(tick);  // every re-simulated tick
  // Re-simulation has already saved through this tick, and the live run must not save it again.
  // Tested after the re-simulating case, which has to keep saving its own ticks.
  if (g_rb.auth_snap_through && g_rb.auth_snap_through >= tick) return;
  const uint32_t w = psx_netplay_rb_snap_dense();
  if (g_rb.phase == RB_TIP_HOLD && w) {
    tip_dense_push(tick);
    return record_pending(tick);
  }
  bool every_tick = g_rb.media_aftermath != 0;
  if (g_rb.media_active) {
    // With an interval of 4, tick 120 is saved and 121 is skipped outright, without falling
    // through to the dense window.
    if (g_rb.media_interval > 1 && tick % g_rb.media_interval) return;
    every_tick = true;
  }
  if (every_tick) {
    if (tick > g_rb.fmv_dense_through) g_rb.fmv_dense_through = tick;
    return record_pending(tick);
  }
  const uint32_t interval = psx_netplay_rb_snap_interval();
  // Interval ticks stay out of the dense window, so its eviction never drops them: with an
  // interval of 8, tick 16 is saved only here, while 17 enters the window and leaves the ring with
  // it. Testing `<= 1` first also avoids a modulo by zero.
  if (interval <= 1 || tick % interval == 0) return record_pending(tick);
  if (!w) return;
  tip_dense_push(tick);
  record_pending(tick);
}

int psx_netplay_rb_pending_save(uint32_t *tick) {
  // Reading does not consume the request; it stays until a save succeeds.
  if (!g_rb.pending_save_valid) return 0;
  if (tick) *tick = g_rb.pending_save_tick;
  return 1;
}

uint32_t pick_snap_resume_pc(const CPUState *cpu, uint32_t hint, uint32_t tick) {
  if (!cpu) return 0;
  // The caller's hint is preferred and the CPU's own pc is the fallback; 0 means neither can be
  // resumed from.
  for (const uint32_t pc : {hint, cpu->pc}) {
    if (!pc || pc == 0x80000048u || !savestate_resume_pc_ok(pc)) continue;
    // The mask strips the segment bits, so 0xBFC00180 becomes 0x1FC00180 and falls inside the 512
    // KiB BIOS ROM.
    const bool rom = (pc & 0x1FFFFFFFu) >= 0x1FC00000u && (pc & 0x1FFFFFFFu) < 0x1FC80000u;
    if (tick == 0 && !rom) continue;  // the boot state resumes in the BIOS
    return pc;
  }
  return 0;
}

int psx_netplay_rb_snap_poll(CPUState *cpu, uint32_t resume_pc) {
  if (!g_rb.pending_save_valid || !g_rb.ring || !cpu) return 0;
  const uint32_t tick = g_rb.pending_save_tick;
  const uint32_t pc = pick_snap_resume_pc(cpu, resume_pc, tick);
  if (!pc) {  // still pending: a later safe point of this frame may resume
    if (!g_rb.save_deferred_logged) {
      g_rb.save_deferred_logged = 1;
      psx_log(PSX_LOG_INFO,
              "morvathen: rb snap save DEFERRED tick=%u \xE2\x80\x94 no dispatchable PC (hint=0x%08x cpu=0x%08x "
              "irq=0x%08x check=0x%08x)\n",
              tick, resume_pc, cpu->pc, psx_machine_compiled_resume_pc(), psx_machine_last_irq_check_pc());
      std::fflush(stderr);
    }
    return 0;
  }
  // The chosen pc goes into a copy, leaving the running CPU as it is.
  CPUState copy = *cpu;
  copy.pc = pc;
  if (tick == 0) sio_netplay_canonicalize_session_pads(2);  // the boot image holds no seat's pad
  if (!netplay_snap_ring_save(g_rb.ring, tick, &copy, g_rb.bios_id, g_rb.entry_pc)) {
    if (!g_rb.save_failed_logged) {  // retried at the next safe point
      g_rb.save_failed_logged = 1;
      psx_log(PSX_LOG_ERROR, "morvathen: rb snap save FAILED tick=%u (ring stays empty until saves succeed)\n", tick);
      std::fflush(stderr);
    }
    return 0;
  }
  // Cleared only after a successful save, so a deferred or failed one is tried again. The two log
  // flags reset with it, giving each later trouble one line; the success line stays limited to one
  // per session.
  g_rb.pending_save_valid = 0;
  g_rb.save_deferred_logged = g_rb.save_failed_logged = 0;
  if (!g_rb.save_ok_logged) {
    g_rb.save_ok_logged = 1;
    psx_log(PSX_LOG_INFO, "morvathen: rb snap save ok tick=%u pc=0x%08x interval=%u (count=%u)\n", tick, pc,
            psx_netplay_rb_snap_interval(), zib_snap_ring_count(g_rb.ring));
    std::fflush(stderr);
  }
  // Only ever raised here; psx_netplay_rb_request_snap compares live ticks against it.
  if (resimulating() && tick > g_rb.auth_snap_through) g_rb.auth_snap_through = tick;
  if (psx_netplay_rb_fmv_media_active()) {  // a peer's key-frame offer is answered from these
    uint64_t size = 0;
    const uint8_t *image = zib_snap_ring_peek(g_rb.ring, tick, &size);
    rb_media_crc_note(tick, image, size_t(size));
  }
  return 1;
}

int psx_netplay_rb_snap_apply(CPUState *cpu, uint32_t tick) {
  if (!g_rb.ring || !cpu) return 0;
  uint64_t size = 0;
  const uint8_t *image = zib_snap_ring_peek(g_rb.ring, tick, &size);
  if (!image || !size) {  // the ring moved on: a verified tip stays pinned
    // Stays 0 when the pin holds another tick, so the test below refuses the load.
    size_t pinned = 0;
    image = psx_netplay_rb_pin_image(tick, &pinned);
    size = pinned;
  }
  if (!image || !size) return 0;
  PsxError why{};
  if (!boot_state_apply_buffer(image, size_t(size), g_rb.bios_id, g_rb.entry_pc, cpu, &why)) {
    psx_log(PSX_LOG_ERROR, "morvathen: rb snap load tick=%u refused \xE2\x80\x94 %s\n", tick, why.text);
    std::fflush(stderr);
    return 0;
  }
  return 1;
}

int psx_netplay_rb_snap_count(void) {
  return g_rb.ring ? int(zib_snap_ring_count(g_rb.ring)) : 0;
}

int psx_netplay_rb_snap_has(uint32_t tick) {
  // Asks the ring alone: a tick held only by the pin reports 0, yet psx_netplay_rb_snap_apply can
  // load it.
  return g_rb.ring && zib_snap_ring_has(g_rb.ring, tick);
}

size_t psx_netplay_rb_snap_resident_bytes(void) {
  if (!g_rb.ring) return 0;
  size_t bytes = 0;
  // Sums the images in used slots; the pin's private copy is not included.
  for (uint32_t i = 0; i < g_rb.ring->depth; i++)
    if (g_rb.ring->slots[i].used) bytes += size_t(g_rb.ring->slots[i].size);
  return bytes;
}

}  // extern "C"
