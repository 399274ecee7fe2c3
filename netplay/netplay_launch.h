/* The copy of a lobby's launch record into the netplay configuration. */
#ifndef MORV_NETPLAY_NETPLAY_LAUNCH_H
#define MORV_NETPLAY_NETPLAY_LAUNCH_H

#include "lobby/netplay_launch_record.h"
#include "netplay/psx_netplay.h"

/* Copies the record over `config` (enabled, seats, endpoints, timing and
   switches; the transport stays) and logs it. `game_max_seats` is the most
   seats the game offers a match. A launcher that takes the players back to
   its lobby after the match also calls netplay_set_launched_from_lobby. */
void netplay_config_from_launch(PsxNetplayConfig *config, const PelmoraLauncherCNetplayLaunch *launch,
                                int game_max_seats);

#endif
