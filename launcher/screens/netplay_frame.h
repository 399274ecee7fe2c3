/* The frame every netplay page shares: the mode page (LAN / Direct IP or
   online), the status line, the table's error codes turned into sentences,
   the lobby snapshot and its seat table, and the hand-over of a launch. The
   pages reach the network only through the host's operation table. */
#ifndef MORV_LAUNCHER_SCREENS_NETPLAY_FRAME_H
#define MORV_LAUNCHER_SCREENS_NETPLAY_FRAME_H

#include "launcher/launcher_model.h"
#include "launcher/launcher_netplay_table.h"
#include "launcher/screens/launcher_theme.h"

typedef struct LobbySnapshot {
  PelmoraLauncherCNetplayMember seats[8];
  int seat_present[8];
  int slots; /* 2..8 */
  int seated;
  int is_host;
} LobbySnapshot;

/* The host's table, or null when the game offers no netplay. */
const PelmoraLauncherCNetplayCallbacks *np_table(const LauncherModel *model);
/* The status line (cut to its 159 bytes); a null text clears it. */
void np_status(LauncherModel *model, const char *text);
/* The table's last error code as a sentence on the status line; cleared after. */
void np_ingest_last_error(LauncherModel *model, const PelmoraLauncherCNetplayCallbacks *table);
/* Takes a pending launch from the table: the record goes to the settings
   and the launcher ends its loop as on PLAY. */
void np_try_launch(LauncherModel *model);
void np_lobby_snapshot(LauncherModel *model, const PelmoraLauncherCNetplayCallbacks *table, LobbySnapshot *out);
/* The seats: slot, name, status, latency and, for the host, a kick button. */
void np_seat_table(LauncherModel *model, const PelmoraLauncherCNetplayCallbacks *table, const LobbySnapshot &snapshot,
                   const LauncherTheme &theme);
/* The status line in the theme's warning colour while it is not empty. */
void np_draw_status(const LauncherModel *model, const LauncherTheme &theme);

/* The mode page: LAN / Direct IP or online. */
void draw_netplay_mode(LauncherModel *model, const LauncherTheme &theme);
/* The netplay page of the chosen mode; the lobby page once the table
   reports the player in a lobby. */
void draw_netplay_page(LauncherModel *model, const LauncherTheme &theme);
/* The LAN / Direct IP page: rooms found, host a room, join one directly. */
void draw_lan_page(LauncherModel *model, const LauncherTheme &theme);
/* The lobby page: seats, chat, START for the host, leave. */
void draw_lobby_page(LauncherModel *model, const LauncherTheme &theme);
/* The room chat: lines, an input and Send. */
void np_chat_panel(LauncherModel *model, const PelmoraLauncherCNetplayCallbacks *table, const LauncherTheme &theme);

#endif
