/*
 * Builds the one table of function pointers through which the launcher reaches netplay. It is
 * filled on the first call of ae_psx_netplay_table and constant from then on. The functions come
 * from several operation files, and those that differ between LAN and online rooms decide that
 * themselves on each call, so the table need not change when the player switches rooms.
 */
#include "frontend/netplay_table.h"

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_host.h"
#include "lobby/lan/lan_join.h"
#include "lobby/lan/lan_seats.h"
#include "frontend/lan/lan_start.h"
#include "frontend/netplay_account_ops.h"
#include "frontend/netplay_automatch_ops.h"
#include "frontend/netplay_identity.h"
#include "frontend/netplay_online_ops.h"
#include "lobby/lan/netplay_settings_ops.h"

// Stops the build when the struct gains or loses a slot, so that the assignments below get looked
// at again. It compares total size, so a reordering or a swap of two slots passes.
static_assert(sizeof(PelmoraLauncherCNetplayCallbacks) == 118 * sizeof(void *), "the table has 118 slots");

const PelmoraLauncherCNetplayCallbacks *ae_psx_netplay_table() {
  // A function-local static: the lambda runs once, and the language makes concurrent first calls
  // wait for it.
  static const PelmoraLauncherCNetplayCallbacks table = [] {
    // Value-initialised, so a slot with no assignment below stays null. There are 92 assignments
    // for 118 slots, which leaves 26 null.
    PelmoraLauncherCNetplayCallbacks t{};
    // Assigned by member name, so this order need not follow the struct's; a mismatched signature
    // fails to compile.
    t.default_url = ae_np_default_url;
    t.set_lobby_url = ae_np_set_lobby_url;
    t.connect = ae_np_connect;
    t.connected = ae_np_connected;
    t.pump = ae_np_pump;
    t.set_player_name = ae_np_set_player_name;
    t.player_name = ae_np_player_name;
    t.request_list = ae_np_request_list;
    t.list_count = ae_np_list_count;
    t.list_get = ae_np_list_get;
    // Gives the first entry that local_address_get would list, or the text "Unavailable".
    t.local_ip = ae_np_local_ip;
    // The slow one: it waits on the network, unlike its neighbour local_ip.
    t.external_ip = ae_np_external_ip;
    t.create = ae_np_create;
    t.join = ae_np_join;
    t.leave = ae_np_leave;
    t.in_lobby = ae_np_in_lobby;
    t.is_host = ae_np_is_host;
    t.member_count = ae_np_member_count;
    t.member_get = ae_np_member_get;
    t.move_member = ae_np_move_member;
    t.local_ready = ae_np_local_ready;
    t.all_ready = ae_np_all_ready;
    t.set_ready = ae_np_set_ready;
    t.request_start = ae_np_request_start;
    t.launch_pending = ae_np_launch_pending;
    t.clear_launch_pending = ae_np_clear_launch_pending;
    t.fill_launch = ae_np_fill_launch;
    t.local_address_get = ae_np_local_address_get;
    t.kick_member = ae_np_kick_member;
    t.last_error = ae_np_last_error;
    t.clear_last_error = ae_np_clear_last_error;
    t.input_delay_get = ae_np_input_delay_get;
    t.input_delay_set = ae_np_input_delay_set;
    t.force_input_relay_get = ae_np_force_input_relay_get;
    t.force_input_relay_set = ae_np_force_input_relay_set;
    t.lobby_max_slots = ae_np_lobby_max_slots;
    t.force_turn_get = ae_np_force_turn_get;
    t.force_turn_set = ae_np_force_turn_set;
    t.rollback_get = ae_np_rollback_get;
    t.rollback_set = ae_np_rollback_set;
    t.input_prediction_get = ae_np_input_prediction_get;
    t.input_prediction_set = ae_np_input_prediction_set;
    t.multitap_analog_get = ae_np_multitap_analog_get;
    t.multitap_analog_set = ae_np_multitap_analog_set;
    t.connecting = ae_np_connecting;
    t.seat_move_self = ae_np_seat_move_self;
    t.seat_swap_request = ae_np_seat_swap_request;
    t.seat_swap_incoming = ae_np_seat_swap_incoming;
    t.seat_swap_respond = ae_np_seat_swap_respond;
    t.seat_swap_outgoing = ae_np_seat_swap_outgoing;
    t.seat_swap_clear = ae_np_seat_swap_clear;
    // The getter answers in any role, while the setter refuses in a LAN role.
    t.allow_spectators_get = ae_np_allow_spectators_get;
    t.allow_spectators_set = ae_np_allow_spectators_set;
    // From here to spectator_slot the answers describe the current room and are fixed values
    // outside an online one.
    t.lobby_allow_spectators = ae_np_lobby_allow_spectators;
    t.lobby_max_spectators = ae_np_lobby_max_spectators;
    t.lobby_spectator_count = ae_np_lobby_spectator_count;
    t.local_is_spectator = ae_np_local_is_spectator;
    t.spectator_slot = ae_np_spectator_slot;
    t.memcard_offer_set = ae_np_memcard_offer_set;
    t.guest_memcard_get = ae_np_guest_memcard_get;
    t.guest_memcard_set = ae_np_guest_memcard_set;
    // These three serve both room kinds; the server_chat ones below are online only.
    t.chat_send = ae_np_chat_send;
    t.chat_count = ae_np_chat_count;
    t.chat_get = ae_np_chat_get;
    t.host_can_spectate = ae_np_host_can_spectate;
    t.online_count = ae_np_online_count;
    t.online_get = ae_np_online_get;
    t.server_chat_send = ae_np_server_chat_send;
    t.server_chat_count = ae_np_server_chat_count;
    t.server_chat_get = ae_np_server_chat_get;
    t.account_available = ae_np_account_available;
    t.account_login_begin = ae_np_account_login_begin;
    t.account_state = ae_np_account_state;
    t.account_handle = ae_np_account_handle;
    t.account_username = ae_np_account_username;
    t.account_error = ae_np_account_error;
    t.account_sign_out = ae_np_account_sign_out;
    t.account_set_handle = ae_np_account_set_handle;
    t.chat_report = ae_np_chat_report;
    t.set_blocks = ae_np_set_blocks;
    // Records the scope in the launcher state without contacting the server.
    t.list_scope_set = ae_np_list_scope_set;
    t.automatch_available = ae_np_automatch_available;
    t.automatch_ruleset_count = ae_np_automatch_ruleset_count;
    t.automatch_ruleset_get = ae_np_automatch_ruleset_get;
    t.automatch_queue = ae_np_automatch_queue;
    t.automatch_cancel = ae_np_automatch_cancel;
    t.automatch_state = ae_np_automatch_state;
    t.automatch_queued_secs = ae_np_automatch_queued_secs;
    t.automatch_pool = ae_np_automatch_pool;
    t.automatch_found_get = ae_np_automatch_found_get;
    t.automatch_accept = ae_np_automatch_accept;
    t.automatch_error = ae_np_automatch_error;
    return t;
  }();
  // The table has static storage, so callers may keep the pointer, and each call returns the same
  // one.
  return &table;
}
