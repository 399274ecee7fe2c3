/*
 * Turns the lobby's join info, match settings and member list into a launch record for a netplay
 * session. Seats are gathered from the members, a planner maps them to compact session slots, and
 * the plan is merged into the record. The output is written only on success, so a refused launch
 * leaves it unchanged.
 */
#include "frontend/lobby_launch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lobby/online/psx_lobby.h"
#include "util/psx_log.h"

// The host takes slot 0 and guests follow in seat order. Host seat 2 with seats 3, 2, 0 gives the
// map 2, 0, 3 and mask 7, and the guest in seat 3 gets slot 2.
void ae_np_plan_session_slots(const int *seats, int count, int host_seat, int local_seat, bool is_host,
                              AeSlotPlan *out) {
  AeSlotPlan p{};
  // A guest keeps -1 until its seat is found, which the caller treats as a refusal.
  p.local_slot = is_host ? 0 : -1;
  p.seat_count = 1;
  for (int &s : p.seat_map) s = -1;
  p.seat_map[0] = host_seat;
  int guests[8];
  int n = 0;
  for (int i = 0; seats && i < count && n < 8; ++i) {
    const int s = seats[i];
    // Unseated entries, the host and duplicates take no slot.
    if (s < 0 || s == host_seat || std::find(guests, guests + n, s) != guests + n) continue;
    guests[n++] = s;
  }
  // With no guest listed, two slots are still planned, but the second has no seat in the map.
  if (n == 0) {
    p.seat_count = 2;
    p.occupied_mask = 3;
    *out = p;
    return;
  }
  // Sorting makes the slots independent of the order in which members are listed.
  std::sort(guests, guests + n);
  for (int k = 1; k <= n; ++k) {
    p.seat_map[k] = guests[k - 1];
    if (!is_host && local_seat == guests[k - 1]) p.local_slot = k;
  }
  p.seat_count = n + 1;
  p.occupied_mask = (1u << (n + 1)) - 1u;
  *out = p;
}

int ae_np_fill_online_launch(PelmoraLauncherCNetplayLaunch *out, int game_players) {
  const PsxLobbyJoinInfo *j = psx_lobby_join_info();
  const PsxLobbyMatchCaps *caps = psx_lobby_match_caps();
  if (!out || !j || !j->valid || !caps || !caps->present) return 0;
  PelmoraLauncherCNetplayLaunch l{};
  l.valid = 1;
  l.local_slot = j->local_slot;
  l.spectator = j->local_is_spectator != 0;
  if (j->host_spectates) l.host_spectates = 1;
  const bool is_host = psx_lobby_is_host() != 0;
  if (is_host) {
    // The host plays from slot 0 whatever the join info says.
    l.spectator = 0;
    l.local_slot = 0;
  }
  if (l.spectator) {
    l.relay_seat = psx_lobby_local_wire_slot();
    // Slot 0 is the host's, so a spectator needs a relay slot of at least 1.
    if (l.relay_seat < 1) {
      psx_log(PSX_LOG_ERROR,
              "netplay: refusing to launch as a spectator - the host published no spectator relay slot (lobby "
              "seat %d)\n",
              j->local_slot);
      return 0;
    }
  }
  l.input_player = -1;
  std::snprintf(l.bind, sizeof l.bind, "%s", j->session_bind);
  std::snprintf(l.peer, sizeof l.peer, "%s", j->session_peer);
  l.session_id = (uint32_t)j->session_id;
  l.input_delay = caps->input_delay;
  // A prediction of 0 becomes 2, and 40 becomes 16.
  l.prediction = std::clamp(caps->input_prediction, 2, 16);
  // At most three slots, plus one for a spectating host: a maximum of 8 gives 3, or 4 with that
  // host. The count is raised later if the plan needs more.
  l.slots = std::min(j->max_slots > 1 ? j->max_slots : std::max(game_players, 2), 3) + (l.host_spectates ? 1 : 0);

  int seats[8];
  int count = 0, host_seat = -1, local_seat = l.spectator ? -1 : j->local_slot;
  const char *host_id = psx_lobby_host_player_id(), *own_id = psx_lobby_player_id();
  for (int i = 0; i < psx_lobby_member_count(); ++i) {
    PsxLobbyMember m;
    if (!psx_lobby_member_get(i, &m) || m.spectator || m.seat < 0 || m.seat > 7) continue;
    if (count < 8) seats[count++] = m.seat;
    if (host_id && host_id[0] && !std::strcmp(m.player_id, host_id)) host_seat = m.seat;
    // The seat in the member list replaces the one from the join info.
    if (own_id && own_id[0] && !std::strcmp(m.player_id, own_id)) local_seat = m.seat;
  }
  AeSlotPlan plan;
  ae_np_plan_session_slots(seats, count, host_seat, local_seat, is_host, &plan);
  if (!l.spectator) {
    if (plan.local_slot < 0) {
      psx_log(PSX_LOG_ERROR, "netplay: this peer (seat %d) is not in the start's seat table - refusing to launch\n",
              local_seat);
      return 0;
    }
    l.local_slot = plan.local_slot;
  }
  l.seat_count = plan.seat_count;
  l.occupied_mask = plan.occupied_mask;
  std::memcpy(l.seat_map, plan.seat_map, sizeof l.seat_map);
  l.seat_map_valid = 1;
  if (l.slots < l.seat_count) l.slots = l.seat_count;
  if (caps->force_input_relay) {
    l.force_input_relay = 1;
  } else if (j->host_endpoint[0] && !std::strcmp(j->host_endpoint, j->guest_endpoint)) {
    l.force_input_relay = 1;
    psx_log(PSX_LOG_INFO, "morvathen: launch force_input_relay inferred (host_endpoint==guest_endpoint=%s)\n",
            j->host_endpoint);
  }
  l.force_turn = caps->force_turn != 0;
  l.rollback = caps->rollback != 0;
  // The host's switch allows a guest's card; whether P2's card is in the
  // match is what the host's start settled.
  l.guest_memcard = caps->guest_memcard_active != 0;
  *out = l;
  return 1;
}
