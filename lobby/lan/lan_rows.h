/* Row records the netplay operations fill for the launcher's lobby pages:
   one lobby of the list and one seated member. Plain C layouts; every
   operation zeroes the row before filling it. */
#ifndef MORV_LOBBY_LAN_LAN_ROWS_H
#define MORV_LOBBY_LAN_LAN_ROWS_H

typedef struct PelmoraLauncherCNetplayLobby {
  char id[40];
  char name[64];
  char game[64];
  char version[32];
  int players;
  int max_slots;
  int has_password;
  int latency_ms;
  int reserved;
  char host_country[4];
  int allow_spectators;
  int max_spectators;
  int spectator_count;
} PelmoraLauncherCNetplayLobby;

typedef struct PelmoraLauncherCNetplayMember {
  int seat;
  char name[64];
  char account[40];
  int ready;
  int is_host;
  int latency_ms;
  int is_local;
  int bios_known;
  int bios_has_retail;
  int bios_prefers_openbios;
  int is_spectator;
  int memcard_known;
  int memcard_has_card;
  int memcard_share;
  char country[4];
} PelmoraLauncherCNetplayMember;

#endif
