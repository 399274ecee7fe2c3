/*
 * Meets the other players in a lobby room and turns the room's launch into a netplay
 * configuration. The path runs from identity through connecting, entering the room, readying up
 * and starting to the launch, and pump_until does the waiting between steps while keeping the
 * client pumped. Host and guest differ in how they enter the room, and only the host asks for the
 * start. The first step that fails ends the attempt with false.
 */
#include "frontend/lobby_seat.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "frontend/lobby_launch.h"
#include "netplay/netplay_launch.h"
#include "lobby/online/psx_lobby.h"
#include "util/psx_log.h"
#include "util/quit_signals.h"

namespace {

// Pumps the client until `done` holds; false once the connection is gone, the
// server refused a request, or a quit signal came.
bool pump_until(const char *what, const std::function<bool()> &done, const std::function<void()> &every = {}) {
  // `done` is tested straight after the pump, so a step that has just succeeded returns true even
  // if an error or a lost connection shows up in the same pass. The loop has no time limit of its
  // own, and a quit signal ends it without a log line.
  for (unsigned i = 0;; ++i) {
    psx_lobby_pump();
    if (done()) return true;
    const char *error = psx_lobby_join_info()->last_error;
    if (error[0]) {
      psx_log(PSX_LOG_ERROR, "morvathen: lobby %s refused (%s)\n", what, error);
      return false;
    }
    if (!psx_lobby_connected() && !psx_lobby_connecting()) {
      psx_log(PSX_LOG_ERROR, "morvathen: lobby connection lost while %s\n", what);
      return false;
    }
    if (quit_signal_pending()) return false;
    // Runs on the first pass and then on each 50th, so with the 10 ms sleep roughly twice a
    // second.
    if (every && i % 50 == 0) every();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The id of the listed room named `name`, empty while none is listed.
std::string listed_room(const std::string &name) {
  // When several rooms share the name, the first one listed wins.
  for (int i = 0; i < psx_lobby_list_count(); ++i) {
    PsxLobbyListEntry e;
    if (psx_lobby_list_get(i, &e) && name == e.name) return e.lobby_id;
  }
  return {};
}

// Fields not copied here keep the lobby's defaults.
PsxLobbyMatchCaps caps_from(const PsxNetplayConfig &c) {
  PsxLobbyMatchCaps caps;
  psx_lobby_match_caps_defaults(&caps);
  caps.present = 1;
  caps.input_delay = c.delay;
  caps.input_prediction = c.prediction;
  caps.rollback = c.rollback;
  caps.force_turn = c.force_turn;
  caps.guest_memcard = c.guest_memcard;
  return caps;
}

}  // namespace

bool lobby_seat_take_match(const LobbySeatRequest &r, PsxNetplayConfig &config) {
  psx_lobby_set_display_name(r.player_name.c_str());
  psx_lobby_set_game_identity(r.game_name.c_str(), nullptr);
  psx_lobby_set_disc_fp(r.disc_fp.c_str());
  psx_lobby_set_max_slots(r.game_max_seats);
  if (psx_lobby_connect(nullptr) != 0) {
    psx_log(PSX_LOG_ERROR, "morvathen: lobby connect to %s refused\n", psx_lobby_default_url());
    return false;
  }
  if (!pump_until("connecting", [] { return psx_lobby_ws_open() && psx_lobby_player_id()[0]; })) return false;
  psx_log(PSX_LOG_INFO, "morvathen: lobby connected to %s as %s\n", psx_lobby_default_url(), r.player_name.c_str());

  const PsxLobbyMatchCaps caps = caps_from(config);
  if (r.host) {
    if (psx_lobby_create(r.room.c_str(), r.game_name.c_str(), nullptr, nullptr, config.bind, &caps) != 0 ||
        !pump_until("creating the room", [] { return psx_lobby_in_lobby() != 0; }))
      return false;
    // With the default of 2 seats, the host waits for one guest besides itself.
    if (!pump_until("waiting for players", [&] { return psx_lobby_member_count() >= r.game_max_seats; })) return false;
  } else {
    std::string id;
    // The condition also stores the id it finds for the join below. The list is requested again
    // while waiting, because the host may not have created the room yet.
    if (!pump_until("looking for the room", [&] { return !(id = listed_room(r.room)).empty(); },
                    [] { psx_lobby_request_list(); }))
      return false;
    if (psx_lobby_join(id.c_str(), nullptr, config.bind) != 0 ||
        !pump_until("joining the room", [] { return psx_lobby_in_lobby() != 0; }))
      return false;
  }
  const PsxLobbyBiosOffer offer{1, 1, 0, 1, 0};  // every seat boots the bundled open BIOS
  psx_lobby_set_bios_offer(&offer);
  if (psx_lobby_set_ready(1) != 0 || !pump_until("getting ready", [] { return psx_lobby_local_ready() != 0; }))
    return false;
  if (r.host) {
    if (!pump_until("waiting for everyone to be ready", [] { return psx_lobby_all_ready() != 0; })) return false;
    if (psx_lobby_request_start(&caps) != 0) {
      psx_log(PSX_LOG_ERROR, "morvathen: lobby start refused: %s\n", psx_lobby_join_info()->last_error);
      return false;
    }
  }
  if (!pump_until("waiting for the launch", [] { return psx_lobby_launch_pending() != 0; })) return false;
  PelmoraLauncherCNetplayLaunch launch;
  const int filled = ae_np_fill_online_launch(&launch, r.game_max_seats);
  // Cleared only after the record is built from the pending launch, and also when building it
  // failed, so the same launch is not taken twice.
  psx_lobby_clear_launch_pending();
  if (!filled) return false;
  netplay_config_from_launch(&config, &launch, r.game_max_seats);
  return true;
}
