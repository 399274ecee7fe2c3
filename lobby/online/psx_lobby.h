/* Online lobby client: one websocket connection (ws:// or wss://) to the
   lobby service carrying JSON objects, driven by psx_lobby_pump from the one
   thread that calls every psx_lobby_ function. */
#ifndef MORV_LOBBY_ONLINE_PSX_LOBBY_H
#define MORV_LOBBY_ONLINE_PSX_LOBBY_H

#include <stddef.h>
#include <stdint.h>

#include "lobby/online/psx_lobby_caps.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_LOBBY_RELEASE_VERSION "0.1.23"
#define PSX_LOBBY_MAX_ROWS 32
#define PSX_LOBBY_MAX_ONLINE 64
#define PSX_LOBBY_MAX_MEMBERS 12
#define PSX_LOBBY_CHAT_LINES 64
#define PSX_LOBBY_SIGNALS 32

typedef struct PsxLobbyListEntry {
  char lobby_id[40];
  char name[64];
  char game_name[64];
  char game_version[32];
  int player_count;
  int max_slots;
  int has_password;
  char host_endpoint[64];
  char lan_endpoints[4][64];
  int lan_endpoint_count;
  int rtt_ms;
  char host_country[4];
  int allow_spectators;
  int max_spectators;
  int spectator_count;
} PsxLobbyListEntry;

typedef struct PsxLobbyOnlinePlayer {
  char display_name[64];
  char country[4];
  char lobby_id[40];
  char lobby_name[64];
  int hosting;
  char tag[12];
  char game_name[64];
  char account[40];
} PsxLobbyOnlinePlayer;

typedef struct PsxLobbyJoinInfo {
  int valid;
  char lobby_id[40];
  int session_id;
  int local_slot;
  char host_endpoint[64];
  char guest_endpoint[64];
  char session_bind[64];
  char session_peer[64];
  int player_count;
  int max_slots;
  int local_is_spectator;
  int allow_spectators;
  int max_spectators;
  int spectator_count;
  int spectator_slot_base;
  int spectator_relay_base;
  int host_spectates;
  char last_error[192];
} PsxLobbyJoinInfo;

typedef struct PsxLobbyMember {
  int seat;
  char player_id[40];
  char display_name[64];
  int ready;
  int spectator;
  int has_bios_offer;
  int can_openbios;
  int can_scph1001;
  int prefers_openbios;
  uint32_t retail_crc;
  int has_memcard_offer;
  int has_card;
  int share;
  char country[4];
  char account[40];
} PsxLobbyMember;

typedef struct PsxLobbyBiosOffer {
  int present;
  int can_openbios;
  int can_scph1001;
  int prefers_openbios;
  uint32_t retail_crc;
} PsxLobbyBiosOffer;

typedef struct PsxLobbyMemcardOffer {
  int present;
  int has_card;
  int share;
} PsxLobbyMemcardOffer;

typedef struct PsxLobbyChatLine {
  char from_player_id[40];
  char from_name[64];
  char text[256];
  char mid[40];
  char from_account[40];
  int own;
  int system;
  int seq;
} PsxLobbyChatLine;

/* One inbound room signal; from_player_id is its sender. */
typedef struct PsxLobbySignal {
  int type;
  int flag;
  char text[2048];
  char from_player_id[40];
} PsxLobbySignal;

typedef struct PsxLobbyTurnCredentials {
  int valid;
  char stun_host[128];
  int stun_port;
  char turn_host[128];
  int turn_port;
  char username[192];
  char password[128]; /* secret: memory only, never logged */
  uint32_t ttl_secs;
  int64_t fetched_at;
} PsxLobbyTurnCredentials;

/* Connection and identity. */
const char *psx_lobby_default_url(void);
/* 0 started or already up; -1 a refused URL (plain ws:// to a host other than
   loopback without PSX_NET_LOBBY_ALLOW_PLAIN=1); -3 no worker thread. */
int psx_lobby_connect(const char *url);
void psx_lobby_disconnect(void);
int psx_lobby_connected(void);
int psx_lobby_connecting(void);
/* 1 once the websocket upgrade was answered. */
int psx_lobby_ws_open(void);
void psx_lobby_set_display_name(const char *name);
const char *psx_lobby_display_name(void);
const char *psx_lobby_player_id(void);
void psx_lobby_set_game_identity(const char *game_name, const char *game_version);
const char *psx_lobby_game_version(void);
void psx_lobby_set_disc_fp(const char *fp);
const char *psx_lobby_disc_fp(void);
/* Session token sent with hello (empty: none). */
void psx_lobby_set_session_token(const char *token);

/* Pump, signals, relay credentials, launch. */
void psx_lobby_pump(void);
int psx_lobby_send_signal(int type, int flag, const char *text);
int psx_lobby_poll_signal(int *type, int *flag, char *text, size_t size);
/* The next queued signal as an ICE agent takes it: the peer's local
   description and candidates are our remote ones. 0 when none is queued. */
struct VoskIceSignal;
int psx_lobby_poll_ice_signal(struct VoskIceSignal *out);
void psx_lobby_clear_signals(void);
void psx_lobby_set_ice_signal_accept(int on);
/* Only signals from this player id are queued; null or empty: the room's
   first other member. */
void psx_lobby_set_signal_peer(const char *player_id);
int psx_lobby_request_turn_credentials(void);
const PsxLobbyTurnCredentials *psx_lobby_turn_credentials(void);
int psx_lobby_launch_pending(void);
void psx_lobby_clear_launch_pending(void);
void psx_lobby_set_last_error(const char *text);
/* Back in the room after a match: the waiting-room probes start afresh. */
void psx_lobby_resume_waiting_room_rtt(void);

/* Lists. */
int psx_lobby_request_list(void);
int psx_lobby_list_count(void);
int psx_lobby_list_get(int i, PsxLobbyListEntry *out);
int psx_lobby_online_count(void);
int psx_lobby_online_get(int i, PsxLobbyOnlinePlayer *out);
int psx_lobby_set_blocks(const char *accounts);
/* 1 with the private endpoint a listed room announced on this network in
   the last 5 s. */
int psx_lobby_lan_endpoint(const char *lobby_id, char *endpoint, size_t cap);

/* Rooms. */
void psx_lobby_set_max_slots(int n);
void psx_lobby_set_allow_spectators(int on);
int psx_lobby_allow_spectators_pref(void);
int psx_lobby_create(const char *name, const char *game_name, const char *game_version, const char *password,
                     const char *host_bind, const PsxLobbyMatchCaps *caps);
int psx_lobby_join(const char *lobby_id, const char *password, const char *guest_bind);
int psx_lobby_leave(void);
int psx_lobby_kick(int seat);
int psx_lobby_move_member(int from, int to);
int psx_lobby_in_lobby(void);
int psx_lobby_is_host(void);
const char *psx_lobby_host_player_id(void);
const PsxLobbyJoinInfo *psx_lobby_join_info(void);
int psx_lobby_allow_spectators(void);
int psx_lobby_max_spectators(void);
int psx_lobby_spectator_count(void);
int psx_lobby_local_is_spectator(void);
int psx_lobby_spectator_slot_base(void);
int psx_lobby_spectator_slot(int i);
int psx_lobby_local_wire_slot(void);
int psx_lobby_seat_valid(int seat);

/* Members, ready and start. */
int psx_lobby_member_count(void);
int psx_lobby_member_get(int i, PsxLobbyMember *out);
int psx_lobby_member_is_host(const PsxLobbyMember *m);
int psx_lobby_member_latency_ms(int seat);
int psx_lobby_local_ready(void);
int psx_lobby_all_ready(void);
void psx_lobby_set_bios_offer(const PsxLobbyBiosOffer *o);
const PsxLobbyBiosOffer *psx_lobby_bios_offer(void);
void psx_lobby_set_memcard_offer(const PsxLobbyMemcardOffer *o);
const PsxLobbyMemcardOffer *psx_lobby_memcard_offer(void);
int psx_lobby_set_ready(int ready);
int psx_lobby_request_start(const PsxLobbyMatchCaps *caps);

/* Seat moves and swaps. */
int psx_lobby_seat_move_self(int seat);
int psx_lobby_seat_swap_request(int seat);
int psx_lobby_seat_swap_incoming(char *name, size_t size, int *from_seat);
int psx_lobby_seat_swap_respond(int accept);
int psx_lobby_seat_swap_outgoing(void);
void psx_lobby_seat_swap_clear(void);

/* Chat. */
int psx_lobby_send_chat(const char *text);
int psx_lobby_send_server_chat(const char *text);
int psx_lobby_chat_count(void);
int psx_lobby_chat_get(int i, PsxLobbyChatLine *out);
int psx_lobby_server_chat_count(void);
int psx_lobby_server_chat_get(int i, PsxLobbyChatLine *out);
void psx_lobby_chat_clear(void);
int psx_lobby_report_chat(const char *const *mids, int count, const char *reason, const char *note);

/* Match capabilities and the session BIOS. */
const PsxLobbyMatchCaps *psx_lobby_match_caps(void);
int psx_lobby_set_match_caps(const PsxLobbyMatchCaps *caps);
int psx_lobby_settle_session_bios(char *token, size_t token_size, uint32_t *crc, char *refusal, size_t refusal_size);

#ifdef __cplusplus
}
#endif

#endif
