/*
 * Holds the interrupt status and mask words and the cycle count since the last VBlank, and derives
 * from them the pending word and bit 10 of the CPU's CAUSE. Code that changes status or mask
 * follows with psx_irq_refresh_cause_ip2, which also notifies the linked CPU. Time arrives through
 * interrupts_advance_cycles, which raises the VBlanks that have come due, while
 * cycles_to_next_event reports how far the machine may run before the next unmasked event.
 */
#include "core/interrupts.h"

#include <cstdlib>

#include "core/device_services.h"
#include "core/interrupts_diag.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_video_timing.h"
#include "core/run_options.h"
#include "core/state.h"
#include "core/timers.h"

extern "C" {
PsxInterruptsDiag g_interrupts_diag;
u32 g_psx_irq_pending;
}

/* state: s_i_stat, s_i_mask, s_cycles_since_vblank (section 4); the
   memory-card progress watch s_last_sio_seq_seen / s_last_sio_progress_cycle
   (section 21).
   derived: g_psx_irq_pending and CAUSE.IP2 (psx_irq_refresh_cause_ip2).
   host bindings: s_cause_ptr, s_midframe_audio_pump, the CPU link s_cpu;
   run-time latch: s_spu_events.
   diagnostics (core/interrupts_diag.h): g_interrupts_diag. */
namespace {
constexpr u32 kLineBits = 0x7FF;
u32 s_i_stat;
u32 s_i_mask;
u32 *s_cause_ptr;
u32 s_cycles_since_vblank;
u32 s_last_sio_seq_seen;
u64 s_last_sio_progress_cycle;
void (*s_midframe_audio_pump)(void);
const PsxIrqCpuLink *s_cpu;
// -1 means the option has not been read yet; interrupts_init restores it, so each init picks up
// the current run options.
int s_spu_events = -1;

bool spu_events_on() {
  if (s_spu_events < 0) s_spu_events = psx_run_options()->spu_sample_events ? 1 : 0;
  return s_spu_events != 0;
}

void restart_sio_progress() {
  s_last_sio_seq_seen = g_psx_devices.sio_get_seq();
  s_last_sio_progress_cycle = psx_get_cycle_count();
}

/* A memory-card transfer that made progress within the last 10 frames holds
   the VBlank until it finishes or stalls. */
bool card_hold() {
  if (!g_psx_devices.sio_card_protocol_active()) return false;
  const u64 now = psx_get_cycle_count();
  // The comparison keeps the unsigned subtraction from wrapping when the clock is not ahead of the
  // recorded progress.
  const u64 since = now > s_last_sio_progress_cycle ? now - s_last_sio_progress_cycle : 0;
  return since < 10ull * g_psx_video_timing.vblank_cycles;
}

u32 umin(u32 a, u32 b) {
  return b < a ? b : a;
}

// Set when a load supplied the clock section, so interrupts_resync_after_restore keeps those
// values instead of restarting the progress watch.
bool s_clock_restored;

void visit_controller(PsxStateVisitor *v) {
  psx_state_u32(v, &s_i_stat);
  psx_state_u32(v, &s_i_mask);
  /* The older 8-byte layout has no VBlank clock: it restarts at 0. */
  if (psx_state_reading(v) && psx_state_remaining(v) == 0) {
    if (psx_state_loading(v)) s_cycles_since_vblank = 0;
    return;
  }
  psx_state_u32(v, &s_cycles_since_vblank);
}

void visit_clock(PsxStateVisitor *v) {
  psx_state_u32(v, &s_last_sio_seq_seen);
  psx_state_u64(v, &s_last_sio_progress_cycle);
  if (psx_state_loading(v)) s_clock_restored = true;
}

// Stray bits from the loaded words are dropped, and the pending word is rebuilt because it is not
// saved.
void after_controller() {
  s_i_stat &= kLineBits;
  s_i_mask &= kLineBits;
  psx_irq_refresh_cause_ip2();
}

const PsxStateSection kController = {PSX_STATE_ID_IRQ, "interrupts", 0, 0, visit_controller, after_controller};
const PsxStateSection kClock = {PSX_STATE_ID_IRQ_CLOCK, "irq_clock", 1, 1, visit_clock, nullptr};
}  // namespace

extern "C" void interrupts_link_cpu(const PsxIrqCpuLink *link) {
  s_cpu = link;
}

extern "C" int interrupts_cpu_in_exception(void) {
  return s_cpu ? s_cpu->in_exception() : 0;
}

extern "C" void interrupts_cpu_sync_slow(void) {
  if (s_cpu) s_cpu->pending_changed();
}

extern "C" void interrupts_init(void) {
  s_i_stat = 0;
  s_i_mask = 0;
  s_cycles_since_vblank = 0;
  g_interrupts_diag.vblank_raises = 0;
  s_spu_events = -1;
  restart_sio_progress();
  if (s_cpu) s_cpu->reset();
  psx_irq_refresh_cause_ip2();
  psx_state_register(&kController);
  psx_state_register(&kClock);
}

extern "C" void interrupts_resync_after_restore(void) {
  if (s_cpu) s_cpu->resync();
  if (!s_clock_restored) restart_sio_progress();
  s_clock_restored = false;
  /* A load can unwind out of a present delivery: its pending count and
     re-entry guard belong to the abandoned timeline. */
  g_psx_devices.gpu_vblank_clear_deferred_present();
}

// The pending word is stored before the CPU link is notified, and CAUSE changes only after that,
// so the callback may rely on g_psx_irq_pending but not yet on bit 10. Status 0x5 with mask 0x4
// gives pending 0x4 and sets the bit.
extern "C" void psx_irq_refresh_cause_ip2(void) {
  g_psx_irq_pending = s_i_stat & s_i_mask & kLineBits;
  interrupts_cpu_sync_slow(); /* the inline check must see a pending interrupt */
  if (!s_cause_ptr) return;
  if (g_psx_irq_pending)
    *s_cause_ptr |= 1u << 10;
  else
    *s_cause_ptr &= ~(1u << 10);
}

extern "C" void psx_irq_raise(u32 line, u32 source) {
  line &= 31;
  if (line > 10) return;
  psx_debug_device_irq(line, source);
  s_i_stat |= 1u << line;
  psx_irq_refresh_cause_ip2();
}

extern "C" void psx_irq_set_cause_ptr(u32 *cause) {
  s_cause_ptr = cause;
  psx_irq_refresh_cause_ip2();
}

extern "C" void psx_set_midframe_audio_pump(void (*pump)(void)) {
  s_midframe_audio_pump = pump;
}

extern "C" u32 interrupts_get_i_stat(void) {
  return s_i_stat;
}
extern "C" u32 interrupts_get_i_mask(void) {
  return s_i_mask;
}

extern "C" void interrupts_write_i_stat(u32 value) {
  // Zeros acknowledge and ones keep: status 0x5 written with 0xFFFE becomes 0x4. A write can never
  // set a line.
  s_i_stat &= value & kLineBits;
  psx_irq_refresh_cause_ip2();
}

extern "C" void interrupts_write_i_mask(u32 value) {
  s_i_mask = value & kLineBits;
  psx_irq_refresh_cause_ip2();
}

extern "C" u32 interrupts_cycles_to_vblank(void) {
  if (s_cycles_since_vblank < g_psx_video_timing.vblank_cycles)
    return g_psx_video_timing.vblank_cycles - s_cycles_since_vblank;
  /* An overdue VBlank held by a card transfer cannot fire before the hold
     ends: at its deadline, or earlier at an SIO event (which the scheduler
     stops at anyway). Answering 0 here would step the machine cycle by cycle
     for the whole save. */
  if (card_hold()) {
    const u64 deadline = s_last_sio_progress_cycle + 10ull * g_psx_video_timing.vblank_cycles;
    const u64 now = psx_get_cycle_count();
    const u64 left = deadline > now ? deadline - now : 1;
    // The cap stays below 0xFFFFFFFF, which cycles_to_next_event uses for no event.
    return left > 0xFFFFFFFEu ? 0xFFFFFFFEu : (u32)left;
  }
  return 0;
}

extern "C" u32 interrupts_get_cycles_since_vblank(void) {
  return s_cycles_since_vblank;
}
extern "C" void interrupts_set_cycles_since_vblank(u32 cycles) {
  s_cycles_since_vblank = cycles;
}

extern "C" void interrupts_advance_cycles(u32 n) {
  s_cycles_since_vblank += n;
  interrupts_service_scheduled_events();
}

extern "C" void interrupts_note_sio_progress(void) {
  const u32 seq = g_psx_devices.sio_get_seq();
  if (seq != s_last_sio_seq_seen) {
    s_last_sio_seq_seen = seq;
    s_last_sio_progress_cycle = psx_get_cycle_count();
  }
}

// Progress is noted first so that card_hold judges the latest transfer activity. Returning during
// an exception or a hold leaves the cycle count intact, so overdue VBlanks stay owed to a later
// call.
extern "C" void interrupts_service_scheduled_events(void) {
  interrupts_note_sio_progress();
  if (interrupts_cpu_in_exception()) return;
  while (s_cycles_since_vblank >= g_psx_video_timing.vblank_cycles) {
    if (card_hold()) return;
    // Subtracting one period keeps the remainder: with a period of 100, a count of 250 raises two
    // VBlanks and leaves 50.
    s_cycles_since_vblank -= g_psx_video_timing.vblank_cycles;
    if (s_cpu) s_cpu->vblank_raised();
    s_i_stat |= 1u;
    psx_irq_refresh_cause_ip2();
    g_interrupts_diag.vblank_raises++;
    g_psx_devices.gpu_vblank_tick();
    if (s_midframe_audio_pump) s_midframe_audio_pump();
  }
}

extern "C" u32 psx_spu_sample_event_cycles_to_next(void) {
  if (!spu_events_on() || !(g_psx_devices.spu_ctrl_read() & 0x40u)) return 0xFFFFFFFFu;
  // On a boundary the remainder is 0 and the answer is a full period, never 0.
  return PSX_SPU_SAMPLE_CYCLES - (u32)(psx_get_cycle_count() % PSX_SPU_SAMPLE_CYCLES);
}

extern "C" void psx_spu_sample_event_service(void) {
  if (!spu_events_on()) return;
  if (!(g_psx_devices.spu_ctrl_read() & 0x40u)) return;
  // Only psx_get_cycle_count decides whether to pump; when psx_cycle_count alone sits on a
  // boundary, the mismatch is just counted.
  const bool committed_boundary = psx_cycle_count % PSX_SPU_SAMPLE_CYCLES == 0;
  if (psx_get_cycle_count() % PSX_SPU_SAMPLE_CYCLES == 0) {
    g_interrupts_diag.spu_sample_service_pumps++;
    if (s_midframe_audio_pump) s_midframe_audio_pump();
  } else if (committed_boundary) {
    g_interrupts_diag.spu_sample_deferred_mismatches++;
  }
}

extern "C" u32 cycles_to_next_event(void) {
  u32 next = 0xFFFFFFFFu;
  // A masked VBlank does not shorten the step, though servicing still sets its status bit. SPU
  // sample boundaries are not included in this minimum.
  if (s_i_mask & 1u) next = interrupts_cycles_to_vblank();
  next = umin(next, timers_cycles_to_irq(s_i_mask));
  next = umin(next, g_psx_devices.cdrom_cycles_to_irq(s_i_mask));
  next = umin(next, g_psx_devices.dma_cycles_to_irq(s_i_mask));
  next = umin(next, g_psx_devices.sio_cycles_to_irq(s_i_mask));
  return next;
}
