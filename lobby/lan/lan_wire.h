/* The "VELQ" datagrams of the LAN lobby: text lines, each ended by a line
   feed, the first "VELQ<version> <KIND>". Formatting and reading only; no
   sockets here. Every reader takes a NUL-terminated text. */
#ifndef MORV_LOBBY_LAN_LAN_WIRE_H
#define MORV_LOBBY_LAN_LAN_WIRE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_state.h"

#define AE_LAN_RECV_BYTES 2560
#define AE_LAN_BEACON_BYTES 768
#define AE_LAN_JOIN_BYTES 448

/* Walks the fields of a datagram body line by line. */
struct AeLanLines {
  const char *p;
  /* Next line into *out; false when no line feed ends it (the line read so
     far is still stored, cut to `max`). At the end of the text *out is
     empty and false is returned. */
  bool next(std::string *out, size_t max = 4096);
  bool at_end() const { return !p || !*p; }
};

/* The body after `header` (which includes its line feed where the kind
   needs one), or null when the text does not begin with it. */
const char *ae_np_lan_body(const char *text, const char *header);

long ae_np_lan_strtol(const std::string &s);

struct AeLanBeacon {
  std::string lobby_name, game_name;
  int port = 7777;
  int seated = 0, slots = 2, has_password = 0;
  uint32_t session_id = 1;
  int input_delay = 6, prediction = 10, rollback = 1;
  /* The hosting process, line 11 in hex: one host heard on two interfaces
     names the same instance. 0 when an older host sent none. */
  uint64_t instance = 0;
};

int ae_np_lan_format_beacon(char *buf, size_t size, const AeLanLobbyState &state);
bool ae_np_lan_parse_beacon(const char *text, AeLanBeacon *out);

struct AeLanJoin {
  std::string player_id, name, password;
  const char *appendix = nullptr; /* line 4 on, or null */
};

/* "VELQ3 JOIN" with the appendix; returns the length. */
int ae_np_lan_format_join(char *buf, size_t size, const char *player_id, const char *name, const char *password);
void ae_np_append_lan_bios_join(char *buf, size_t size, int *length);
/* A "VELQ3 JOIN" or legacy "VELQ1 JOIN" body; ids and names are cut to
   their limits and cleaned of control bytes. False when malformed. */
bool ae_np_lan_parse_join3(const char *body, AeLanJoin *out);
bool ae_np_lan_parse_join1(const char *body, AeLanJoin *out);
/* The seat's BIOS and memory-card rows from a JOIN appendix (null: reset). */
void ae_np_lan_store_join_appendix(int seat, const char *appendix);
std::string ae_np_lan_legacy_id(uint32_t ipv4_host_order, uint16_t port);

/* Version 3, 4 or 5 UPDATE of a lobby with the per-seat rows; the length. */
int ae_np_lan_build_update(int version, const AeLanLobbyState &state, char *buf, size_t size);
int ae_np_lan_parse_velq2_update(const char *body, AeLanLobbyState *state);
int ae_np_lan_parse_velq3_update(const char *body, AeLanLobbyState *state);
/* Versions 4 and 5 also fill the per-seat rows; *guest_memcard gets the
   version 5 header flag. 0 on success, -1 when a line feed is missing. */
int ae_np_lan_parse_velq45_update(int version, const char *body, AeLanLobbyState *state, int *guest_memcard);
int ae_np_lan_parse_velq1_update(const char *body, AeLanLobbyState *state);

/* The chat text rule: CR and LF become blanks, other control bytes are
   dropped, cut to 255 bytes. */
std::string ae_np_lan_chat_clean(const char *text);

#endif
