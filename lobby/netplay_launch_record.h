/* The launch record a lobby hands over when a match starts. */
#ifndef MORV_LOBBY_NETPLAY_LAUNCH_RECORD_H
#define MORV_LOBBY_NETPLAY_LAUNCH_RECORD_H

#include <stdint.h>

/* 4-byte fields and two 64-byte texts only; zero-filled before it is built. */
typedef struct PelmoraLauncherCNetplayLaunch {
  int32_t valid;
  int32_t local_slot;
  int32_t input_player; /* always -1 */
  char bind[64];
  char peer[64];
  uint32_t session_id;
  int32_t input_delay;
  int32_t prediction;
  int32_t slots;      /* seats the session is sized for */
  int32_t seat_count; /* session seats in use */
  uint32_t occupied_mask;
  int32_t force_input_relay;
  int32_t force_turn;
  int32_t rollback;
  int32_t reserved;
  int32_t spectator;
  int32_t relay_seat;
  int32_t guest_memcard;
  int32_t host_spectates;
  int32_t seat_map_valid;
  int32_t seat_map[9];
  int32_t reserved2;
  /* Last, so a record of the layout before it (zero-filled) still reads as
     one of an online room: 1 when a LAN room started the match. */
  int32_t lan;
} PelmoraLauncherCNetplayLaunch;

#endif
