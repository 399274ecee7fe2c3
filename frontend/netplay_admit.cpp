#include "frontend/netplay_admit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/crash_trace.h"
#include "core/psx_netplay_hooks.h"
#include "util/host_clock.h"
#include "machine/machine_control.h"
#include "frontend/host_warning.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "frontend/present_cadence.h"
#include "frontend/runtime_shutdown.h"
#include "frontend/sdl_host.h"
#include "input/key_state.h"
#include "input/keybinds.h"
#include "input/sdl_gamepad.h"
#include "net/netplay_exit_reason.h"
#include "netplay/psx_netplay.h"
#include "netplay/psx_netplay_diag.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_start_trace.h"
#include "util/psx_log.h"
#include "util/quit_signals.h"

namespace {

int s_from_lobby;
char s_exit_text[160];
bool s_desync_printed;
uint32_t s_start_timeout_ms;

constexpr uint64_t kPhaseTimeoutMs = 89999;  // more than this: the wait has failed
constexpr uint64_t kLinkTimeoutMs = 89999;
constexpr uint64_t kAdmitTimeoutMs = 19999;
constexpr uint64_t kProgressMs = 2000;
constexpr uint64_t kBootMismatchMs = 3000;
constexpr uint64_t kLeftHoldMs = 5000;  // a hold after the peer left, its inputs there

void wait_line(const char *what, const char *tail) {
  char stall[96];
  uint32_t sim = 0;
  int32_t lead = 0;
  psx_netplay_admit_wait_info(stall, sizeof stall, &sim, &lead);
  psx_log(PSX_LOG_INFO, "morvathen: netplay %s sim=%u stall=%s lead=%d%s\n", what, sim, stall[0] ? stall : "?", lead,
          tail);
}

}  // namespace

extern "C" {

const char *netplay_wait_timeout(int phase, int running, uint64_t entry, uint64_t running_since, uint64_t boot_mismatch,
                                 uint64_t now) {
  if (boot_mismatch && now - boot_mismatch >= kBootMismatchMs) return "netplay_boot_mismatch";
  if (phase) return now - entry > kPhaseTimeoutMs ? "netplay_load_stall" : nullptr;
  if (!running) return now - entry > kLinkTimeoutMs ? "netplay_link_stall" : nullptr;
  return running_since && now - running_since > kAdmitTimeoutMs ? "netplay_admit_stall" : nullptr;
}

void netplay_set_start_timeout_ms(uint32_t ms) {
  s_start_timeout_ms = ms;
}

void netplay_set_launched_from_lobby(int on) {
  s_from_lobby = on ? 1 : 0;
}

int netplay_launched_from_lobby(void) {
  return s_from_lobby;
}

const char *netplay_exit_text(void) {
  return s_exit_text;
}

void netplay_wait_drain_events(void) {
  switch (host_peek_close_or_escape()) {
    case 1:
      netplay_soft_exit("sdl_window_close");
      break;
    case 2:
      netplay_soft_exit("netplay_barrier_escape");
      break;
    default:
      break;
  }
  if (!psx_start_bisect_no_gc_update_in_admit()) host_gamepad_update();
}

void netplay_capture_local(void) {
  PsxNetPad pad = PSX_NET_PAD_NEUTRAL;
  int card = -1;
  if (g_headless) {
    psx_netplay_script_pad(psx_netplay_sim_tick(), &pad);
  } else {
    const int player = psx_netplay_input_player();
    const int seat = psx_netplay_local_slot();
    const int capture_slot = seat >= 0 ? seat : player;
    const int candidates[5] = {player, 0, seat == 1 || seat == 2 ? seat : -1, 1, 2};
    bool tried[3] = {false, false, false};
    for (int c : candidates) {
      if (c < 0 || c > 2 || tried[c]) continue;
      tried[c] = true;
      if (capture_pad_slot_exclusive(c, &pad, capture_slot)) {
        pad.present = 1;
        card = c;
        break;
      }
    }
    if (card < 0) pad = PsxNetPad PSX_NET_PAD_NEUTRAL;
  }
  psx_netplay_normalize_pad(&pad);
  // The device's Start is the sample's: a record's capture takes its own device only.
  const int start_held = (pad.buttons & 0x0008) ? 0 : 1;
  if (!g_headless) psx_netplay_pad_trace_dev(card, card < 0 ? 1 : 0, card < 0 ? 0 : start_held, pad.buttons);
  if (psx_start_bisect_enabled())
    psx_start_bisect_log("cap", psx_netplay_sim_tick(), g_headless || card < 0 ? -1 : start_held, start_held, -1, -1, 0,
                         psx_netplay_rb_tip_holding(), psx_netplay_is_resimulating());
  psx_netplay_stage_local(&pad);
}

void netplay_barrier_admit(int) {
  if (!psx_netplay_active()) return;
  const uint64_t entry = psx_host_mono_ms();
  uint64_t last_line = entry, running_since = 0, left_since = 0;
  psx_machine_set_paused(1);
  for (bool first = true;; first = false) {
    if (const char *origin = quit_signal_pending()) host_orderly_exit(origin);
    const uint64_t now = psx_host_mono_ms();
    const bool running = psx_netplay_is_running() != 0;
    if (running && !running_since) running_since = now;
    psx_netplay_pump();
    if (first) psx_netplay_touch_peer_liveness();
    const bool phase = psx_netplay_in_barrier_phase() != 0;
    // A peer that said goodbye sent its inputs first: the ticks they cover
    // are still played (the seat behind reaches the same end).
    const bool left = psx_netplay_peer_disconnected(0) != 0;
    if (!left && psx_netplay_peer_disconnected(phase || !running ? 0 : psx_netplay_running_liveness_timeout_ms()))
      netplay_soft_exit("netplay_peer_disconnect");
    if (psx_netplay_consume_load_apply_failed()) netplay_soft_exit("netplay_load_failed");
    // A spectator that the players left behind cannot catch up; one that
    // they left (the match ended) plays what it holds or the relay resends.
    if (psx_netplay_spectator_lost()) netplay_soft_exit(left ? "netplay_peer_disconnect" : "netplay_spectator_behind");
    if (psx_machine_return_to_lobby_requested()) break;
    if (const char *reason = netplay_wait_timeout(phase, running, entry, running_since,
                                                    psx_netplay_rb_boot_dig0_mismatch_since_ms(), now)) {
      const char *what = !std::strcmp(reason, "netplay_load_stall")      ? "state barrier timeout"
                         : !std::strcmp(reason, "netplay_link_stall")    ? "link stall timeout"
                         : !std::strcmp(reason, "netplay_boot_mismatch") ? "boot mismatch"
                                                                         : "admit stall timeout";
      wait_line(what, " \xE2\x80\x94 returning to lobby");
      netplay_soft_exit(reason);
    } else if (now - last_line >= kProgressMs) {
      last_line = now;
      char tail[48];
      std::snprintf(tail, sizeof tail, " (%llums%s)",
                    (unsigned long long)(now - (running_since ? running_since : entry)), running ? "" : ", linking");
      wait_line("admit waiting", tail);
    }
    if (s_start_timeout_ms && now - entry >= s_start_timeout_ms) {
      psx_log(PSX_LOG_INFO, "morvathen: netplay peer did not start within %u ms; giving up\n", s_start_timeout_ms);
      netplay_soft_exit("netplay_link_stall");
    }
    if (psx_machine_return_to_lobby_requested()) break;
    uint32_t tick = 0, local = 0, remote = 0;
    if (psx_netplay_input_desync(&tick, &local, &remote)) {
      // The inputs of one tick disagree: the seats cannot go on in step. The
      // admit stall time-out above ends the wait while the peer lives.
      if (!s_desync_printed)
        std::printf("morvathen: netplay INPUT desync tick=%u local=%08x remote=%08x \xE2\x80\x94 stalled\n", tick, local,
                    remote);
      s_desync_printed = true;
      psx_host_sleep_ms(16);
      continue;
    }
    if (psx_start_bisect_spin_log())
      psx_start_bisect_log("spin", psx_netplay_sim_tick(),
                           g_headless ? -1 : netplay_sdl_start_held(psx_netplay_input_player()), -1, -1, -1,
                           psx_netplay_needs_local_sample() ? 0 : 1, psx_netplay_rb_tip_holding(),
                           psx_netplay_is_resimulating());
    if (psx_netplay_capture_due()) netplay_capture_local();
    if (psx_netplay_poll_admit()) {
      s_desync_printed = false;
      break;
    }
    // Ticks whose inputs the peer sent before it left are still played, past
    // a hold of the seat's own (a pacing or rollback hold) too. A spectator
    // plays on from what the relay keeps.
    if (left && !psx_netplay_is_spectator()) {
      if (!left_since) left_since = now;
      if (!psx_netplay_peer_inputs_held() || now - left_since > kLeftHoldMs)
        netplay_soft_exit("netplay_peer_disconnect");
    }
    if (!g_headless) netplay_wait_drain_events();
    if (psx_machine_return_to_lobby_requested()) break;
    psx_netplay_wait_recv(1);
  }
  s_start_timeout_ms = 0;
  psx_machine_set_paused(0);
}

void netplay_soft_exit(const char *reason) {
  const char *text = netplay_exit_reason_text(reason);
  std::snprintf(s_exit_text, sizeof s_exit_text, "%s", text ? text : "");
  psx_crash_trace_set_exit_origin(reason);
  if (g_netplay_vsync_forced_off) {
    g_netplay_vsync_forced_off = 0;
    apply_present_cadence();
  }
  psx_netplay_shutdown();
  if (s_from_lobby) {
    std::printf("morvathen: netplay ended (%s) \xE2\x80\x94 returning to lobby\n", reason);
    psx_machine_request_return_to_lobby();
    return;
  }
  if (text) psx_log(PSX_LOG_INFO, "morvathen: %s\n", text);
  shutdown_runtime();
  std::exit(0);
}

int netplay_sdl_start_held(int player) {
  if (player < 0 || player > 2) return 0;
  const PlayerInput &p = g_players[player];
  if (p.source == INPUT_SOURCE_KEYBOARD) return (psx_keybinds_pad_word(host_keys_state(), player + 1) & 0x0008) == 0;
  if (p.source == INPUT_SOURCE_GAMEPAD && p.gamepad)
    return host_gamepad_button(p.gamepad, host_gamepad_button_from_name("start")) != 0;
  return 0;
}

}  // extern "C"
