/*
 * Builds the callback table through which the launcher drives netplay. Some slots point straight
 * at the LAN module's functions, while the wrappers here add defaults, range limits or a choice
 * between the LAN room and the online client. That choice rests on two global flags, hosting and
 * joined. Input delay, prediction and rollback are kept in globals, and the chat wrappers share
 * one check that empties the LAN ring when the player's seated state changes.
 */
#include "frontend/psx_netplay_table.h"

#include <cstdio>
#include <cstring>

#include "frontend/lan/lan_discovery.h"
#include "frontend/lan/lan_host.h"
#include "frontend/lan/lan_join.h"
#include "frontend/lan/lan_seats.h"
#include "frontend/lan/lan_settings.h"
#include "frontend/lan/lan_socket.h"
#include "frontend/lan/lan_start.h"
#include "net/psx_lobby.h"

namespace {

bool in_lan() {
  return g_lnch_hosting_lan || g_lnch_joined_lan;
}

// Services the online client and the LAN sockets on every call, whichever is in use. Browsing is
// pumped while its socket is open; without one, a pending file listing is handled once instead.
void pump(void *) {
  psx_lobby_pump();
  if (g_lan_browse_sock >= 0) {
    ae_np_lan_browse_pump();
  } else if (g_lan_browse_file_pending) {
    // Cleared before the room test, so a listing that was pending while in a room is dropped, not
    // kept for later.
    g_lan_browse_file_pending = 0;
    if (!in_lan()) ae_np_lan_file_promote_without_rtt();
  }
  ae_np_lan_udp_pump();
}

int connected(void *) {
  return psx_lobby_connected();
}
int connecting(void *) {
  return psx_lobby_connecting();
}

void set_player_name(void *, const char *name) {
  psx_lobby_set_display_name(name && *name ? name : "Player");
}
const char *player_name(void *) {
  return psx_lobby_display_name();
}
void request_list(void *u) {
  ae_np_request_list(u);
}

int is_host(void *) {
  // Hosting is tested first, so it wins if both flags are set.
  if (g_lnch_hosting_lan) return 1;
  if (g_lnch_joined_lan) return 0;
  return psx_lobby_is_host();
}

int local_ready(void *) {
  return psx_lobby_local_ready();
}
int all_ready(void *) {
  return psx_lobby_all_ready();
}

int set_ready(void *, int ready) {
  // The BIOS offer is refreshed before the ready state changes, and only when becoming ready.
  if (ready) ae_np_refresh_bios_offer(nullptr);
  return psx_lobby_set_ready(ready);
}

const char *last_error(void *) {
  const char *e = psx_lobby_join_info()->last_error;
  // An empty text becomes null, so callers can test the pointer alone.
  return e[0] ? e : nullptr;
}

void clear_last_error(void *) {
  psx_lobby_set_last_error("");
}

int input_delay_get(void *) {
  return g_lnch_lobby_input_delay;
}
int input_delay_set(void *, int v) {
  // Limited to 2 through 20: a request of 25 is stored as 20. The return is 0 even when the value
  // was adjusted, so read it back to see what was kept.
  g_lnch_lobby_input_delay = ae_np_clamp(v, 2, 20);
  return 0;
}
int input_prediction_get(void *) {
  return g_lnch_lobby_input_prediction;
}
int input_prediction_set(void *, int v) {
  g_lnch_lobby_input_prediction = ae_np_clamp(v, 2, 16);
  return 0;
}
int rollback_get(void *) {
  return g_lnch_rollback;
}
int rollback_set(void *, int on) {
  g_lnch_rollback = on != 0;
  return 0;
}

// The chat ring of a LAN room is emptied when the player sits down or stands up.
void chat_seated_check() {
  // Holds the state seen by the last chat call. Starting at 0, it makes the first call from a room
  // empty the ring.
  static int was_seated = 0;
  const int seated = in_lan() ? 1 : psx_lobby_in_lobby() != 0;
  if (seated == was_seated) return;
  g_lnch_lan_chat_head = g_lnch_lan_chat_count = 0;
  // Keeps message numbers rising across rooms: with the counter at 41 the base becomes 42, and
  // chat_get then numbers index 0 as 42 and index 1 as 43.
  g_lnch_lan_chat_seq_base = g_lnch_lan_chat_seq + 1;
  was_seated = seated;
}

int chat_send(void *, const char *text) {
  // Must come before sending; a later check would otherwise empty the ring with the new message in
  // it.
  chat_seated_check();
  if (in_lan()) return ae_np_lan_chat_send(text);
  return psx_lobby_send_chat(text);
}

int chat_count(void *) {
  chat_seated_check();
  return in_lan() ? g_lnch_lan_chat_count : psx_lobby_chat_count();
}

int chat_get(void *, int index, PelmoraLauncherCNetplayChatMessage *m) {
  if (!m) return 0;
  *m = PelmoraLauncherCNetplayChatMessage{};
  if (!in_lan()) return 0;
  if (index < 0 || index >= g_lnch_lan_chat_count) return 0;
  // The index counts from the ring's head and wraps at its capacity: with the head at 3, index 2
  // reads entry 5.
  const AeLanChatEntry &e = g_lnch_lan_chat[(g_lnch_lan_chat_head + index) % AE_LAN_CHAT_LINES];
  std::snprintf(m->from, sizeof m->from, "%s", e.name);
  std::snprintf(m->text, sizeof m->text, "%s", e.text);
  m->system = e.system;
  // Compared by player id, so two players with the same name are still told apart.
  m->mine = std::strcmp(e.player_id, ae_np_lan_local_player_id()) == 0;
  m->seq = index + g_lnch_lan_chat_seq_base;
  return 1;
}

PelmoraLauncherCNetplayCallbacks make_table() {
  // Zeroed first, so a slot not assigned below stays null.
  PelmoraLauncherCNetplayCallbacks t{};
  t.connected = connected;
  t.pump = pump;
  t.set_player_name = set_player_name;
  t.player_name = player_name;
  t.request_list = request_list;
  t.list_count = ae_np_list_count;
  t.list_get = ae_np_list_get;
  t.create = ae_np_create;
  t.join = ae_np_join;
  t.leave = ae_np_leave;
  t.in_lobby = ae_np_in_lobby;
  t.is_host = is_host;
  t.member_count = ae_np_member_count;
  t.member_get = ae_np_member_get;
  t.move_member = ae_np_move_member;
  t.local_ready = local_ready;
  t.all_ready = all_ready;
  t.set_ready = set_ready;
  t.request_start = ae_np_request_start;
  t.launch_pending = ae_np_launch_pending;
  t.clear_launch_pending = ae_np_clear_launch_pending;
  t.fill_launch = ae_np_fill_launch;
  t.kick_member = ae_np_kick_member;
  t.last_error = last_error;
  t.clear_last_error = clear_last_error;
  t.input_delay_get = input_delay_get;
  t.input_delay_set = input_delay_set;
  t.lobby_max_slots = ae_np_lobby_max_slots;
  t.rollback_get = rollback_get;
  t.rollback_set = rollback_set;
  t.input_prediction_get = input_prediction_get;
  t.input_prediction_set = input_prediction_set;
  t.connecting = connecting;
  t.seat_move_self = ae_np_seat_move_self;
  t.seat_swap_request = ae_np_seat_swap_request;
  t.seat_swap_incoming = ae_np_seat_swap_incoming;
  t.seat_swap_respond = ae_np_seat_swap_respond;
  t.seat_swap_outgoing = ae_np_seat_swap_outgoing;
  t.seat_swap_clear = ae_np_seat_swap_clear;
  t.memcard_offer_set = ae_np_memcard_offer_set;
  t.guest_memcard_set = ae_np_guest_memcard_set;
  t.chat_send = chat_send;
  t.chat_count = chat_count;
  t.chat_get = chat_get;
  return t;
}

}  // namespace

const PelmoraLauncherCNetplayCallbacks *psx_netplay_table(void) {
  // Built on the first call and kept for the life of the program, so callers may hold the pointer.
  static const PelmoraLauncherCNetplayCallbacks table = make_table();
  return &table;
}
