/* The netplay session: its configuration's defaults, the driver and the
   session's state as the rest of the program reads it. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_H
#define MORV_NETPLAY_PSX_NETPLAY_H

#include <stddef.h>
#include <stdint.h>

#include "config/netplay_config.h"
#include "core/cpu_state.h"
#include "core/psx_net_pad.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Zeroes the record and stores the defaults: 2 seats, input player -1,
   delay 2, prediction 4, session 1, bind "0.0.0.0:7777". Null does nothing. */
void psx_netplay_config_defaults(PsxNetplayConfig *config);
/* Copies at most 63 characters of `text` into a bind or peer field. */
void psx_netplay_set_endpoint(char field[PSX_NETPLAY_ENDPOINT_MAX + 1], const char *text);

/* The entry's final seat clamp: 1 or less becomes the larger of 2 and the
   game's maximum seat count; the most is 3, or 4 when the host spectates
   (the start accepts four seats then, so no player is dropped). */
int32_t psx_netplay_final_slots(int32_t slots, int32_t host_spectates, int32_t game_max_seats);

/* Session driver. Start: 0, or -1 (no or disabled configuration, spectator
   without a relay seat), -2 (session not created), -3 (transport did not
   start), -4 (relay without a peer; ICE not available). */
int psx_netplay_start(const PsxNetplayConfig *config);
void psx_netplay_shutdown(void); /* idempotent */
void psx_netplay_cold_reset(void);
void psx_netplay_bind_cpu(CPUState *cpu);
void psx_netplay_bind_guest_saves(void);

int psx_netplay_is_running(void);
const char *psx_netplay_transport_name(void);
int psx_netplay_is_spectator(void);
int psx_netplay_host_spectates(void);
int psx_netplay_local_slot(void);
int psx_netplay_input_player(void);
int psx_netplay_is_host(void);
int psx_netplay_input_desync(uint32_t *tick, uint32_t *local, uint32_t *remote);
int psx_netplay_peer_disconnected(uint32_t timeout_ms);
/* A spectator fell out of reach of the match it follows. */
int psx_netplay_spectator_lost(void);
void psx_netplay_touch_peer_liveness(void);
uint32_t psx_netplay_running_liveness_timeout_ms(void);
uint32_t psx_netplay_resolved_through(void);
int psx_netplay_hash_confirm_through(uint32_t tick);
int psx_netplay_rollback_mode(void);
int32_t psx_netplay_remote_lead(void);
int psx_netplay_input_delay(void);
/* The first disagreeing frame digest (1, tick and both digests) once seen. */
int psx_netplay_frame_desync(uint32_t *tick, uint32_t *local, uint32_t *peer);
/* When a rollback match's seats were first seen to boot into different
   tick-0 digests (monotonic ms), 0 while they agree or are still unknown. */
uint64_t psx_netplay_rb_boot_dig0_mismatch_since_ms(void);

/* Per-VBlank admission. */
int psx_netplay_poll_admit(void);
/* 1 when every other seat's input of the tick to admit is held. */
int psx_netplay_peer_inputs_held(void);
void psx_netplay_finish_frame(void);
int psx_netplay_catchup_budget(void);
void psx_netplay_catchup_consume_frame(void);
void psx_netplay_admit_wait_info(char *buf, size_t size, uint32_t *sim, int32_t *lead);
void psx_netplay_wait_recv(int ms);
int psx_netplay_in_barrier_phase(void);

/* Local input. */
void psx_netplay_normalize_pad(PsxNetPad *pad);
void psx_netplay_stage_local(const PsxNetPad *pad);
int psx_netplay_needs_local_sample(void);
/* Whether the admission wait captures the local pad now: the tick still
   needs its sample, or the rollback tip is held (the live pad its release
   decision reads is refreshed; staged stays the tick's sample). */
int psx_netplay_capture_due(void);
int psx_netplay_live_pad_buttons(uint16_t *out);
void psx_netplay_release_pads(void);

/* Synchronised saves and loads: 0 without a running session (the caller
   handles the request itself), else 1 (started, ignored or refused). */
int psx_netplay_request_save(int slot);
int psx_netplay_request_load(int slot);
int psx_netplay_in_load_barrier(void);
int psx_netplay_consume_load_apply_failed(void);

#ifdef __cplusplus
}
#endif

#endif
