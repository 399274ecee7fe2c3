/* Automatch: server-side matchmaking queues for two-player rooms. */
#ifndef MORV_LOBBY_ONLINE_PSX_LOBBY_AUTOMATCH_H
#define MORV_LOBBY_ONLINE_PSX_LOBBY_AUTOMATCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The texts sit inside the record and no pointer is held, so a plain struct assignment gives an
   independent copy. Each array size counts the terminating zero: an id kept as a C string has at
   most 47 characters. */
typedef struct PsxLobbyAutomatchRuleset {
  char id[48];
  char label[64];
  char caps_summary[128];
  char game_version[32];
  int32_t max_slots;
} PsxLobbyAutomatchRuleset;

typedef struct PsxLobbyAutomatchMatch {
  char opponent_handle[64];
  char opponent_username[64];
  char opponent_country[4];
  /* Has the same 48 bytes as the id in PsxLobbyAutomatchRuleset, so an id from that record fits
     whole; change both sizes together. */
  char ruleset_id[48];
  char ruleset_label[64];
  int32_t est_rtt_ms;
  int32_t accept_secs;
} PsxLobbyAutomatchMatch;

/* States: 0 idle, 1 queued, 2 offer received, 3 accepted, 4 failed. */
int psx_lobby_automatch_request_rulesets(void);
int psx_lobby_automatch_available(void);
int psx_lobby_automatch_ruleset_count(void);
/* The caller owns the record behind out. */
int psx_lobby_automatch_ruleset_get(int i, PsxLobbyAutomatchRuleset *out);
int psx_lobby_automatch_queue(const char *ruleset_id, int mods_enabled, const char *mod_exempt);
int psx_lobby_automatch_cancel(void);
int psx_lobby_automatch_state(void);
int psx_lobby_automatch_queued_secs(void);
int psx_lobby_automatch_pool(void);
int psx_lobby_automatch_found_get(PsxLobbyAutomatchMatch *out);
int psx_lobby_automatch_accept(int accept);
int psx_lobby_automatch_room(void);
void psx_lobby_automatch_refuse_local(const char *reason);
const char *psx_lobby_automatch_error(void);
/* Measured round trip to the server's probe endpoint, -1 unknown. */
int psx_lobby_automatch_rtt(void);

#ifdef __cplusplus
}
#endif

#endif
