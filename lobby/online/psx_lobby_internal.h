/* The lobby client's one state record and the functions its files share. */
#ifndef MORV_LOBBY_ONLINE_PSX_LOBBY_INTERNAL_H
#define MORV_LOBBY_ONLINE_PSX_LOBBY_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "lobby/online/psx_lobby.h"
#include "net/vosk_ws.h"

typedef struct ssl_st SSL;

#define LOBBY_HS_CAP 4096
#define LOBBY_RX_CAP (VOSK_WS_MAX_PAYLOAD + VOSK_WS_MAX_HEADER)
#define LOBBY_SENDQ 8
#define LOBBY_SENDQ_TEXT 2048

struct PsxLobbyClient {
  int fd;
  SSL *ssl; /* set for wss:// */
  int connected;
  int ws_open;
  char player_id[40];
  char display_name[64];
  char host[128];
  int port;
  int tls;
  char peer_addr[64];
  char path[128];
  char ws_key[32];
  char hs_buf[LOBBY_HS_CAP];
  size_t hs_len;
  uint8_t rx_buf[LOBBY_RX_CAP];
  size_t rx_len;
  /* A fragmented text message being put together. */
  char msg_buf[VOSK_WS_MAX_PAYLOAD + 1];
  size_t msg_len;
  int msg_active;
  PsxLobbyListEntry lobbies[PSX_LOBBY_MAX_ROWS];
  int lobby_count;
  PsxLobbyOnlinePlayer online[PSX_LOBBY_MAX_ONLINE];
  int online_count;
  int in_lobby;
  int is_host;
  char host_player_id[40];
  char bind[64];
  char game_name[64];
  char game_version[32];
  char disc_fp[65];
  char session_token[1024];
  PsxLobbyJoinInfo join;
  PsxLobbyMember members[PSX_LOBBY_MAX_MEMBERS];
  int member_count;
  int local_ready;
  int all_ready;
  int launch_pending;
  PsxLobbyMatchCaps caps;
  PsxLobbyBiosOffer bios_offer;
  PsxLobbyMemcardOffer memcard_offer;
  int swap_incoming;
  char swap_asker_id[40];
  char swap_asker_name[64];
  int swap_asker_seat;
  int swap_outgoing;
  PsxLobbyChatLine chat[PSX_LOBBY_CHAT_LINES];
  int chat_head, chat_count, chat_seq;
  PsxLobbyChatLine server_chat[PSX_LOBBY_CHAT_LINES];
  int server_chat_head, server_chat_count, server_chat_seq;
  char sendq[LOBBY_SENDQ][LOBBY_SENDQ_TEXT];
  int sendq_count;
  PsxLobbySignal signals[PSX_LOBBY_SIGNALS];
  int sig_head, sig_tail, sig_count;
  int signal_accept;
  int room_probes_stopped;
  char signal_peer[40];
  PsxLobbyTurnCredentials turn;
  int turn_requested;
  int seat_rtt[12];
  uint64_t next_ping_ms;
};

extern PsxLobbyClient g_lc;

/* Connection (psx_lobby_conn.cpp). */
void queue_send(const char *text);
/* Appends and, when the websocket is open, writes the whole queue. */
void queue_and_flush(const char *text);
void lobby_flush_queue(void);
/* Writes one masked text frame completely; a failed write disconnects. */
int lobby_write_text(const char *text);
void lobby_finish_connect_worker(void);
int lobby_connect_worker_done(void);
void lobby_complete_upgrade(void);
void lobby_receive_open(void);
void lobby_client_reset_keep_identity(void);

/* Transport (psx_lobby_stream.cpp): plain or TLS bytes on g_lc.fd. */
int lobby_stream_send_all(const void *data, size_t len);
/* Bytes read, 0 at the end of the stream, -1 on error; *would_block when
   nothing is waiting. */
long lobby_stream_recv(void *buf, size_t cap, int *would_block);
int lobby_tls_write_blocking(SSL *ssl, const void *data, size_t len);
/* Closes a socket (and its TLS session) that never became the client's. */
void close_published(int fd, SSL *ssl);
void lobby_stream_close(void);

/* Protocol (psx_lobby_proto.cpp). */
void handle_server_json(const char *text);
void queue_hello(void);
void queue_list_request(void);
int lobby_is_loopback_name(const char *host);
int lobby_is_private_ipv4(const char *host);
int endpoint_port(const char *endpoint);

/* Rooms (psx_lobby_rooms.cpp). */
void parse_slots_array(const char *text);
void fill_peer_bind_from_join(void);
int using_server_input_relay(void);
void lobby_store_chat(const char *text, int server);
void lobby_leave_local(void);
void lobby_room_closed(void);
const char *lobby_first_peer_id(void);
int lobby_max_slots_pref(void);

/* Pump and signals (psx_lobby_pump.cpp). */
void lobby_queue_signal(const char *text);
void lobby_turn_from_json(const char *text);
void lobby_host_adv_arm(void);
void lobby_host_adv_reset(void);
void lobby_accept_launch(const char *text);

/* Waiting-room measurement (psx_lobby_rtt.cpp). */
void lobby_rtt_store_for_peer(const char *player_id, int ms);
void lobby_rtt_reset_seats(void);
void lobby_probes_close_all(void);
void lobby_room_probes_close(void);
void lobby_rtt_pump(void);
/* The waiting-room ICE probe: its pump step (with relay credentials) and its
   close, which keeps signal acceptance only while a launch is pending or the
   room probes are stopped (returned). */
void lobby_ice_rtt_step(void);
int lobby_ice_rtt_close(void);
void lobby_lan_beacon_publish_update(void);
void lobby_lan_pump(void);
/* 1 when the listener heard new rooms this pump. */
int lobby_lan_heard_new(void);

/* List round trips (psx_lobby_list_rtt.cpp). */
void lobby_list_rtt_request_full(void);
int lobby_list_rtt_take_full(void);
int lobby_list_rtt_active(void);
void lobby_list_rtt_start(int force);
void lobby_list_rtt_pump(void);
void lobby_list_rtt_close(void);

/* Automatch (psx_lobby_automatch.cpp). */
int automatch_handle_op(const char *op, const char *text);
int automatch_handle_error(const char *code, const char *text);
void automatch_reset(void);
void automatch_on_joined(void);
void automatch_on_room_left(void);
void automatch_pump_probe(void);

#endif
