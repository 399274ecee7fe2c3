/* The entry's part of a netplay start: the final checks of the configuration
   (disc, bind address, input player, seats), the session start and the wait
   for tick 0 before the guest runs. */
#ifndef MORV_FRONTEND_NETPLAY_ENTRY_H
#define MORV_FRONTEND_NETPLAY_ENTRY_H

#include <filesystem>
#include <string>

#include "netplay/psx_netplay.h"

namespace MorvathenV4 {
struct DiscIdentity;
}

// The most seats this game offers a match.
constexpr int32_t kNetplayGameMaxSeats = 2;

// The TOC fingerprint of `disc` when it passes the netplay disc check, else
// empty; `checked` is what start-up's check read of it (not opened: nothing).
std::string netplay_disc_fingerprint(const std::filesystem::path &disc, const MorvathenV4::DiscIdentity &checked);

/* The local player among 0..2 that drives the seat when none was named:
   player 0 when it has an input device, else the one numbered like the seat,
   else the only one with a device, else 0. `has_device[i]` per player. */
int netplay_choose_input_player(int32_t slot, const bool has_device[3]);

/* The seat as the session starts it: the local player that drives it chosen
   (netplay_choose_input_player over the players with a device) when the
   configuration names none, and the seat count settled. */
PsxNetplayConfig netplay_entry_seat(const PsxNetplayConfig &config);

/* Checks and starts the configured session (nothing when not enabled); false
   when the run must end with status 1 (the reason has been logged). */
bool netplay_entry_start(const PsxNetplayConfig &config, const std::filesystem::path &disc,
                         const MorvathenV4::DiscIdentity &checked);

#endif
