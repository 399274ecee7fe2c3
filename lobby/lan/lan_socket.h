/* The LAN lobby's UDP socket, the guests' recorded addresses on the host,
   the send helpers, the LAN chat ring and the per-frame pump. A host binds
   the lobby port; a guest sends from one unbound socket. Launcher thread
   only; nothing here blocks. */
#ifndef MORV_LOBBY_LAN_LAN_SOCKET_H
#define MORV_LOBBY_LAN_LAN_SOCKET_H

#include <stdint.h>

#include <string>
#include <vector>

#include "lobby/lan/lan_state.h"
#include "net/vosk_platform.h"

#define AE_LAN_CHAT_LINES 64
/* A guest seat that sent no JOIN for this long is freed. */
#define AE_LAN_SEAT_EXPIRY_MS 3000u

struct AeLanChatEntry {
  char player_id[48];
  char name[64];
  char text[256];
  int system;
};

/* What the host knows of the player in a seat that joined over the
   network: the address its first JOIN came from (its id is refused from
   any other), and when it last sent a JOIN. */
struct AeLanSeatOwner {
  int valid;
  VoskSockAddr address;
  uint64_t last_join_ms;
};

uint64_t ae_np_lan_now_ms();

bool ae_np_lan_udp_ensure(bool bind, int port);
void ae_np_lan_udp_close();
void ae_np_lan_udp_sendto(const VoskSockAddr &to, const char *text, int length = -1);
/* 1 when the text resolves to a dotted IPv4 host and port (7777 when the
   port is missing or out of range). */
bool ae_np_lan_endpoint_sockaddr(const std::string &endpoint, VoskSockAddr *out);
bool ae_np_lan_send_to_host(const char *text);
void ae_np_lan_send_memcard_offer_to_host();
void ae_np_lan_send_update_to_peers(const AeLanLobbyState &state);
void ae_np_lan_send_update_to(const AeLanLobbyState &state, const VoskSockAddr &to);
/* Sends the directed broadcast of every interface and 255.255.255.255 at
   `port` from socket `fd` (broadcasting is switched on first); how many
   datagrams went out. */
int ae_np_lan_broadcast(int fd, const char *text, int length, int port);

/* Frees seat `seat` of `state` (name, id, offer rows, recorded address and
   owner); the caller writes the state. */
void ae_np_lan_clear_seat(AeLanLobbyState &state, int seat);
/* Swaps the recorded addresses and owners of two seats (0..7). */
void ae_np_lan_swap_seat_links(int a, int b);
void ae_np_lan_forget_room();
bool ae_np_lan_is_kicked(const std::string &id);

void ae_np_lan_chat_push(const char *player_id, const char *name, const char *text, int system);
void ae_np_lan_chat_announce(const char *name, const char *event);
/* The local player's chat line: a host keeps it and sends it to every
   guest, a guest asks its host to relay it. 0 sent, -1 not (empty after
   the chat text rule, or not in a LAN room). */
int ae_np_lan_chat_send(const char *text);

/* 1 for loopback, link-local and private (10/8, 172.16/12, 192.168/16)
   IPv4 sources: the only ones a host answers BROWSE and PING from. */
bool ae_np_lan_source_is_local(const VoskSockAddr &from);

/* One pump step: advances a pending join, then acts as host or guest;
   called once per launcher frame after the browse pump. */
void ae_np_lan_udp_pump();

#endif
