#include "frontend/vblank_host.h"

#include "core/fntrace.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_scheduler.h"
#include "core/psx_video_timing.h"
#include "devices/sio.h"
#include "media/cdrom.h"
#include "netplay/psx_netplay.h"
#include "frontend/diag_rings.h"
#include "frontend/display_aspect.h"
#include "frontend/fast_forward.h"
#include "frontend/fps_readout.h"
#include "frontend/host_events.h"
#include "frontend/host_keymap.h"
#include "frontend/host_warning.h"
#include "frontend/key_state.h"
#include "frontend/modal_menus.h"
#include "frontend/netplay_admit.h"
#include "frontend/pad_sampling.h"
#include "frontend/present_cadence.h"
#include "frontend/presenter.h"
#include "frontend/quit_signals.h"
#include "frontend/sdl_host.h"
#include "frontend/runtime_shutdown.h"

namespace {

uint64_t s_frame_count;
u64 s_frame_pacer;
uint32_t s_load_run;  // consecutive loading frames

/* A netplay frame: finish the tick just run, present, then wait until the
   next tick is admitted (its inputs are then on the pads). */
void netplay_vblank() {
  psx_netplay_finish_frame();
  bool pace = true;
  if (!g_headless) {
    host_events_drain();  // the pads hold the admitted inputs, not the local keys
    modal_menus_run();
    refresh_host_display_cadence(0, 0);
    refresh_adaptive_display_aspect();
    present_frame(s_frame_count);
  }
  if (!psx_return_to_lobby_requested()) netplay_barrier_admit(-1);
  if (psx_return_to_lobby_requested()) pace = false;
  if (pace && psx_netplay_catchup_budget() > 0) {
    psx_netplay_catchup_consume_frame();
    pace = false;
  }
  if (pace && !g_headless && g_frame_period_ms > 0) frame_pacer_wait(&s_frame_pacer, g_frame_period_ms);
}

void note_diagnostics() {
  const bool load = g_fntrace_game_started && (cdrom_load_in_progress() || cdrom_savestate_cd_wait_active());
  s_load_run = load ? (s_load_run < 0x100000 ? s_load_run + 1 : s_load_run) : 0;
  load_transition_note(s_frame_count, uint32_t(host_ticks_ms()), cdrom_data_read_active(), load, 0, s_load_run);
  stack_profile_sample(s_frame_count);
  fps_telemetry_tick(psx_host_perf_counter(), psx_host_perf_frequency(), s_frame_count, psx_video_timing_is_pal());
}

}  // namespace

extern "C" {

void sdl_vblank_present(void *) {
  sync_guest_cadence_to_video_standard();
  s_frame_count++;
  if (const char *origin = quit_signal_pending()) host_orderly_exit(origin);
  note_diagnostics();
  if (psx_netplay_active()) {
    netplay_vblank();
    return;
  }
  if (g_headless) {
    sio_set_pad_state_slot(0, 0xFFFF);
    sio_set_pad_state_slot(1, 0xFFFF);
    return;
  }
  vblank_host_input();
  refresh_host_display_cadence(0, 0);
  /* Fast forward changes only the pacing wait and which frames are shown. */
  const bool turbo_held = host_keymap_down(HOTKEY_TURBO, host_keys_state(), host_mod_state()) ||
                          hotkey_pad_binding_down(g_hotkey_pad_fast_forward);
  double wait_ms = 0;
  int shown = 1;
  if (fast_forward_step(turbo_held, manual_fast_forward_multiplier(), g_frame_period_ms, &wait_ms, &shown)) {
    if (wait_ms > 0) frame_pacer_wait(&s_frame_pacer, wait_ms);
    if (!shown) return;
  } else if (g_frame_period_ms > 0) {
    frame_pacer_wait(&s_frame_pacer, g_frame_period_ms);
  }
  refresh_adaptive_display_aspect();
  present_frame(s_frame_count);
}

void vblank_host_input(void) {
  host_events_drain();
  modal_menus_run();
  sample_pad_into_sio(host_keys_state());
}

void vblank_host_resync(void) {
  s_frame_pacer = 0;
}

uint64_t vblank_host_frame_count(void) {
  return s_frame_count;
}

void vblank_host_reset(void) {
  s_frame_count = 0;
  s_frame_pacer = 0;
  s_load_run = 0;
  fast_forward_reset();
  fps_telemetry_reset();
  presenter_reset();
  host_keys_release_all();
}

}  // extern "C"
