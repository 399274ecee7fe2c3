/* The session driver's one state record, shared by the driver's files. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_STATE_H
#define MORV_NETPLAY_PSX_NETPLAY_STATE_H

#include "core/cpu_state.h"
#include "core/psx_net_pad.h"
#include "net/vosk_hash_confirm.h"
#include "net/vosk_session.h"
#include "netplay/psx_netplay.h"

/* The guest's answers to the host's media key-frame offers in a session:
   the last offer answered "hit" (a repeat of it is answered so again), and
   since when an offer waits for its episode's BEGIN (0 none). */
typedef struct PsxNetplayKfAnswer {
  uint32_t hit_size, hit_sum;
  uint8_t hit_tag;
  int32_t hit_valid;
  uint64_t offer_wait_ms;
} PsxNetplayKfAnswer;

typedef struct PsxNetplayState {
  VoskSession *session;
  PsxNetPad staged_pad; /* this machine's input for the current tick */
  int32_t staged_valid;
  PsxNetPad live_pad; /* newest captured local pad */
  int32_t live_valid;
  int32_t started;
  int32_t slot_count;
  int32_t local_slot; /* slot_count for a spectator */
  int32_t spectator;
  int32_t host_spectates;
  int32_t input_player;
  int32_t admitted; /* the current tick is admitted and not yet finished */
  int32_t latched;
  uint32_t latched_tick;
  int32_t guest_sandbox;
  char saved_save_root[512];
  char saved_bios_token[64];
  uint32_t saved_wordsum;
  char saved_card_path[2][512];
  uint32_t save_integrity[2];
  int32_t barrier_phase, barrier_slot;
  int32_t cards_ready;
  uint32_t cards_offer_sum;        /* checksum of the cards the host offered at the start */
  uint64_t cards_offer_repeated;   /* when spectators were last told of them (ms) */
  int32_t guest_memcard;
  int32_t guest_card_done;
  int32_t card_upload_sent;
  int32_t host_card_sandbox, host_card_had_path;
  int32_t save_staged, save_reply_sent;
  uint32_t save_target_tick;
  int32_t load_applied, load_peer_ready, load_sync_committed, load_apply_failed;
  int32_t load_reply_sent;
  PsxNetplayKfAnswer kf_answer;
  int32_t ice;
  int32_t force_input_relay;
  int32_t is_host;
  int32_t delay;
  int32_t prediction;
  uint32_t session_id;
  uint32_t frames_finished;
  uint32_t session_count;
  char bind[64], peer[64];
  char route_label[32];
  CPUState *cpu; /* survives shutdown */
  VoskHashConfirm hash_confirm;
} PsxNetplayState;

/* Lockstep starvation hysteresis. */
typedef struct NetplayStarvation {
  int32_t starved;
  int32_t miss_count;
  int32_t recover_count;
  int32_t recovery_burst;
  int32_t latch_logged;
  int32_t just_recovered;
} NetplayStarvation;

/* Barrier phases of saves, loads and memory cards. */
enum {
  NP_PHASE_NONE = 0,
  NP_PHASE_MC_UPLOAD = 1,
  NP_PHASE_MC_PROBE = 2,
  NP_PHASE_MC_XFER = 3,
  NP_PHASE_SAVE_COORD = 4,
  NP_PHASE_SAVE_PROBE = 5,
  NP_PHASE_SAVE_XFER = 6,
  NP_PHASE_LOAD_PROBE = 7,
  NP_PHASE_LOAD_XFER = 8,
  NP_PHASE_LOAD_APPLYING = 9,
  NP_PHASE_LOAD_READY = 10,
};

/* State-transfer kinds. */
enum { NP_XFER_SAVE = 0, NP_XFER_LOAD = 1, NP_XFER_CARDS = 2, NP_XFER_MEDIA_KF = 3, NP_XFER_CARD_UPLOAD = 5 };

extern PsxNetplayState g_np;
extern NetplayStarvation g_starv;
extern int32_t g_np_port_of_slot[4];
extern int32_t g_np_port_map_valid;
extern int32_t g_np_host_spectates;
extern int32_t g_np_slot_count;

#ifdef __cplusplus
extern "C" {
#endif

/* A started session exists; one network pump. */
int np_active(void);
void np_pump(void);

/* Input (psx_netplay_input.cpp). */
void host_sample_local(uint32_t tick, VoskInputSlot *out, void *user);
void host_publish(uint32_t tick, const VoskInputSlot *row, uint32_t count, void *user);
void decode_pad(const VoskInputSlot *slot, PsxNetPad *pad);
void apply_pad_slot(int seat, const PsxNetPad *pad);
void force_session_pads_connected(int seats);
void np_input_cold_reset(void);

/* Admission (psx_netplay_admit.cpp). */
void np_pump_session(void);
void np_starvation_clear(int keep_burst);
void np_digests_reset(void);

/* Frame commits (psx_netplay_commit.cpp). */
void np_emit_frame_commit(uint32_t tick);
/* The tick's frame digest, its parts kept for a divergence report. */
uint32_t np_note_frame_digest(uint32_t tick);
/* Records the tick's digest as final, sends it and compares it with the peer's. */
void np_send_frame_commit(uint32_t tick, uint32_t core);
void np_drain_peer_frame_commits(void);
/* The first tick past the agreed one whose digests differ: fork recovery,
   and the divergence report once per session. */
void np_check_core_diverge(void);

/* Fork recovery (psx_netplay_fork_recovery.cpp): `diverged` with the first
   differing tick; a fork that persists past 15 ticks on the host of a
   rollback match begins a state resync episode there ("morvathen: rb hc-fork
   recovery begin ..."), again after 32 ticks (256 under a baseline fork
   cap). */
void np_fork_recovery_step(int diverged, uint32_t tick);
void np_fork_recovery_clear(void);

/* The online lobby during a match (psx_netplay_lobby.cpp). */
void host_on_signal(const VoskIceSignal *signal, void *user);
void drain_lobby_signals(void);
/* The lobby pump (over ICE or with the lobby connected), then its signals. */
void np_lobby_pump(void);
/* The lobby client is connected and in a room. */
int np_lobby_room_match(void);
/* Starts `session` over ICE with the relay credentials, its signals over a
   link from `bind` to `peer` (either may be empty, not both: a seat without
   a peer learns it from the first signal); 0, or -4 (logged). */
int np_start_ice(VoskSession *session, int host_seat, int force_turn_config, const char *bind, const char *peer,
                 uint32_t session_id);
/* Closes the ICE signalling link; harmless without one. */
void np_ice_link_close(void);
/* The STUN and TURN servers the ICE start took (empty before one). */
typedef struct NpIceSettings {
  const char *stun_host, *turn_host;
  uint16_t stun_port, turn_port;
  int have_turn;
} NpIceSettings;
void np_ice_settings(NpIceSettings *out);

/* Saves, loads and cards (psx_netplay_saves.cpp). */
void np_barrier_phases_step(void);
void np_enter_guest_sandbox(void);
void np_enter_host_card_sandbox(void);
void np_leave_sandboxes(void);
void np_maybe_stage_target_save(void);

#ifdef __cplusplus
}
#endif

#endif
