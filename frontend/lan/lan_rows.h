/* Row records the netplay operations fill for the launcher's netplay pages:
   a lobby of the list, a seated member, a chat line, an online player, an
   automatch offer and queue, a local address. Plain C layouts; every
   operation zeroes the row before filling it. */
#ifndef MORV_FRONTEND_LAN_LAN_ROWS_H
#define MORV_FRONTEND_LAN_LAN_ROWS_H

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

typedef struct PelmoraLauncherCNetplayChatMessage {
  char from[64]; /* empty for a system line */
  char mid[40];
  char from_account[40];
  char text[256];
  int mine;
  int system;
  int seq; /* grows with each stored line */
} PelmoraLauncherCNetplayChatMessage;

typedef struct PelmoraLauncherCNetplayOnlinePlayer {
  char name[64];
  char account[40];
  char country[4];
  char lobby_name[64];
  int in_lobby;
  int hosting;
  int is_self;
} PelmoraLauncherCNetplayOnlinePlayer;

typedef struct PelmoraLauncherCNetplayFound {
  char opponent[64];
  char opponent_discord[64];
  char country[4];
  char ruleset_label[64];
  int est_rtt_ms;
  int accept_secs_left;
} PelmoraLauncherCNetplayFound;

typedef struct PelmoraLauncherCNetplayRuleset {
  char id[48];
  char label[64];
  char caps_summary[128];
  char game_version[48];
  int max_slots;
} PelmoraLauncherCNetplayRuleset;

typedef struct PelmoraLauncherCNetplayLocalAddress {
  char address[64];
  char interface[64];
} PelmoraLauncherCNetplayLocalAddress;

#endif
