/* The netplay configuration: whether a session is to be started, with which
   seats, transport, timing and memory-card policy. The program entry owns the
   one record; it is filled from the defaults, the environment, the command
   line and the launcher's launch record, in that order. */
#ifndef MORV_CONFIG_NETPLAY_CONFIG_H
#define MORV_CONFIG_NETPLAY_CONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_NETPLAY_ENDPOINT_MAX 63 /* characters of a host:port text */

typedef struct PsxNetplayConfig {
  int32_t enabled;
  int32_t slot;           /* this machine's session seat; 0 hosts */
  int32_t spectator;      /* watches only, contributes no input */
  int32_t relay_slot;     /* for a spectator: the seat relaying inputs to it */
  int32_t host_spectates; /* seat 0 runs the match with a muted pad */
  int32_t port_map_valid;
  int32_t port_of_slot[9]; /* pad port per seat, -1 without a pad */
  int32_t slots;           /* session seats requested */
  int32_t player_count;    /* players the lobby announced; below 1: the seat count */
  uint32_t occupied_mask;  /* bit n: seat n is held; 0: every seat */
  int32_t input_player;    /* local input player 0..2 driving this seat; -1: chosen at start */
  int32_t delay;           /* input delay in ticks */
  int32_t prediction;      /* rollback prediction window in ticks */
  int32_t force_input_relay;
  int32_t force_turn;
  int32_t transport; /* 0 automatic, 1 ICE, 2 LAN */
  int32_t rollback;  /* rollback instead of delay-based lockstep */
  int32_t guest_memcard;
  uint32_t session_id;
  char bind[PSX_NETPLAY_ENDPOINT_MAX + 1];
  char peer[PSX_NETPLAY_ENDPOINT_MAX + 1];
} PsxNetplayConfig;

#ifdef __cplusplus
}
#endif

#endif
