/* The LAN lobby record, the role flags that say how this launcher takes part
   in a LAN room, and the room's state file "netplay_lan_lobby.txt" beside
   the executable. A host keeps its room only in the file; a guest of a room
   on another machine keeps the host's copy in memory. Launcher thread only. */
#ifndef MORV_LOBBY_LAN_LAN_STATE_H
#define MORV_LOBBY_LAN_LAN_STATE_H

#include <stdint.h>

#include <filesystem>
#include <string>

#define AE_LAN_MAX_SEATS 8
#define AE_LAN_ID_MAX 47   /* longest player id kept */
#define AE_LAN_NAME_MAX 63 /* longest display name kept */

struct AeLanLobbyState {
  std::string lobby_name;
  std::string game_name;
  std::string endpoint; /* host address ":" port; empty: no room */
  std::string host_name;
  std::string guest_name; /* lowest named seat other than the host's; rebuilt */
  std::string password;
  bool started = false;
  int host_seat = 0;
  int slots = 2;
  uint32_t session_id = 1;
  std::string seat_names[AE_LAN_MAX_SEATS];
  std::string seat_ids[AE_LAN_MAX_SEATS];
};

std::filesystem::path ae_np_lan_file();
/* Loads the room; false when there is none. A file whose recorded owner
   process is gone counts as no room. */
bool ae_np_read_lan_state(AeLanLobbyState *out);
/* Stores the room (owner-only file, replaced atomically; the writer's pid is
   recorded as the owner). */
bool ae_np_write_lan_state(const AeLanLobbyState &state);
/* Removes the state file when this process owns it. */
void ae_np_lan_remove_own_file();
void ae_np_lan_atexit_cleanup();
void ae_np_lan_hook_atexit();

void ae_np_lan_sync_legacy_names(AeLanLobbyState &state);
int ae_np_lan_find_slot_by_id(const AeLanLobbyState &state, const char *id);
int ae_np_lan_find_guest_slot_by_name(const AeLanLobbyState &state, const char *name);
std::string ae_np_lan_unique_display_name(const AeLanLobbyState &state, const char *name, int own_seat);
const char *ae_np_lan_local_player_id();
/* The local display name, "Player" when none is set. */
std::string ae_np_lan_local_display_name();

/* Text of the state file, and its reader; the reader leaves the owner pid
   (0 when the file records none) in *owner_pid. */
std::string ae_np_lan_format_state_file(const AeLanLobbyState &state, long owner_pid);
void ae_np_lan_parse_state_file(const std::string &text, AeLanLobbyState *out, long *owner_pid);

/* A text made fit for one datagram line or state-file line: CR and LF become
   blanks, other bytes below 0x20 and DEL are dropped, and the result is cut
   to `max` bytes. */
std::string ae_np_lan_clean_field(const char *text, size_t max);

#endif
