#include "frontend/vblank_host.h"

#include "core/psx_bios_hle.h"
#include "core/psx_netplay_hooks.h"
#include "debug/debug_server.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "frontend/audio_gate.h"
#include "frontend/audio_output.h"
#include "frontend/debug_server_host.h"
#include "frontend/diag_rings.h"
#include "frontend/display_aspect.h"
#include "frontend/fast_forward.h"
#include "frontend/fps_readout.h"
#include "frontend/frame_report.h"
#include "frontend/host_events.h"
#include "input/host_key_names.h"
#include "input/host_keymap.h"
#include "frontend/hotkey_pad.h"
#include "frontend/host_warning.h"
#include "input/key_state.h"
#include "frontend/load_accel.h"
#include "frontend/memcard_loss_notice.h"
#include "frontend/mod_frame_hooks.h"
#include "frontend/modal_menus.h"
#include "frontend/movie_skip.h"
#include "frontend/netplay_admit.h"
#include "frontend/overlay_startup_host.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "frontend/present_cadence.h"
#include "frontend/presenter.h"
#include "util/quit_signals.h"
#include "frontend/runtime_perf.h"
#include "frontend/runtime_shutdown.h"
#include "frontend/sdl_host.h"
#include "frontend/startup_widescreen.h"
#include "machine/machine.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "util/host_clock.h"
#include "media/cdrom.h"
#include "netplay/psx_netplay.h"
#include "netplay/psx_selfcheck.h"
#include "overlays/latency_ring.h"
#include "snapshots/psx_state_notify.h"

namespace {

u64 s_frame_pacer;
uint32_t s_load_run;  // consecutive loading frames

/* A pacing wait, timed for the performance log when it is on; the frame's
   latency record takes its paced stamp. */
void pacer_wait(double ms) {
  if (!runtime_perf_enabled()) {
    frame_pacer_wait(&s_frame_pacer, ms);
  } else {
    const u64 t0 = psx_host_perf_counter();
    frame_pacer_wait(&s_frame_pacer, ms);
    runtime_perf_add_pacer(psx_host_perf_counter() - t0);
  }
  latency_ring_mark(1);
}

/* The post-load probe's VBlank, however the routine returns: whether load
   or boot acceleration ran and whether the frame reached its present. */
struct ProbeVblank {
  bool accelerated = false, presented = false;
  ~ProbeVblank() { post_load_probe_on_vblank(accelerated ? 1 : 0, presented ? 1 : 0); }
};

/* Stamps the end of the VBlank's host work, however the routine returns. */
struct HostWorkEnd {
  ~HostWorkEnd() {
    if (runtime_perf_enabled()) runtime_perf_host_work_end(psx_host_perf_counter());
  }
};

/* A netplay frame: finish the tick just run, present, then wait until the
   next tick is admitted (its inputs are then on the pads). */
void netplay_vblank(u64 frame) {
  psx_netplay_finish_frame();
  // Re-simulated frames of a rollback are neither shown nor paced.
  const bool replay = psx_netplay_is_resimulating() != 0;
  bool pace = !replay;
  if (!g_headless && !replay) {
    host_events_drain();  // the pads hold the admitted inputs, not the local keys
    modal_menus_run();
    refresh_host_display_cadence(0, 0);
    refresh_adaptive_display_aspect();
    refresh_widescreen_projection();
    present_frame(frame);
  }
  if (!psx_machine_return_to_lobby_requested()) netplay_barrier_admit(-1);
  if (psx_machine_return_to_lobby_requested()) pace = false;
  if (pace && psx_netplay_catchup_budget() > 0) {
    psx_netplay_catchup_consume_frame();
    pace = false;
  }
  if (pace && !g_headless && g_frame_period_ms > 0) pacer_wait(g_frame_period_ms);
}

void note_diagnostics(u64 frame, bool load, bool accelerated) {
  frame_report_tick(host_ticks_ms(), frame, -1);
  s_load_run = load ? (s_load_run < 0x100000 ? s_load_run + 1 : s_load_run) : 0;
  load_transition_note(frame, uint32_t(host_ticks_ms()), cdrom_data_read_active(), load, accelerated, s_load_run);
  stack_profile_sample(frame);
  fps_telemetry_tick(psx_host_perf_counter(), psx_host_perf_frequency(), frame, psx_machine_video_pal());
}

/* The frame boundary of the debug server, however the routine returns: the
   machine may be held there (after this VBlank's present). */
struct DebugFrameEnd {
  u64 frame;
  ~DebugFrameEnd() { debug_server_record_frame(frame); }
};

/* The determinism self-check's frame step (held off while movies are
   skipped); its load waits for the next safe point. */
/* The check holds off while a movie is skipped and while more pads are
   configured than the ports hold. */
void selfcheck_frame(bool skipping) {
  psx_selfcheck_finish_frame(skipping || pad_sampling_multitap_missing() ? 1 : 0);
  psx_selfcheck_flush_load();
}

}  // namespace

extern "C" {

int g_low_latency_input = 1;

void sdl_vblank_present(void *) {
  sync_guest_cadence_to_video_standard();
  /* The machine counts the VBlank before it calls here. */
  const u64 frame = psx_machine_frame_count();
  const DebugFrameEnd debug_frame_end{frame};
  ProbeVblank probe;
  const HostWorkEnd host_work_end;
  if (runtime_perf_enabled()) runtime_perf_vblank(psx_host_perf_counter(), frame);
  if (!psx_netplay_is_resimulating()) latency_ring_frame_begin();
  if (const char *origin = quit_signal_pending()) host_orderly_exit(origin);
  if (!psx_netplay_is_resimulating() && !psx_selfcheck_resim_active()) cdrom_savestate_boost_vblank();
  if (psx_netplay_active()) {
    psx_selfcheck_finish_frame(1);  // a running match turns the check off for good
    note_diagnostics(frame, false, false);
    if (!psx_netplay_is_resimulating()) audio_output_update(0, 0);
    probe.presented = !g_headless && !psx_netplay_is_resimulating();
    netplay_vblank(frame);
    return;
  }
  /* Load acceleration and movie skipping: mod choices, never in netplay. */
  const bool load = fntrace_is_game_started() && (cdrom_load_in_progress() || cdrom_savestate_cd_wait_active());
  const bool blocked = psx_netplay_active() || psx_netplay_is_resimulating();
  const bool accelerated = load_accel_step(load, blocked, psx_bios_hle_boot_turbo_active()) != 0;
  probe.accelerated = accelerated;
  const bool skipping =
      g_auto_skip_fmv && !blocked && movie_skip_step(mdec_get_decode_count(), cdrom_xa_stream_active()) != 0;
  note_diagnostics(frame, load, accelerated);
  overlay_startup_host_frame();
  if (!psx_netplay_is_resimulating()) audio_output_update(skipping, accelerated);
  pad_sampling_engage_multitap();
  if (g_headless) {
    refresh_widescreen_projection();
    if (!psx_selfcheck_replay_input()) {
      for (u32 port = 0; port < 2; port++) {
        sio_set_pad_state_slot(int(port), 0xFFFF);
        psx_selfcheck_note_pad(port, 0xFFFF, 0x80, 0x80, 0x80, 0x80, 0);
      }
      debug_server_host_apply_input();
    }
    selfcheck_frame(skipping);
    if (skipping) movie_skip_apply();
    return;
  }
  vblank_host_input();
  memcard_loss_notice_frame();
  selfcheck_frame(skipping);
  if (skipping) movie_skip_apply();
  refresh_host_display_cadence(0, 0);
  /* Fast forward changes only the pacing wait and which frames are shown. */
  fast_forward_pad_toggle(hotkey_pad_binding_down(g_hotkey_pad_fast_forward_toggle));
  const int turbo_held = fast_forward_held(host_keymap_down(HOTKEY_TURBO, host_keys_state(), host_mod_state()),
                                           host_window_has_focus(),
                                           hotkey_pad_binding_down(g_hotkey_pad_fast_forward));
  double wait_ms = 0;
  int shown = 1;
  bool paced = false;
  if (fast_forward_step(turbo_held, manual_fast_forward_multiplier(), g_frame_period_ms, &wait_ms, &shown)) {
    if (wait_ms > 0) pacer_wait(wait_ms);
    if (!shown) return;
    paced = true;
  }
  if (accelerated || skipping) fast_forward_note_fast_frame();
  if (accelerated) {
    const bool present = load_accel_pace(g_frame_period_ms, &wait_ms) != 0;
    if (wait_ms > 0) {
      pacer_wait(wait_ms);
      paced = true;
    }
    if (!present) return;
  }
  if (skipping && !movie_skip_present()) return;
  /* The debug server's turbo runs the machine unpaced. */
  if (!paced && g_frame_period_ms > 0 && !debug_server_turbo_enabled()) pacer_wait(g_frame_period_ms);
  /* Keys pressed during the wait still reach this frame; the frame's input
     stamp moves to this second sampling. */
  if (g_low_latency_input && !psx_selfcheck_input_locked()) {
    host_events_catch_up_held();
    vblank_host_sample_pads();
    latency_ring_restamp_input();
  }
  refresh_adaptive_display_aspect();
  refresh_widescreen_projection();
  present_frame(frame);
  probe.presented = true;
  mod_frame_hooks_run();
}

void vblank_host_input(void) {
  host_events_drain();
  update_controller_rumble();
  modal_menus_run();
  vblank_host_sample_pads();
}

void vblank_host_sample_pads(void) {
  if (psx_selfcheck_replay_input()) return;
  sample_pad_into_sio(host_keys_state());
  debug_server_host_apply_input();
}

void vblank_host_resync(void) {
  s_frame_pacer = 0;
}

uint64_t vblank_host_frame_count(void) {
  return psx_machine_frame_count();
}

void vblank_host_reset(void) {
  s_frame_pacer = 0;
  s_load_run = 0;
  fast_forward_reset();
  memcard_loss_notice_reset();
  load_accel_reset();
  movie_skip_reset();
  audio_gate_reset();
  fps_telemetry_reset();
  presenter_reset();
  host_keys_release_all();
}

}  // extern "C"
