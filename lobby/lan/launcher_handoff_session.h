// The launcher and LAN session words in one record, owned by the launcher
// hand-off and kept below the front end, where the LAN lobby reads it: the
// process-wide inputs set before the launcher opens, the netplay choices its
// pages make, and the LAN room's sockets, seats, chat and start. Main thread
// only, except where a field says otherwise.
#ifndef MORV_LOBBY_LAN_LAUNCHER_HANDOFF_SESSION_H
#define MORV_LOBBY_LAN_LAUNCHER_HANDOFF_SESSION_H

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lobby/lan/lan_discovery.h"
#include "lobby/lan/lan_seats.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "lobby/lan/lan_start_wait.h"
#include "lobby/lan/lan_state.h"
#include "lobby/netplay_launch_record.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_platform.h"

struct LauncherSession {
  /* The program name the state file's folder is taken from (empty: none). */
  std::string argv0;
  /* The lobby address chosen (empty: the client's default), and the user's
     "settings.toml" the identity is saved into (empty: nothing is saved). */
  std::string lobby_url;
  std::filesystem::path settings_path;

  /* Inputs of the launcher's callbacks, set before it opens. */
  int netplay_available = 0;
  int can_regen = 0;
  std::string expected_serial;
  int has_crc = 0;
  uint32_t expected_crc = 0;
  /* The game's language codes, in the order of the launcher's language list. */
  std::vector<std::string> language_codes;

  /* Netplay choices of the launcher's pages. */
  int force_turn = 0;
  int force_input_relay = 0;
  int multitap_analog = 1;
  int lobby_input_delay = 6;       /* 2..20 */
  int lobby_input_prediction = 10; /* 2..16 */
  int rollback = 1;
  int guest_memcard = 1; /* the host's switch */
  int lan_guest_memcard_allow = 1;
  int lan_guest_memcard_active = 0;
  char netplay_game_name[64] = "";
  int game_players = 2;
  int host_max_slots = 2;
  AeLanSeatBios lan_slot_bios[8] = {{0, 1, 1, 0, 0}, {0, 1, 1, 0, 0}, {0, 1, 1, 0, 0}, {0, 1, 1, 0, 0},
                                    {0, 1, 1, 0, 0}, {0, 1, 1, 0, 0}, {0, 1, 1, 0, 0}, {0, 1, 1, 0, 0}};
  AeLanSeatMemcard lan_slot_memcard[8] = {};
  PsxLobbyMemcardOffer memcard_offer = {};

  /* Rooms found on the LAN and by the lobby. */
  AeLanDiscovered lan_discovered[AE_LAN_DISCOVERED_MAX] = {};
  int lan_discovered_n = 0;
  int lan_latency_ms = -1;
  int list_scope = 0; /* 1 LAN only, 2 online only, else both */

  /* The LAN room this process hosts or joined. */
  bool hosting_lan = false;
  bool joined_lan = false;
  bool remote_lan = false;
  AeLanLobbyState remote_lan_state;
  std::string lan_endpoint;
  int lan_my_slot = -1;
  uint32_t lan_session_id = 1;
  /* Random, made when this process starts hosting a room: its BEACON names
     the host by it (0: none). */
  uint64_t lan_instance_id = 0;
  std::string lan_player_id;
  AeLanSeatSwap lan_swap = {};

  /* The room's socket, peers and chat. */
  int lan_udp = -1;
  VoskSockAddr lan_peers[8] = {};
  bool lan_peer_ok[8] = {};
  AeLanSeatOwner lan_seat_owner[8] = {};
  /* Player ids kicked from the hosted room; refused until the room closes. */
  std::vector<std::string> lan_kicked;
  uint64_t lan_beacon_announce_ms = 0;
  uint64_t lan_join_pulse_ms = 0;
  AeLanChatEntry lan_chat[AE_LAN_CHAT_LINES] = {};
  int lan_chat_head = 0, lan_chat_count = 0, lan_chat_seq = 0, lan_chat_seq_base = 0;

  /* The match's start. */
  char session_bios[16] = "";
  uint32_t session_bios_crc = 0;
  PelmoraLauncherCNetplayLaunch pending_direct_launch = {};
  AeLanStartWait lan_start_wait = {};
};

extern LauncherSession g_lnch;

#endif
