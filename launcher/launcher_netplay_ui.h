/* What the netplay screens keep in the launcher model between frames: the
   chosen mode, the status line, the hosting and joining inputs, the modal
   flags and the two chat inputs. Zeroed with the model, so each launcher
   run starts afresh. */
#ifndef MORV_LAUNCHER_LAUNCHER_NETPLAY_UI_H
#define MORV_LAUNCHER_LAUNCHER_NETPLAY_UI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LauncherChatInput {
  char text[256];
  int last_seen;
  int refocus;
} LauncherChatInput;

typedef struct LauncherNetplayUi {
  int netplay_mode; /* 1 LAN / Direct IP, 2 online, 0 not chosen */
  int lobby_connect_requested;
  int selected_lobby;
  int lobby_is_lan;
  int room_max_players;
  char netplay_status[160];
  char player_name[64];
  char name_edit[64];
  char name_modal_error[128];
  int name_modal_open, name_modal_auto_opened;
  char lobby_url[256];
  int network_modal_open;
  char lobby_name[96]; /* emoji in display form once the host dialog has shown it */
  char host_password[64];
  char host_port[16];
  char host_address[64];
  char preferred_ip[64];
  char ip_echo[128];
  struct {
    char address[64];
    char label[64];
  } local_addresses[8];
  int local_address_count;
  int host_modal_open;
  char host_modal_error[128];
  int host_max_players;
  char direct_host[64];
  char direct_port[16];
  int direct_modal_open;
  char join_password[64];
  int join_password_modal_open;
  int moderation_modal_open;
  int lobby_settings_open;
  /* The room's match settings as the "Lobby Settings" dialog shows them;
     synced: read from the table since the lobby was entered or the dialog
     opened. */
  int lobby_input_delay, lobby_input_prediction;
  int lobby_manual_delay, lobby_manual_prediction;
  int lobby_rollback;
  int lobby_force_relay, lobby_force_turn; /* online rooms; cleared in a LAN one */
  int lobby_settings_synced;
  char lan_endpoint[96];
  char lobby_public_ip[64];
  int lobby_public_ip_fetched;
  LauncherChatInput room_chat, server_chat;
  int automatch_modal_open;
  int match_popup_shown; /* the "Match found" dialog opened for this offer */
  int report_modal_open;
  char report_message_id[40];
  char report_name[64];
  int report_reason;
  char report_note[512];
  char report_error[128];
  int lobby_mods_open;
} LauncherNetplayUi;

#ifdef __cplusplus
}
#endif

#endif
