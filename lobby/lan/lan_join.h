/* Joining a lobby. A "lan:" id names a LAN room by its endpoint: the host is
   probed (PING, PONG within 750 ms), then the player is seated through the
   state file when the room is hosted beside this executable, else by the
   JOIN handshake (an UPDATE naming this player within 1 s). The join never
   waits: it runs as a state that the per-frame pump advances and the lobby
   page polls. Other ids go to the online lobby client. */
#ifndef MORV_LOBBY_LAN_LAN_JOIN_H
#define MORV_LOBBY_LAN_LAN_JOIN_H

#define AE_LAN_JOIN_PENDING 1

/* 1 (pending) when a LAN join started; -1 nothing after "lan:"; -3 an
   unusable endpoint; the online client's result for other ids. `bind`
   (64 bytes, in/out, may be null) is the local session endpoint. */
int ae_np_join(void *user, const char *lobby_id, const char *password, char *bind);
/* The LAN join's state: 1 pending, 0 joined (or none started), -1 refused
   or no seat, -2 wrong password, -3 host unreachable. A failure also leaves
   the lobby's last error "lan_join_refused", "lan_join_password" or
   "lan_join_no_answer". */
int ae_np_lan_join_result();
void ae_np_lan_join_pump();
/* Abandons a pending join (its sockets are closed; roles as before). */
void ae_np_lan_join_cancel();

#endif
