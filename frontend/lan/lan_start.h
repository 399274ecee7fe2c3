/* The start of a lobby's match: the local BIOS offer, the settled session
   BIOS, the start request (a LAN room announces it, an online room asks the
   lobby service), the launch records, and the lobby's state once the match
   has ended. Launcher thread only. */
#ifndef MORV_FRONTEND_LAN_LAN_START_H
#define MORV_FRONTEND_LAN_LAN_START_H

#include "lobby/lan/lan_state.h"
#include "lobby/online/psx_lobby_caps.h"
#include "lobby/netplay_launch_record.h"

struct PelmoraLauncherCSettings;

/* The local offer from the configuration's BIOS choice (`bios_path`, else
   the cached "bios.cfg" path, else a retail dump found near the executable),
   handed to the lobby client. The LAN lobby refreshes it through
   ae_np_lan_set_bios_offer_refresh, to which the launcher hands it. */
void ae_np_refresh_bios_offer(const char *bios_path);
void ae_np_log_settled_bios(const char *who);

/* A room's capabilities from the lobby's netplay settings and the launcher's
   record (null: 4:3, the lobby's multitap switch). */
PsxLobbyMatchCaps ae_netplay_caps_from_settings(const PelmoraLauncherCSettings *settings);

/* 0 when the start was announced, -1 when refused or not possible. */
int ae_np_request_start(void *user, const PelmoraLauncherCSettings *settings);
/* 1 when a launch record is ready for fill_launch. */
int ae_np_launch_pending(void *user);
void ae_np_clear_launch_pending(void *user);
int ae_np_fill_launch(void *user, PelmoraLauncherCNetplayLaunch *out);

/* The LAN record of a started lobby for the player in `local_seat`; 0 when
   that player has no seat of the plan or the plan has more seats than the
   match (logged as the online path does), 1 when `*out` was filled. */
int ae_np_lan_fill_launch(const AeLanLobbyState &state, bool is_host, int local_seat,
                          PelmoraLauncherCNetplayLaunch *out);

/* Back from a match: the launch record and session BIOS cleared, the
   lobby no longer started, the LAN socket open again. */
void ae_np_lobby_after_match();

#endif
