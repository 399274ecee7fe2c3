/*
 * Turns a lobby's launch record into the netplay configuration and chooses the BIOS image to boot.
 * An invalid record switches netplay off and still counts as success, so false has one meaning: no
 * local image fits the session BIOS. By then the configuration is already filled and the run
 * marked as launched from a lobby; only `bios_path` is left as it was.
 */
#include "frontend/lobby_match.h"

#include <cstdio>
#include <filesystem>

#include "frontend/lan/lan_start.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/netplay_admit.h"
#include "frontend/netplay_entry.h"
#include "media/bios_resolve.h"
#include "netplay/netplay_launch.h"
#include "util/exe_dir.h"
#include "util/psx_log.h"

bool lobby_match_take(const PelmoraLauncherCNetplayLaunch &launch, PsxNetplayConfig &config,
                      const std::string &configured_bios, const char *argv0, std::string *bios_path) {
  if (!launch.valid) {
    config.enabled = 0;
    netplay_set_launched_from_lobby(0);
    return true;
  }
  netplay_config_from_launch(&config, &launch, kNetplayGameMaxSeats);
  netplay_set_launched_from_lobby(1);
  const char *token = g_lnch.session_bios[0] ? g_lnch.session_bios : "openbios";
  std::filesystem::path chosen;
  std::string shown;
  // The resolver can succeed and still leave `chosen` empty. That is refused for "scph1001", while
  // for "openbios" the shipped image fills the gap below.
  if (!resolve_match_session_bios_path(token, g_lnch.session_bios_crc, {}, configured_bios.c_str(),
                                       read_cached_path(argv0, "bios.cfg"), exe_dir_from_argv(argv0), &chosen,
                                       &shown) ||
      (chosen.empty() && std::string(token) == "scph1001")) {
    psx_log(PSX_LOG_ERROR,
            "morvathen: netplay refused \xE2\x80\x94 no local BIOS image matches the session BIOS %s (crc %08x)\n",
            token, g_lnch.session_bios_crc);
    return false;
  }
  // A match on the open BIOS boots the shipped image, whatever BIOS this
  // player chose for playing alone: every seat runs the same one.
  if (chosen.empty() && std::string(token) == "openbios") chosen = shipped_bios_path(exe_dir_from_argv(argv0));
  *bios_path = chosen.string();
  return true;
}
