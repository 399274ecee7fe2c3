/* Netplay operations of the lobby pages that create, seat, leave and
   describe a lobby: a LAN lobby when this launcher hosts or joined one,
   else the online lobby client. Each takes the operation table's user
   pointer first and ignores it. */
#ifndef MORV_LOBBY_LAN_LAN_HOST_H
#define MORV_LOBBY_LAN_LAN_HOST_H

#include "lobby/lan/lan_rows.h"
#include "lobby/lan/lan_state.h"

/* Creates a lobby on the port of `bind` (96 bytes, in/out); `lan` 0 asks
   the online client. 0 done, -4 no usable port or state file, or the online
   client's result. An online room's rules come from the adapter's netplay
   settings; `settings` (the launcher's settings record) is not read here. */
int ae_np_create(void *user, const char *name, char *bind, const char *password, const void *settings, int lan,
                 int max_slots);
/* The seat for player `player_id` (renamed when already seated), or -1. */
int ae_np_lan_seat_guest(AeLanLobbyState &state, const char *player_id, const char *name);
int ae_np_leave(void *user);
int ae_np_in_lobby(void *user);
int ae_np_member_count(void *user);
int ae_np_member_get(void *user, int n, PelmoraLauncherCNetplayMember *out);
int ae_np_lobby_max_slots(void *user);
int ae_np_memcard_offer_set(void *user, int has_card, int share);
int ae_np_guest_memcard_set(void *user, int on);
/* Ends the hosted room: KICK to every guest, state file removed, hosting
   cleared, the room's seat owners and kicked ids forgotten. */
void ae_np_lan_close_hosted_room();
/* Leaves the LAN roles locally (socket closed, copy reset, endpoint empty). */
void ae_np_lan_drop_guest_role();

#endif
