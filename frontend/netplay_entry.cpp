/*
 * Settles and checks a netplay configuration, starts the session, and blocks until tick 0 is
 * admitted. netplay_entry_start works on the copy that netplay_entry_seat returns, with the input
 * player and seat count filled in, so the caller's configuration stays as it was. Disc and bind
 * address are checked before psx_netplay_start, so a refused run opens no session. After a
 * successful start the order is renderer mode, guest saves and CPU binding, start timeout, then
 * the admit wait.
 */
#include "frontend/netplay_entry.h"

#include <cstdio>
#include <string>

#include "core/psx_netplay_hooks.h"
#include "frontend/netplay_admit.h"
#include "frontend/netplay_barrier.h"
#include "frontend/player_input.h"
#include "frontend/startup_widescreen.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "machine/machine.h"
#include "media/disc_run.h"
#include "util/psx_log.h"

namespace {

// The netplay check over what start-up's check read of `disc` (read here
// when it read nothing).
MorvathenV4::DiscIdentity netplay_identity(const std::filesystem::path &disc,
                                           const MorvathenV4::DiscIdentity &checked) {
  // The expectation is applied to a copy, so start-up's own result keeps its fields. A disc that
  // start-up did not open is read here with the expectation passed in.
  const MorvathenV4::NetplayDiscExpect expect = netplay_expect_for_disc(disc);
  if (!checked.opened) return MorvathenV4::identify_disc(disc.string(), "", 0, false, false, &expect);
  MorvathenV4::DiscIdentity id = checked;
  MorvathenV4::apply_netplay_disc_expect(id, expect);
  return id;
}

bool disc_ok(const std::filesystem::path &disc, const MorvathenV4::DiscIdentity &checked) {
  const MorvathenV4::DiscIdentity id = netplay_identity(disc, checked);
  if (!id.netplay_ok) {
    psx_log(PSX_LOG_ERROR, "morvathen: netplay refused \xE2\x80\x94 disc mount not valid for online (%s)\n",
            id.netplay_message.c_str());
    return false;
  }
  // A disc can pass the netplay check and still carry no fingerprint; that is refused separately,
  // with its own message.
  if (id.toc_fingerprint.empty()) {
    psx_log(
        PSX_LOG_ERROR,
        "morvathen: netplay refused \xE2\x80\x94 no verified disc TOC fingerprint (mount the supported .cue dump)\n");
    return false;
  }
  return true;
}

}  // namespace

std::string netplay_disc_fingerprint(const std::filesystem::path &disc, const MorvathenV4::DiscIdentity &checked) {
  if (disc.empty()) return {};
  const MorvathenV4::DiscIdentity id = netplay_identity(disc, checked);
  return id.netplay_ok ? id.toc_fingerprint : std::string();
}

// With devices on players 1 and 2, slot 1 gives 1. Slot 5 with a device on player 2 alone gives 2;
// with devices on 1 and 2 it gives 0, since neither stands out.
int netplay_choose_input_player(int32_t slot, const bool has_device[3]) {
  if (has_device[0]) return 0;
  // The range test comes first because `slot` indexes a three-element array.
  if (slot >= 0 && slot <= 2 && has_device[slot]) return slot;
  int only = -1, count = 0;
  for (int p = 0; p < 3; ++p)
    if (has_device[p]) {
      only = p;
      ++count;
    }
  return count == 1 ? only : 0;
}

PsxNetplayConfig netplay_entry_seat(const PsxNetplayConfig &config) {
  PsxNetplayConfig seat = config;
  // A configured player in 0..2 is kept even when it has no device; any other value means none was
  // named.
  if (seat.input_player < 0 || seat.input_player > 2) {
    bool has[3];
    for (int p = 0; p < 3; ++p) has[p] = g_players[p].source != INPUT_SOURCE_NONE;
    seat.input_player = netplay_choose_input_player(seat.slot, has);
  }
  seat.slots = psx_netplay_final_slots(seat.slots, seat.host_spectates, kNetplayGameMaxSeats);
  return seat;
}

bool netplay_entry_start(const PsxNetplayConfig &config, const std::filesystem::path &disc,
                         const MorvathenV4::DiscIdentity &checked) {
  // True here means carry on without a session, not that one was started.
  if (!config.enabled) return true;
  const PsxNetplayConfig c = netplay_entry_seat(config);
  if (disc.empty() || !disc_ok(disc, checked)) {
    // disc_ok has logged its own reason, so just the empty path is reported here.
    if (disc.empty())
      psx_log(PSX_LOG_ERROR, "morvathen: netplay refused \xE2\x80\x94 disc mount not valid for online (no disc)\n");
    return false;
  }
  if (!c.bind[0]) {
    psx_log(PSX_LOG_ERROR, "morvathen: netplay refused \xE2\x80\x94 empty bind (bind='%s' peer='%s' session=%u)\n",
            c.bind, c.peer, c.session_id);
    return false;
  }
  const int r = psx_netplay_start(&c);
  if (r != 0) {
    psx_log(
        PSX_LOG_ERROR,
        "morvathen: netplay start failed (%d) \xE2\x80\x94 built without pelmora-net, or bind/peer invalid (slot=%d "
        "bind=%s peer=%s)\n",
        r, c.slot, c.bind, c.peer);
    return false;
  }
  // Peers must agree on VRAM bit for bit: the OpenGL backend keeps the
  // software rasteriser's CPU copy authoritative and draws only to present.
  gl_renderer_set_cpu_auth_dual(1);
  gl_renderer_invalidate_present();
  apply_netplay_local_viewport_aspect(1);
  // Over "ice" the log prints "(ice)" in place of the configured peer.
  const char *transport = psx_netplay_transport_name();
  psx_log(PSX_LOG_INFO,
          "morvathen: netplay transport=%s slot=%d input_player=%d delay=%d force_turn=%d bind=%s peer=%s "
          "session=%u\n",
          transport, c.slot, c.input_player, c.delay, c.force_turn, c.bind,
          std::string(transport) == "ice" ? "(ice)" : c.peer, c.session_id);
  psx_netplay_bind_guest_saves();
  psx_netplay_bind_cpu(psx_machine_cpu());
  std::printf("morvathen: netplay waiting for peer START + tick-0 admit\xE2\x80\xA6\n");
  // Set ahead of the admit call, which is where the wait happens.
  netplay_set_start_timeout_ms(netplay_barrier_timeout_ms());
  netplay_barrier_admit(-1);
  std::printf("morvathen: netplay lockstep armed (sim_tick=%u, vsync off)\n", psx_netplay_sim_tick());
  return true;
}
