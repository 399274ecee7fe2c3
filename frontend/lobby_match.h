/* A match a launcher lobby started: its launch record becomes the netplay
   configuration and the BIOS the lobby settled becomes the one to boot; once
   the match is over the lobby is taken back as it was before the start. */
#ifndef MORV_FRONTEND_LOBBY_MATCH_H
#define MORV_FRONTEND_LOBBY_MATCH_H

#include <string>

#include "lobby/netplay_launch_record.h"
#include "netplay/psx_netplay.h"

/* With a valid `launch`: the configuration from it, the run marked as
   launched from a lobby, and `bios_path` set to the settled BIOS (empty for
   the open BIOS); false when this machine has no image of the settled retail
   BIOS (logged). Without one: netplay off for the next boot. After the match
   the lobby is taken back with ae_np_lobby_after_match. */
bool lobby_match_take(const PelmoraLauncherCNetplayLaunch &launch, PsxNetplayConfig &config,
                      const std::string &configured_bios, const char *argv0, std::string *bios_path);
#endif
