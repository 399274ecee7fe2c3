/* The netplay operation table the host hands to the launcher in the game
   information: 118 pointer-sized slots, the first the user pointer passed
   first to every operation. A null slot is an operation the host does not
   offer; the launcher checks every slot before calling it. Also the row
   records the chat, online-player and address operations fill (zeroed by
   the operation first; texts NUL-ended). */
#ifndef MORV_LAUNCHER_LAUNCHER_NETPLAY_TABLE_H
#define MORV_LAUNCHER_LAUNCHER_NETPLAY_TABLE_H

#include <stddef.h>

#include "lobby/lan/lan_rows.h"
#include "launcher/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Left incomplete here because fill_launch only passes a pointer to it; code that creates one or
   reads its fields needs the full definition. */
typedef struct PelmoraLauncherCNetplayLaunch PelmoraLauncherCNetplayLaunch;
/* One automatch queue of the lobby server. */
typedef struct PelmoraLauncherCNetplayRuleset {
  char id[48];
  char label[64];
  char caps_summary[128];
  char game_version[48];
  int max_slots; /* 2 when the server gives none */
} PelmoraLauncherCNetplayRuleset;

/* The match automatch offers. */
typedef struct PelmoraLauncherCNetplayFound {
  char opponent[64]; /* the opponent's handle */
  char opponent_discord[64];
  char country[4];
  char ruleset_label[64];
  /* 0 is a value of its own, so a reader tests for a negative number to find an unknown time, not
     for zero. */
  int est_rtt_ms;       /* -1 unknown */
  /* Rounding up means 0.3 seconds left still reads 1, so 0 appears only once the time has run out. */
  int accept_secs_left; /* whole seconds left to answer, rounded up */
} PelmoraLauncherCNetplayFound;

/* Shared by chat_get and server_chat_get, so a change of layout reaches both chats. The text has
   the same 256 bytes as LauncherChatInput's, and mid the same 40 as report_message_id in
   LauncherNetplayUi; keep these sizes in step or a text that fits one can be cut in the other. */
typedef struct PelmoraLauncherCNetplayChatMessage {
  char from[64]; /* the sender's display name; empty for a system line */
  char mid[40];  /* the server's message id (online) */
  char from_account[40];
  char text[256];
  int mine;
  int system;
  int seq; /* grows by one with each stored line */
} PelmoraLauncherCNetplayChatMessage;

/* Filled by online_get. The account field has the 40 bytes of a chat message's from_account, and
   country holds at most three characters and the NUL. */
typedef struct PelmoraLauncherCNetplayOnlinePlayer {
  char name[64];
  char account[40];
  char country[4];
  char lobby_name[64];
  int in_lobby;
  int hosting;
  int is_self;
} PelmoraLauncherCNetplayOnlinePlayer;

/* Filled by local_address_get. The table has no count operation for these rows, so the caller has
   only that operation's result to tell where they end; LauncherNetplayUi has room for 8. */
typedef struct PelmoraLauncherCNetplayLocalAddress {
  char address[64];
  char interface_name[64];
} PelmoraLauncherCNetplayLocalAddress;

/* A member's position is its slot number: user is 0, connecting 45, seat_move_self 64,
   account_available 90. Both sides find an operation by its offset alone, so inserting, removing
   or reordering a member shifts the ones after it and calls would go through the wrong pointer. */
struct PelmoraLauncherCNetplayCallbacks {
  void *user;
  /* Operations that return text take no buffer, and no slot releases the result, so it stays the
     host's; a caller that needs it for longer keeps a copy. */
  const char *(*default_url)(void *);
  void (*set_lobby_url)(void *, const char *url);
  int (*connect)(void *);
  int (*connected)(void *);
  void (*pump)(void *);
  void (*set_player_name)(void *, const char *name);
  const char *(*player_name)(void *);
  int (*request_list)(void *);
  int (*list_count)(void *);
  int (*list_get)(void *, int index, PelmoraLauncherCNetplayLobby *row);
  int (*local_ip)(void *, char *buffer, size_t size);
  /* launcher_public_ip_request calls this on a thread of its own, so it can run while other
     operations do. It passes 64 bytes and takes only a result of 1 as success. */
  int (*external_ip)(void *, char *buffer, size_t size);
  /* Unlike name and password, bind is not const, so the operation may write to it, yet no size is
     passed: the caller's buffer must be as large as the host expects. As settings is a void
     pointer, the compiler does not check its type. */
  int (*create)(void *, const char *name, char *bind, const char *password, const void *settings, int lan,
                int max_slots);
  int (*join)(void *, const char *lobby_id, const char *password, char *bind);
  int (*leave)(void *);
  int (*in_lobby)(void *);
  int (*is_host)(void *);
  int (*member_count)(void *);
  int (*member_get)(void *, int index, PelmoraLauncherCNetplayMember *member);
  int (*move_member)(void *, int from_seat, int to_seat);
  int (*local_ready)(void *);
  int (*all_ready)(void *);
  int (*set_ready)(void *, int ready);
  int (*request_start)(void *, const PelmoraLauncherCSettings *settings);
  int (*launch_pending)(void *);
  void (*clear_launch_pending)(void *);
  int (*fill_launch)(void *, PelmoraLauncherCNetplayLaunch *launch);
  int (*local_address_get)(void *, int index, PelmoraLauncherCNetplayLocalAddress *row);
  int (*kick_member)(void *, int seat);
  const char *(*last_error)(void *);
  void (*clear_last_error)(void *);
  int (*input_delay_get)(void *);
  int (*input_delay_set)(void *, int frames);
  int (*force_input_relay_get)(void *);
  int (*force_input_relay_set)(void *, int on);
  int (*lobby_max_slots)(void *);
  int (*force_turn_get)(void *);
  int (*force_turn_set)(void *, int on);
  int (*rollback_get)(void *);
  int (*rollback_set)(void *, int on);
  int (*input_prediction_get)(void *);
  int (*input_prediction_set)(void *, int frames);
  int (*multitap_analog_get)(void *);
  int (*multitap_analog_set)(void *, int on);
  int (*connecting)(void *);
  /* Fills slots 46 to 63, so seat_move_self stays at 64 (46 + 18). An operation that takes one of
     these must shrink the array by one. */
  void *reserved_46_63[18];
  int (*seat_move_self)(void *, int seat);
  int (*seat_swap_request)(void *, int seat);
  int (*seat_swap_incoming)(void *, char *name, size_t size, int *seat);
  int (*seat_swap_respond)(void *, int accept);
  int (*seat_swap_outgoing)(void *);
  void (*seat_swap_clear)(void *);
  int (*allow_spectators_get)(void *);
  int (*allow_spectators_set)(void *, int on);
  int (*lobby_allow_spectators)(void *);
  int (*lobby_max_spectators)(void *);
  int (*lobby_spectator_count)(void *);
  int (*local_is_spectator)(void *);
  int (*spectator_slot)(void *, int index);
  int (*memcard_offer_set)(void *, int has_card, int share);
  int (*guest_memcard_get)(void *);
  int (*guest_memcard_set)(void *, int on);
  int (*chat_send)(void *, const char *text);
  int (*chat_count)(void *);
  int (*chat_get)(void *, int index, PelmoraLauncherCNetplayChatMessage *message);
  int (*host_can_spectate)(void *);
  int (*online_count)(void *);
  int (*online_get)(void *, int index, PelmoraLauncherCNetplayOnlinePlayer *player);
  int (*server_chat_send)(void *, const char *text);
  int (*server_chat_count)(void *);
  int (*server_chat_get)(void *, int index, PelmoraLauncherCNetplayChatMessage *message);
  void *reserved_89;
  int (*account_available)(void *);
  int (*account_login_begin)(void *);
  int (*account_state)(void *);
  const char *(*account_handle)(void *);
  const char *(*account_username)(void *);
  const char *(*account_error)(void *);
  void (*account_sign_out)(void *);
  int (*account_set_handle)(void *, const char *handle);
  int (*chat_report)(void *, const char *const *message_ids, int count, const char *reason, const char *note);
  int (*set_blocks)(void *, const char *accounts);
  int (*list_scope_set)(void *, int scope);
  int (*automatch_available)(void *);
  int (*automatch_ruleset_count)(void *);
  int (*automatch_ruleset_get)(void *, int index, PelmoraLauncherCNetplayRuleset *row);
  int (*automatch_queue)(void *, const char *ruleset_id);
  int (*automatch_cancel)(void *);
  int (*automatch_state)(void *);
  int (*automatch_queued_secs)(void *);
  int (*automatch_pool)(void *);
  int (*automatch_found_get)(void *, PelmoraLauncherCNetplayFound *found);
  int (*automatch_accept)(void *, int accept);
  const char *(*automatch_error)(void *);
  /* Closes the table at 112 + 6 = 118 slots; an operation put at 112 leaves five here and the
     total size unchanged. */
  void *reserved_112_117[6];
};

#ifdef __cplusplus
}
#endif

#endif
