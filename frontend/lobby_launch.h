/* The seat plan of a match and the launch record of an online room, built
   from the lobby client's join record, members and match capabilities. */
#ifndef MORV_FRONTEND_LOBBY_LAUNCH_H
#define MORV_FRONTEND_LOBBY_LAUNCH_H

#include <stdint.h>

#include "lobby/netplay_launch_record.h"

/* Lobby seats mapped to dense session slots; slot 0 is always the host. */
typedef struct AeSlotPlan {
  int local_slot; /* -1: the local player is not a seated player */
  int seat_count;
  uint32_t occupied_mask;
  int seat_map[9]; /* lobby seat of each session slot, -1 unused */
} AeSlotPlan;

/* Plans the first `count` of `seats` (negative, repeated and the host's own
   seat skipped; at most 8 guests) around `host_seat`. */
void ae_np_plan_session_slots(const int *seats, int count, int host_seat, int local_seat, bool is_host,
                              AeSlotPlan *out);

/* Builds the record of the online room's pending launch; 1 when `*out` was
   filled, 0 without a join record and match capabilities or when this
   player has no seat in the plan (logged). `game_players` is the game's
   player count. */
int ae_np_fill_online_launch(PelmoraLauncherCNetplayLaunch *out, int game_players);

#endif
