/* The lobby page's seats as one frame draws them, and the seat moves made
   on it: a row dragged onto another row, the swap question and the state of
   the user's own request. */
#ifndef MORV_LAUNCHER_SCREENS_LOBBY_SEATS_H
#define MORV_LAUNCHER_SCREENS_LOBBY_SEATS_H

#include "launcher/launcher_model.h"
#include "launcher/launcher_netplay_table.h"
#include "launcher/screens/launcher_theme.h"

struct LobbySnapshot {
  PelmoraLauncherCNetplayMember seat[8];
  bool present[8];
  PelmoraLauncherCNetplayMember spectator[4];
  bool spectator_present[4];
  int slots;
  int spectator_max;   // spectator places, 0..4
  int spectator_base;  // wire seat of the first
  int seated;
  bool is_host;
};

/* One table of the page: its rows stand for wire seats first + i, labelled
   prefix + (i + 1). */
struct LobbySeatView {
  const PelmoraLauncherCNetplayMember *rows;
  const bool *present;
  int count;
  int first;
  bool spectators;
  const char *prefix;
};

/* The tables of the page: the players, then the spectators when the room
   has spectator places. */
struct LobbySeatViews {
  LobbySeatView view[2];
  int count;
};

/* The first cell of a seat row: the row's drop target across all columns
   and its drag handle (a row the user may move). Leaves the cursor where
   the cell's own text starts. */
void np_seat_move_cell(LauncherModel *model, const LauncherTheme &theme, const PelmoraLauncherCNetplayCallbacks *table,
                       const LobbySnapshot &seats, const LobbySeatViews &views, const LobbySeatView &view, int row);
/* The swap question of another player ("Swap seats?"), the user's own
   request while it waits or after it was refused, and the decline window. */
void np_draw_seat_swaps(LauncherModel *model, const LauncherTheme &theme, const PelmoraLauncherCNetplayCallbacks *table,
                        const LobbySnapshot &seats);

#endif
