/* The launcher's netplay screens: the mode page, the netplay page (the
   lobby list, players online and server chat), the lobby page (seats and
   room chat), their modals and footer buttons, the chat panel and the
   player menu. They reach the network only through the host's netplay
   operation table (m->game.netplay); every slot is optional. */
#ifndef MORV_LAUNCHER_SCREENS_NETPLAY_SCREENS_H
#define MORV_LAUNCHER_SCREENS_NETPLAY_SCREENS_H

#include "launcher/launcher_model.h"
#include "launcher/launcher_netplay_table.h"
#include "launcher/screens/launcher_theme.h"

/* The table when the game offers netplay, else null. */
const PelmoraLauncherCNetplayCallbacks *np_table(const LauncherModel *model);
/* Netplay views want frames while nothing happens (the lobby client is
   pumped by the frame). */
bool np_needs_frames(const LauncherModel *model);
/* Before the view is drawn: the lobby page while the table reports the user
   in a lobby, back to the netplay page when that ends. */
void np_follow_lobby(LauncherModel *model);

void draw_netplay_mode_page(LauncherModel *model, const LauncherTheme &theme);
void draw_netplay(LauncherModel *model, const LauncherTheme &theme);
void draw_lobby(LauncherModel *model, const LauncherTheme &theme);
/* The online lobby's account step: the browser sign-in started, waited for
   (a retry after 10 seconds) or failed; on to the netplay page in online
   mode once signed in. */
void draw_signin_page(LauncherModel *model, const LauncherTheme &theme);
/* The footer's buttons of the netplay views (instead of PLAY and QUIT on the
   netplay and lobby pages); the NETPLAY button on the dashboard. */
void draw_netplay_footer(LauncherModel *model, const LauncherTheme &theme, float x0, float row_y, float right);
/* "Player Name", "Network Settings", "Host Lobby", "Join Lobby", "Join Direct" and
   "Ignored & Blocked", each while its flag is set. */
void draw_netplay_modals(LauncherModel *model, const LauncherTheme &theme);

/* Online mode's automatch button of the netplay page's footer, `width`
   wide at (x, y), with the pool under it while queued. */
void np_draw_automatch_action(LauncherModel *model, const LauncherTheme &theme, float x, float y, float width);
/* The automatch action as a line of the footer's "Actions" menu. */
void np_automatch_menu_item(LauncherModel *model);
/* Joins an automatch queue (empty id: the server's default); a refusal is
   the status line. */
void np_automatch_queue(LauncherModel *model, const char *ruleset_id);
/* "Automatch" (the queue picker) and "Match found" (the offer). */
void np_draw_automatch_modals(LauncherModel *model, const LauncherTheme &theme,
                              const PelmoraLauncherCNetplayCallbacks *table);
/* "Report Message": a chat line sent to the server's moderation queue. */
void np_draw_report_modal(LauncherModel *model, const LauncherTheme &theme,
                          const PelmoraLauncherCNetplayCallbacks *table);

/* "Lobby Mods": the host picks the room's mods, a guest sees the plan. */
void np_draw_lobby_mods_modal(LauncherModel *model, const LauncherTheme &theme,
                              const PelmoraLauncherCNetplayCallbacks *table);

/* Shared helpers. */
void np_status(LauncherModel *model, const char *text);
const char *np_effective_name(const LauncherModel *model);
void np_connect_and_list(LauncherModel *model);
void np_ingest_last_error(LauncherModel *model);
void np_join_selected(LauncherModel *model);
/* After a successful join of `row` (`rc` 1: a LAN join waiting for the
   host's answer): the lobby kind, endpoint and size. */
void np_joined(LauncherModel *model, const PelmoraLauncherCNetplayLobby &row, int rc);
/* The status after a join call: "Joining…" while a LAN join waits for its
   answer (a failure comes back as an error code), else cleared. */
void np_join_answered(LauncherModel *model, int rc);
void np_refresh_host_ip(LauncherModel *model);
/* Takes a pending launch from the table: the record goes to the settings
   and the action becomes PLAY, which ends the launcher's loop. */
void np_try_launch(LauncherModel *model);
/* The host's PLAY in the lobby: the match timing settled, ready, then
   `request_start`; a launch that is pending at once is taken before the
   next pump. */
void np_start_match(LauncherModel *model);
/* The room's match settings read from the table into the model (synced). */
void np_sync_match_settings(LauncherModel *model);
/* The "MATCH SETTINGS" part of the "Lobby Settings" dialog: the host's
   switches and frame values, greyed for guests, who see the host's. */
void np_draw_match_settings(LauncherModel *model, const LauncherTheme &theme,
                            const PelmoraLauncherCNetplayCallbacks *table);
/* Before the host's start: the rollback choice handed over, the input delay
   and (with rollback) the prediction derived from the room's worst round
   trip unless set by hand. */
void np_settle_match_timing(LauncherModel *model);
/* Occupied seats of the room the user is in. */
int np_seated_count(LauncherModel *model);
/* After the lobby ended: the netplay page, the lobby's flags cleared. */
void np_left_lobby(LauncherModel *model);
void np_push_blocks(LauncherModel *model);
void np_load_network_settings(LauncherModel *model);
void np_save_network_settings(LauncherModel *model);
void np_open_name_modal(LauncherModel *model);
void np_open_host_modal(LauncherModel *model);

/* The right-click menu of a player's name drawn just before (online mode
   only): ignore, block, reporting the chat line `message_id` (null or empty
   for a name outside chat), the moderation list. */
void np_player_menu(LauncherModel *model, const LauncherTheme &theme, const char *account, const char *name,
                    const char *message_id);

/* A chat log with its input line and Send button. */
struct ChatPanelIo {
  const PelmoraLauncherCNetplayCallbacks *table;
  int (*send)(void *, const char *text);
  int (*count)(void *);
  int (*get)(void *, int index, PelmoraLauncherCNetplayChatMessage *message);
};
void draw_chat_panel(LauncherModel *model, const LauncherTheme &theme, const ChatPanelIo &io, const char *id,
                     const char *title, const char *empty_text, const char *hint, const char *failure_text,
                     LauncherChatInput *input);

#endif
