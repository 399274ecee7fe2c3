/* Netplay operations of the launcher's table that the online lobby client
   answers: connection, the public address, room and server chat,
   the online-player list and the blocked accounts. In a LAN room (hosting
   or joined) the chat operations use the LAN chat ring instead. Each takes
   the table's user pointer first and ignores it. Launcher thread only,
   except external_ip, which only reads files and asks the network. */
#ifndef MORV_FRONTEND_NETPLAY_ONLINE_OPS_H
#define MORV_FRONTEND_NETPLAY_ONLINE_OPS_H

#include <stddef.h>

#include "launcher/launcher_netplay_table.h"

/* Announces the game identity, disc fingerprint and seat count, then
   connects (asynchronously). The client's connect result. */
int ae_np_connect(void *user);
int ae_np_connected(void *user);
int ae_np_connecting(void *user);
/* Per launcher frame: the account client (a signed-in account's handle
   becomes the display name), the lobby client, the LAN sockets and join,
   and in an online room the ready state that carries the offers. */
void ae_np_pump(void *user);
int ae_np_is_host(void *user);
int ae_np_local_ready(void *user);
int ae_np_all_ready(void *user);
int ae_np_set_ready(void *user, int ready);
/* The online client's last error text, null when there is none. */
const char *ae_np_last_error(void *user);
void ae_np_clear_last_error(void *user);
/* This machine's non-loopback IPv4 addresses. */
int ae_np_local_ip(void *user, char *buffer, size_t size);
int ae_np_local_address_get(void *user, int index, PelmoraLauncherCNetplayLocalAddress *row);
/* The public IPv4 address from the echo service named by the network
   settings file ("ip_echo"), else the built-in one. Blocks for seconds:
   the launcher calls it from a worker thread. */
int ae_np_external_ip(void *user, char *buffer, size_t size);
int ae_np_chat_send(void *user, const char *text);
int ae_np_chat_count(void *user);
int ae_np_chat_get(void *user, int index, PelmoraLauncherCNetplayChatMessage *message);
int ae_np_online_count(void *user);
int ae_np_online_get(void *user, int index, PelmoraLauncherCNetplayOnlinePlayer *player);
int ae_np_server_chat_send(void *user, const char *text);
int ae_np_server_chat_count(void *user);
int ae_np_server_chat_get(void *user, int index, PelmoraLauncherCNetplayChatMessage *message);
int ae_np_chat_report(void *user, const char *const *message_ids, int count, const char *reason, const char *note);
/* The ';'-separated blocked account ids to the server; -1 in a LAN room. */
int ae_np_set_blocks(void *user, const char *accounts);
int ae_np_list_scope_set(void *user, int scope);
/* Spectators, online rooms only: the preference for rooms this player
   creates (set: -1 in a LAN role), then the current room's answers (0, or
   -1 for a spectator's wire seat, in a LAN role or outside a room). */
int ae_np_allow_spectators_get(void *user);
int ae_np_allow_spectators_set(void *user, int on);
int ae_np_lobby_allow_spectators(void *user);
int ae_np_lobby_max_spectators(void *user);
int ae_np_lobby_spectator_count(void *user);
int ae_np_local_is_spectator(void *user);
int ae_np_spectator_slot(void *user, int index);
int ae_np_host_can_spectate(void *user);

#endif
