/* The netplay operation table the host hands the launcher in the game
   information: 118 pointer-sized slots, the first an opaque user pointer
   passed first to every operation. Any other slot may be null, which the
   launcher treats as "not offered". The launcher's netplay pages reach the
   network only through these operations. */
#ifndef MORV_LAUNCHER_LAUNCHER_NETPLAY_TABLE_H
#define MORV_LAUNCHER_LAUNCHER_NETPLAY_TABLE_H

#include <stddef.h>

#include "frontend/lan/lan_rows.h"
#include "frontend/netplay_launch.h"
#include "launcher/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

struct PelmoraLauncherCNetplayCallbacks {
  void *user;
  const char *(*default_url)(void *u);
  void (*set_lobby_url)(void *u, const char *url);
  int (*connect)(void *u);
  int (*connected)(void *u);
  void (*pump)(void *u);
  void (*set_player_name)(void *u, const char *name);
  const char *(*player_name)(void *u);
  void (*request_list)(void *u);
  int (*list_count)(void *u);
  int (*list_get)(void *u, int index, PelmoraLauncherCNetplayLobby *row);
  int (*local_ip)(void *u, char *buffer, int size);
  int (*external_ip)(void *u, char *buffer, int size);
  int (*create)(void *u, const char *name, char *bind, const char *password, const PelmoraLauncherCSettings *settings,
                int lan, int max_slots);
  int (*join)(void *u, const char *lobby_id, const char *password, char *bind);
  int (*leave)(void *u);
  int (*in_lobby)(void *u);
  int (*is_host)(void *u);
  int (*member_count)(void *u);
  int (*member_get)(void *u, int n, PelmoraLauncherCNetplayMember *out);
  int (*move_member)(void *u, int from_seat, int to_seat);
  int (*local_ready)(void *u);
  int (*all_ready)(void *u);
  int (*set_ready)(void *u, int ready);
  int (*request_start)(void *u, const PelmoraLauncherCSettings *settings);
  int (*launch_pending)(void *u);
  void (*clear_launch_pending)(void *u);
  int (*fill_launch)(void *u, PelmoraLauncherCNetplayLaunch *out);
  int (*local_address_get)(void *u, int index, PelmoraLauncherCNetplayLocalAddress *row);
  int (*kick_member)(void *u, int seat);
  const char *(*last_error)(void *u);
  void (*clear_last_error)(void *u);
  int (*input_delay_get)(void *u);
  int (*input_delay_set)(void *u, int frames);
  int (*force_input_relay_get)(void *u);
  int (*force_input_relay_set)(void *u, int on);
  int (*lobby_max_slots)(void *u);
  int (*force_turn_get)(void *u);
  int (*force_turn_set)(void *u, int on);
  int (*rollback_get)(void *u);
  int (*rollback_set)(void *u, int on);
  int (*input_prediction_get)(void *u);
  int (*input_prediction_set)(void *u, int frames);
  int (*multitap_analog_get)(void *u);
  int (*multitap_analog_set)(void *u, int on);
  int (*connecting)(void *u);
  void *reserved[4];
  void (*mod_download_cancel)(void *u);
  int (*mod_download_progress)(void *u);
  int (*mod_transfer_error)(void *u, char *buffer, int size);
  int (*lobby_kind_offered)(void *u);
  int (*lobby_kind_get)(void *u);
  void (*lobby_kind_set)(void *u, int kind);
  void (*mod_plan_changed)(void *u);
  int (*mod_plan_count)(void *u);
  int (*mod_plan_get)(void *u, int index, void *entry, int reserved);
  int (*mod_missing_count)(void *u, int reserved);
  int (*mod_download_all)(void *u);
  int (*mod_download_offered)(void *u);
  int (*mod_download_one)(void *u, int index);
  int (*mod_entry_state)(void *u, int index);
  int (*seat_move_self)(void *u, int seat);
  int (*seat_swap_request)(void *u, int seat);
  int (*seat_swap_incoming)(void *u, char *name, size_t size, int *seat);
  int (*seat_swap_respond)(void *u, int accept);
  int (*seat_swap_outgoing)(void *u);
  void (*seat_swap_clear)(void *u);
  int (*allow_spectators_get)(void *u);
  int (*allow_spectators_set)(void *u, int on);
  int (*lobby_allow_spectators)(void *u);
  int (*lobby_max_spectators)(void *u);
  int (*lobby_spectator_count)(void *u);
  int (*local_is_spectator)(void *u);
  int (*spectator_slot)(void *u, int index, int slots);
  int (*memcard_offer_set)(void *u, int has_card, int share);
  int (*guest_memcard_get)(void *u);
  int (*guest_memcard_set)(void *u, int on);
  int (*chat_send)(void *u, const char *text);
  int (*chat_count)(void *u);
  int (*chat_get)(void *u, int index, PelmoraLauncherCNetplayChatMessage *message);
  int (*host_can_spectate)(void *u);
  int (*online_count)(void *u);
  int (*online_get)(void *u, int index, PelmoraLauncherCNetplayOnlinePlayer *row);
  int (*server_chat_send)(void *u, const char *text);
  int (*server_chat_count)(void *u);
  int (*server_chat_get)(void *u, int index, PelmoraLauncherCNetplayChatMessage *message);
  int (*name_blocked)(void *u, const char *name);
  int (*account_available)(void *u);
  int (*account_login_begin)(void *u);
  int (*account_state)(void *u);
  const char *(*account_handle)(void *u);
  const char *(*account_username)(void *u);
  const char *(*account_error)(void *u);
  void (*account_sign_out)(void *u);
  int (*account_set_handle)(void *u, const char *handle);
  int (*chat_report)(void *u, const char *const *message_ids, int count, const char *reason, const char *details);
  int (*set_blocks)(void *u, const char *list);
  int (*list_scope_set)(void *u, int scope);
  int (*automatch_available)(void *u);
  int (*automatch_ruleset_count)(void *u);
  int (*automatch_ruleset_get)(void *u, int index, PelmoraLauncherCNetplayRuleset *row);
  int (*automatch_queue)(void *u, const char *ruleset_id);
  int (*automatch_cancel)(void *u);
  int (*automatch_state)(void *u);
  int (*automatch_queued_secs)(void *u);
  int (*automatch_pool)(void *u);
  int (*automatch_found_get)(void *u, PelmoraLauncherCNetplayFound *row);
  int (*automatch_accept)(void *u, int accept);
  const char *(*automatch_error)(void *u);
  int (*connection_type_count)(void *u);
  const char *(*connection_type_label)(void *u, int index, int *id);
  int (*connection_type_get)(void *u);
  void (*connection_type_set)(void *u, int id);
  int (*room_max_players)(void *u, int players);
  int (*room_rollback_default)(void *u, int players);
};

#ifdef __cplusplus
}
static_assert(sizeof(PelmoraLauncherCNetplayCallbacks) == 118 * sizeof(void *), "118 pointer-sized slots");
#endif

#endif
