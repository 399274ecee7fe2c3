/* The SPU's clock: one 44.1 kHz frame per 768 guest cycles, rendered at the
   SPU sample events and after every VBlank into the machine's audio ring, so
   voices, envelopes, ENDX and the SPU interrupt follow emulated time whether
   or not a host listens. */
#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/state.h"
#include "devices/spu.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"

/* state: the boundary the SPU was last clocked to, and the frame counter
   (machine_frames.cpp); the audio ring is host output and is not visited. */
namespace {
u64 s_clock_cycle;

void visit_clocks(PsxStateVisitor *v) {
  u64 frames = psx_machine_frame_count();
  psx_state_u64(v, &frames);
  psx_state_u64(v, &s_clock_cycle);
  if (psx_state_loading(v)) psx_machine_set_frame_count(frames);
}

const PsxStateSection k_clock_section = {PSX_STATE_ID_MACHINE_CLOCKS, "machine clocks", 1, 1, visit_clocks, nullptr};
}  // namespace

extern "C" {

void psx_machine_audio_reset(void) {
  psx_state_register(&k_clock_section);
  s_clock_cycle = 0;
  psx_audio_ring_reset();
}

void psx_machine_spu_clock(void) {
  const u64 now = psx_get_cycle_count();
  if (now < s_clock_cycle) s_clock_cycle = now; /* the clock was set back */
  u64 due = (now - s_clock_cycle) / PSX_SPU_SAMPLE_CYCLES;
  if (due == 0) return;
  s_clock_cycle += due * PSX_SPU_SAMPLE_CYCLES;
  while (due > 0) {
    int n = 0;
    s16 *room = psx_audio_ring_room(due > SPU_RENDER_MAX_FRAMES ? SPU_RENDER_MAX_FRAMES : (int)due, &n);
    spu_render(room, n);
    psx_audio_ring_commit(n);
    due -= (u64)n;
  }
  const PsxHost *h = psx_host();
  if (h->audio_ready) h->audio_ready(h->user);
}

}  // extern "C"
