/*
 * Overwrites a netplay configuration with a launch record and logs the result. Most members are
 * plain copies; the seat numbers are worked out last, because their cap depends on a switch copied
 * earlier.
 */
#include "netplay/netplay_launch.h"

#include <algorithm>
#include <cstdio>

#include "util/psx_log.h"

void netplay_config_from_launch(PsxNetplayConfig *c, const PelmoraLauncherCNetplayLaunch *l, int game_max_seats) {
  if (!c || !l) return;
  c->enabled = 1;
  c->slot = l->local_slot;
  c->input_player = l->input_player;
  psx_netplay_set_endpoint(c->bind, l->bind);
  psx_netplay_set_endpoint(c->peer, l->peer);
  c->session_id = l->session_id;
  c->delay = l->input_delay;
  c->prediction = l->prediction;
  c->occupied_mask = l->occupied_mask;
  c->force_input_relay = l->force_input_relay != 0;
  c->force_turn = l->force_turn != 0;
  c->rollback = l->rollback != 0;
  c->spectator = l->spectator != 0;
  c->guest_memcard = l->guest_memcard != 0;
  c->host_spectates = l->host_spectates != 0;
  c->port_map_valid = l->seat_map_valid != 0;
  c->relay_slot = l->relay_seat;
  // Without a valid map each entry becomes -1, so no seat number of an earlier configuration
  // survives.
  for (int i = 0; i < 9; ++i) c->port_of_slot[i] = c->port_map_valid ? l->seat_map[i] : -1;
  const int most = c->host_spectates ? 4 : 3;
  // A spectator's local slot is its lobby seat (64 on), not a session seat:
  // it runs the players' seat count.
  if (l->seat_count > 1 && (l->spectator || l->local_slot < l->seat_count)) {
    // Only slots is capped: five seats without a spectating host give slots 3 and player_count 5.
    c->slots = std::min(l->seat_count, most);
    c->player_count = l->seat_count;
  } else {
    // With slots 0, game_max_seats 1 and local slot 2, n starts at 2 and is raised to 3 to include
    // the local slot; the cap comes afterwards.
    int n = l->slots > 1 ? l->slots : std::max(2, game_max_seats);
    if (l->local_slot >= n) n = l->local_slot + 1;
    c->slots = std::min(n, most);
    c->player_count = l->seat_count > 0 ? l->seat_count : c->slots;
  }
  psx_log(PSX_LOG_INFO,
          "morvathen: launcher netplay slot=%d slots=%d mask=0x%x bind=%s peer=%s session=%u delay=%d "
          "prediction=%d %s\n",
          c->slot, c->slots, c->occupied_mask, c->bind, c->peer, c->session_id, (int)c->delay, (int)c->prediction,
          c->rollback ? "rollback" : "lockstep");
}
