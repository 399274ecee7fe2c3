/* A seat of an online match taken without the launcher: the program meets
   the other player in a room of the lobby service (PSX_NET_LOBBY_URL), both
   ready up, the host starts, and the room's launch becomes the netplay
   configuration. */
#ifndef MORV_FRONTEND_LOBBY_SEAT_H
#define MORV_FRONTEND_LOBBY_SEAT_H

#include <string>

#include "netplay/psx_netplay.h"

struct LobbySeatRequest {
  std::string room;         // the room's name
  bool host = false;        // create the room (else join the listed room of that name)
  std::string player_name;  // the name shown to the room
  std::string game_name;
  std::string disc_fp;      // TOC fingerprint of the mounted disc (empty: none)
  int game_max_seats = 2;
};

// Meets the room and copies its launch into `config`; false when the room
// could not be met or the launch was refused (the reason has been logged).
// The lobby connection stays open for the match. There is no lobby page to
// go back to: a match that stops ends the run as a direct match does.
bool lobby_seat_take_match(const LobbySeatRequest &request, PsxNetplayConfig &config);

#endif
