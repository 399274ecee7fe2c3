// An online match started from two launcher windows of the real program,
// through our lobby server on loopback: each launcher, on its own private X
// server and from its own install, goes online as a guest (the server offers
// no sign-in) and names its player; one hosts a room, the other joins it from
// the room list, the host presses PLAY; both games play the demo with
// scripted pads to its end with equal frame digests, and both launchers show
// the room again. With a TURN server's credentials from the lobby, the room's
// latency probe measures the other seat over ICE before the match. Four
// launchers: two play while two watch from the room's spectator places.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/vosk_address.h"
#include "tests/launcher/window/launcher_driver.h"
#include "tests/launcher/window/launcher_seats.h"
#include "tests/launcher/window/prepared_dumps.h"
#include "tests/lobby/online/lobby_test_support.h"
#include "tests/net/turn_server.h"

namespace {

constexpr const char *kSettled = "morvathen: lobby settled session BIOS = openbios\n";

class OnlineMatch : public LauncherSeats {
 protected:
  void SetUp() override {
    if (!prepare(2)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(lobby.start(lobby_args()));
  }

  // A server that offers no sign-in and no relay credentials.
  virtual std::vector<std::string> lobby_args() { return {"--guest-accounts", "--no-discord"}; }

  void start(int i) { start_seat(i, {}, {"PSX_NET_LOBBY_URL=" + lobby.url()}); }

  // Seat `i` on the online netplay page as a guest named `name`: the server
  // turns the first sign-in down, after which the card no longer asks for one.
  void online_as(int i, const std::string &name) {
    ASSERT_TRUE(click_until(i, "np_netplay", i, "zel:item np_card_online ")) << seats[i].output();
    ASSERT_TRUE(click_until(i, "np_card_online", i, "zel:item np_signin_start ")) << seats[i].output();
    ASSERT_TRUE(click_until(i, "np_signin_start", i, "zel:item np_signin_error ")) << seats[i].output();
    ASSERT_TRUE(click(i, "np_signin_back")) << seats[i].output();
    ASSERT_TRUE(click(i, "np_card_online")) << seats[i].output();
    ASSERT_NO_FATAL_FAILURE(name_player(i, name));
  }

  // The first seat hosts "Ash's Lobby" (with spectator places when
  // `spectators`), the second joins it from the room list; the host sees it
  // seated.
  void host_and_join(bool spectators = false) {
    ASSERT_NO_FATAL_FAILURE(online_as(0, "Ash"));
    ASSERT_NO_FATAL_FAILURE(online_as(1, "Birch"));
    ASSERT_TRUE(click_until(0, "np_host", 0, "zel:item np_host_create ")) << seats[0].output();
    if (spectators) {
      ASSERT_TRUE(click_until(0, "np_host_spectators", 0, "zel:click np_host_spectators")) << seats[0].output();
    }
    ASSERT_TRUE(click_until(0, "np_host_create", 0, "zel:item seat P1 Ash ")) << seats[0].output();
    ASSERT_NO_FATAL_FAILURE(join(1, "seat P2 Birch"));
  }

  // Seat `i` joins Ash's room from its room list (fetched before the room
  // was made, so refreshed first); the host shows it as `row`.
  void join(int i, const std::string &row) {
    ASSERT_TRUE(click_until(i, "np_refresh", i, "zel:item np_join Ash's Lobby ")) << seats[i].output();
    ASSERT_TRUE(click_until(i, "np_join Ash's Lobby", i, "zel:item np_leave ")) << seats[i].output();
    ASSERT_TRUE(wait_count(0, "zel:item " + row + " ")) << seats[0].output();
  }

  lobbytest::ServerProcess lobby;
};

// The server hands out the credentials of a TURN server (coturn on this
// machine) for the room's latency probe.
class OnlineMatchWithTurn : public OnlineMatch {
 protected:
  void SetUp() override {
    if (find_on_path("turnserver").empty()) GTEST_SKIP() << "coturn is not installed";
    // The probes bind the machine's first address, which cannot talk to a
    // loopback-only server: the TURN server listens there.
    VoskIpv4Candidate first[1];
    ip = vosk_ipv4_enumerate(first, 1) > 0 ? first[0].address : "127.0.0.1";
    turn = std::make_unique<TurnServer>(false, ip);
    ASSERT_TRUE(turn->ready()) << turn->log();
    OnlineMatch::SetUp();
  }

  std::vector<std::string> lobby_args() override {
    const std::string at = ip + ":" + std::to_string(turn->port());
    return {"--guest-accounts", "--no-discord", "--turn", at, "--stun", at, "--turn-user", "u", "--turn-pass", "p"};
  }

  std::string ip;
  std::unique_ptr<TurnServer> turn;
};

// The server keeps the chat reports it is sent in a file.
class OnlineAutomatch : public OnlineMatch {
 protected:
  std::vector<std::string> lobby_args() override {
    return {"--guest-accounts", "--no-discord", "--reports", (dirs[0] / "reports.txt").string()};
  }

  // The launcher of the two that shows the room's PLAY: the room's host.
  int wait_host() {
    for (int n = 0; n < 1800; n++) {
      for (int i = 0; i < 2; i++)
        if (count(i, "zel:item lobby_start ") > 0) return i;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
};

// Four launchers: a room of two players whose host allows spectators; the
// third and fourth to join take the spectator places.
class OnlineMatchWithSpectators : public OnlineMatch {
 protected:
  void SetUp() override {
    if (!prepare(4)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(lobby.start(lobby_args()));
  }
};

// The room's launch is each seat's configuration: the host slot 0, the guest
// slot 1, both through the input relay the server opened for the room. After
// the match both launchers are back in the room, where a second PLAY plays
// again.
TEST_F(OnlineMatch, AMatchStartedInARoomPlaysToTheEndAndBothLaunchersShowTheRoomAgain) {
  start(0);
  start(1);
  ASSERT_NO_FATAL_FAILURE(host_and_join());
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  ASSERT_NO_FATAL_FAILURE(back_in_lobby(1));
  EXPECT_NE(output_after(0, kReturnedToLobby).find("zel:item seat P2 Birch "), std::string::npos) << seats[0].output();
  EXPECT_NE(output_after(1, kReturnedToLobby).find("zel:item seat P1 Ash "), std::string::npos) << seats[1].output();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled, 2)) << seats[0].output();
  for (int i = 0; i < 2; i++) ASSERT_TRUE(wait_count(i, kReturnedToLobby, 2)) << seats[i].output();

  for (int i = 0; i < 2; i++) {
    const std::string slot = "psx_netplay: started transport=lan slot=" + std::to_string(i) + " ";
    EXPECT_EQ(count(i, slot), 2u) << seats[i].output();
    EXPECT_EQ(count(i, "psx_netplay: server input relay"), 2u) << seats[i].output();
    // Rollback, the room's default, over the relay as over a direct link.
    EXPECT_EQ(count(i, " rollback\n"), 2u) << seats[i].output();
    EXPECT_EQ(count(i, "morvathen: netplay rollback prediction="), 2u) << seats[i].output();
  }
  expect_matches_agree(2);
}

// Birch drags its row onto Ash's and Ash, asked through the server,
// swaps: Birch is P1, Ash P2, and in the match each plays its new seat's
// port. Only Birch's pad presses Start, and the demo ends by it. The match
// runs over the routes the host forced.
TEST_F(OnlineMatch, PlayersWhoSwapSeatsPlayTheirNewPorts) {
  dirs[0].write("script.txt", "0 pad ffff\n");
  start(0);
  start(1);
  ASSERT_NO_FATAL_FAILURE(host_and_join());
  ASSERT_TRUE(drag_until(1, "move P2", "drop P1", 0, "zel:item swap_question ")) << seats[1].output();
  ASSERT_TRUE(wait_count(1, "zel:item swap_waiting ")) << seats[1].output();
  ASSERT_TRUE(click_until(0, "swap_accept", 1, "zel:item seat P1 Birch ")) << seats[1].output();
  ASSERT_TRUE(wait_count(0, "zel:item seat P2 Ash ")) << seats[0].output();
  // The host forces the relay and TURN from the room's settings: both seats
  // launch with them.
  ASSERT_TRUE(click_until(0, "np_lobby_settings", 0, "zel:item np_force_turn ")) << seats[0].output();
  ASSERT_TRUE(click_until(0, "np_force_relay", 0, "[launcher] netplay: Force input relay on\n")) << seats[0].output();
  ASSERT_TRUE(click_until(0, "np_force_turn", 0, "[launcher] netplay: Force TURN on\n")) << seats[0].output();
  ASSERT_TRUE(click(0, "np_lobby_settings_close")) << seats[0].output();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  ASSERT_NO_FATAL_FAILURE(back_in_lobby(1));
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(count(i, " force_input_relay=1 force_turn=1 "), 1u) << seats[i].output();
    EXPECT_EQ(count(i, "morvathen: netplay slot->port map: 0->1 1->0\n"), 1u) << seats[i].output();
    EXPECT_EQ(count(i, "psx_netplay: started transport=lan slot=" + std::to_string(i) + " "), 1u) << seats[i].output();
  }
  expect_matches_agree(1);
}

// Each seat brings its own prepared retail dump, of two different images,
// and the guest's game may not run OpenBIOS. Once both offers have come back
// from the server (both pages see a retail dump on every seat), the host's
// PLAY is refused naming both images, the guest's first: the host's own
// offer is the last candidate. No start is sent and no match starts.
TEST_F(OnlineMatch, TwoDifferentDumpsWithoutOpenBiosOnEverySeatAreRefusedNamingBoth) {
  choose_prepared_dump(dirs[0], kScph1001);
  choose_prepared_dump(dirs[1], kScph5552);
  ASSERT_NO_FATAL_FAILURE(edit_game_toml(dirs[1], "[runtime]\n", "[runtime]\nopenbios = false\n"));
  start(0);
  start(1);
  ASSERT_NO_FATAL_FAILURE(host_and_join());
  for (int i = 0; i < 2; i++) ASSERT_TRUE(wait_count(i, "zel:item np_bios_line_retail ")) << seats[i].output();
  const std::string refused =
      "Players use different BIOS images (SCPH-5552 and SCPH-1001), and not everyone has OpenBIOS. Use the same BIOS "
      "dump.";
  ASSERT_TRUE(click_until(0, "lobby_start", 0, "morvathen: lobby start refused: " + refused + "\n"))
      << seats[0].output();
  // The host's page says why, and stays the room's: PLAY is refused again.
  EXPECT_TRUE(wait_count(0, "[launcher] netplay: Lobby error: " + refused + "\n")) << seats[0].output();
  EXPECT_TRUE(click_until(0, "lobby_start", 0, "morvathen: lobby start refused: " + refused + "\n", 2))
      << seats[0].output();
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(count(i, "settled session BIOS"), 0u) << seats[i].output();
    EXPECT_EQ(count(i, "psx_netplay: started"), 0u) << seats[i].output();
  }
}

// A room of three seats. The guest drags its row from P2 onto the empty P3
// and the server seats it there. Both players chose a prepared retail dump,
// of two different images, and both may run OpenBIOS: each page shows that
// every seat offers a retail dump, the host settles on OpenBIOS, and both
// seats boot it (not their own chosen dumps) and play the demo to its end,
// the guest on port 3.
TEST_F(OnlineMatch, AGuestMovedToAnEmptySeatPlaysItsPortOnTheOpenBiosSettledOverTwoDumps) {
  choose_prepared_dump(dirs[0], kScph1001);
  choose_prepared_dump(dirs[1], kScph5552);
  for (int i = 0; i < 2; i++) ASSERT_NO_FATAL_FAILURE(edit_game_toml(dirs[i], "players = 2\n", "players = 3\n"));
  start(0);
  start(1);
  ASSERT_NO_FATAL_FAILURE(host_and_join());
  ASSERT_TRUE(drag_until(1, "move P2", "drop P3", 0, "zel:item seat P3 Birch ")) << seats[1].output();
  ASSERT_TRUE(wait_count(1, "zel:item seat P3 Birch ")) << seats[1].output();
  for (int i = 0; i < 2; i++) EXPECT_TRUE(wait_count(i, "zel:item np_bios_line_retail ")) << seats[i].output();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  ASSERT_NO_FATAL_FAILURE(back_in_lobby(1));
  // Session slot 0 (the host) plays port 1, slot 1 (the guest) port 3; each
  // seat's launcher had recognised its prepared dump, and its match booted
  // the shipped image.
  for (int i = 0; i < 2; i++) expect_one_match_on_the_shipped_bios(seats[i], i, " 0->0 1->2");
  expect_matches_agree(1);
}

// In the room each seat takes the TURN server's credentials from the lobby
// and measures its latency to the other seat over ICE with them; the match
// then plays to its end as without them.
TEST_F(OnlineMatchWithTurn, TheRoomsLatencyProbeUsesTheTurnServerAndTheMatchPlays) {
  start(0);
  start(1);
  ASSERT_NO_FATAL_FAILURE(host_and_join());
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(wait_count(i, "psx_lobby: turn_credentials ok")) << seats[i].output();
    EXPECT_TRUE(wait_count(i, "psx_lobby: ICE RTT probe start")) << seats[i].output();
  }
  // The probe completes: on one machine over the seats' own addresses or,
  // when the TURN server's pair answers first (a slow machine), over it.
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(wait_count(i, "psx_lobby: ICE RTT state=completed ")) << seats[i].output();
    EXPECT_TRUE(wait_count(i, "psx_lobby: path_report ")) << seats[i].output();
    EXPECT_EQ(count(i, "psx_lobby: path_report direct (telemetry)") + count(i, "psx_lobby: path_report relay (telemetry)"),
              count(i, "psx_lobby: path_report "))
        << seats[i].output();
  }
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  ASSERT_NO_FATAL_FAILURE(back_in_lobby(1));
  for (int i = 0; i < 2; i++) EXPECT_EQ(count(i, "psx_lobby: turn_credentials failed"), 0u) << seats[i].output();
  expect_matches_agree(1);
}

// Both press the footer's automatch button: the server pairs them, both
// accept the offer and sit in one room, where one is the host. The guest
// says a line in the room's chat; the host reports it from the name's menu
// and the server keeps the line with the reason. The host's PLAY plays the
// match to its end on both seats.
TEST_F(OnlineAutomatch, TwoLaunchersQueueAcceptAndPlayInOneRoom) {
  start(0);
  start(1);
  const char *names[2] = {"Ash", "Birch"};
  for (int i = 0; i < 2; i++) ASSERT_NO_FATAL_FAILURE(online_as(i, names[i]));
  ASSERT_TRUE(click_until(0, "np_automatch", 0, "zel:item np_automatch_waiting ")) << seats[0].output();
  ASSERT_TRUE(click_until(1, "np_automatch", 1, "zel:item match_accept ")) << seats[1].output();
  ASSERT_TRUE(wait_count(0, "zel:item match_accept ")) << seats[0].output();
  for (int i = 0; i < 2; i++) ASSERT_TRUE(click(i, "match_accept")) << seats[i].output();
  for (int i = 0; i < 2; i++) ASSERT_TRUE(wait_count(i, "zel:item np_leave ")) << seats[i].output();
  const int host = wait_host();
  ASSERT_GE(host, 0) << seats[0].output() << seats[1].output();
  const int guest = 1 - host;
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(wait_count(host, std::string("zel:item seat P") + std::to_string(i + 1) + " ")) << seats[host].output();
  }

  ASSERT_TRUE(click(guest, "lobby_chat_edit")) << seats[guest].output();
  type_line(guest, "gg no re");
  const std::string from = std::string("lobby_chat_from ") + names[guest];
  ASSERT_TRUE(wait_count(host, "zel:item " + from + " ")) << seats[host].output();
  ASSERT_TRUE(click(host, from, "3")) << seats[host].output();
  ASSERT_TRUE(wait_count(host, "zel:item menu_report ")) << seats[host].output();
  ASSERT_TRUE(click_until(host, "menu_report", host, "zel:item report_send ")) << seats[host].output();
  ASSERT_TRUE(click_until(host, "report_send", host, "Report sent to the moderation queue.")) << seats[host].output();
  std::string reports;
  for (int n = 0; n < 300 && reports.empty(); n++) {
    std::ifstream in(dirs[0] / "reports.txt");
    reports.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (reports.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(reports.find(std::string("\"reporter\":\"") + names[host] + "\""), std::string::npos) << reports;
  EXPECT_NE(reports.find("\"reason\":\"harassment\""), std::string::npos) << reports;
  EXPECT_NE(reports.find(std::string("\"from\":\"") + names[guest] + "\""), std::string::npos) << reports;
  EXPECT_NE(reports.find("\"text\":\"gg no re\""), std::string::npos) << reports;

  ASSERT_TRUE(click_until(host, "lobby_start", host, kSettled)) << seats[host].output();
  ASSERT_NO_FATAL_FAILURE(back_in_lobby(1));
  expect_matches_agree(1);
}

// Ash hosts with spectators allowed, Birch takes the second seat, Cedar and
// Dusk find the room full of players and watch from S1 and S2. PLAY: the two
// players play the demo to its end with the room's rollback and both
// spectators simulate it from the relayed confirmed inputs with the same
// frame digests, contributing none; Dusk's link loses a fifth of what it
// receives and every input datagram that carries one of ten ticks, which
// no later datagram repeats, so it must ask for what it misses. All four
// launchers show the room again with everyone in their places.
TEST_F(OnlineMatchWithSpectators, TwoPlayThroughTheRelayWhileTwoWatchWithEqualDigests) {
  for (int i = 0; i < 3; i++) start(i);
  start_seat(3, {}, {"PSX_NET_LOBBY_URL=" + lobby.url(), "VOSK_SIM_LOSS_PCT=20", "VOSK_SIM_DROP_TICKS=50-59"});
  ASSERT_NO_FATAL_FAILURE(host_and_join(true));
  ASSERT_NO_FATAL_FAILURE(online_as(2, "Cedar"));
  ASSERT_NO_FATAL_FAILURE(join(2, "seat S1 Cedar"));
  ASSERT_NO_FATAL_FAILURE(online_as(3, "Dusk"));
  ASSERT_NO_FATAL_FAILURE(join(3, "seat S2 Dusk"));
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  ASSERT_NO_FATAL_FAILURE(back_in_lobby(1));
  for (int i = 0; i < 4; i++) {
    const std::string room = output_after(i, kReturnedToLobby);
    for (const char *row : {"seat P1 Ash ", "seat P2 Birch ", "seat S1 Cedar ", "seat S2 Dusk "})
      EXPECT_NE(room.find(std::string("zel:item ") + row), std::string::npos) << row << "\n" << seats[i].output();
    EXPECT_EQ(count(i, "psx_netplay: server input relay"), 1u) << seats[i].output();
    EXPECT_EQ(count(i, " rollback\n"), 1u) << seats[i].output();
    EXPECT_EQ(count(i, "rollback needs two playing seats"), 0u) << seats[i].output();
  }
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(count(i, "psx_netplay: started transport=lan slot=" + std::to_string(i) + " "), 1u) << seats[i].output();
    EXPECT_EQ(count(i, "morvathen: SPECTATING"), 0u) << seats[i].output();
    EXPECT_EQ(count(i, "morvathen: netplay rollback prediction="), 1u) << seats[i].output();
  }
  EXPECT_EQ(count(3, "psx_netplay: spectator catch-up: 0 request(s)"), 0u) << seats[3].output();
  EXPECT_EQ(count(3, "psx_netplay: spectator catch-up: "), 1u) << seats[3].output();
  // The relay's seats 0 and 1 are the players', 2 and 3 the spectators'.
  for (int i = 2; i < 4; i++)
    EXPECT_EQ(count(i, "morvathen: SPECTATING - simulating 2 seat(s) from the wire, relay slot " + std::to_string(i) +
                           ", contributing no input"),
              1u)
        << seats[i].output();
  expect_matches_agree(1);
}

}  // namespace
