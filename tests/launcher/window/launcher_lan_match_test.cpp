// A LAN match started from two launcher windows of the real program: each
// launcher on its own private X server and from its own install, both in a
// network namespace of their own with only loopback, clicked with xdotool.
// Each names its player; one hosts a room, the other joins it directly
// (127.0.0.1:7777, the Join Direct defaults), the host presses PLAY; both
// games play the demo with scripted pads to its end with equal frame
// digests, and both launchers show the lobby again. The namespace's loopback
// has one more address, for the host to advertise. Needs root and
// network namespaces; skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/window/launcher_driver.h"
#include "tests/launcher/window/launcher_seats.h"
#include "tests/launcher/window/prepared_dumps.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kSettled = "morvathen: LAN settled session BIOS = openbios\n";

// A formatted 128 KiB memory card (header, fifteen free directory entries,
// twenty empty broken-sector entries, save blocks of 0xFF; each frame's last
// byte the XOR of the others) with `mark` in the last block's last frame, so
// every card of a test is told apart from a blank one.
std::string marked_card(const std::string &mark) {
  std::string c(131072, '\0');
  const auto sum = [&c](size_t frame) {
    unsigned char x = 0;
    for (size_t i = 0; i < 127; i++) x ^= (unsigned char)c[frame * 128 + i];
    c[frame * 128 + 127] = (char)x;
  };
  c[0] = 'M';
  c[1] = 'C';
  sum(0);
  for (size_t f = 1; f <= 15; f++) {
    c[f * 128] = '\xA0';
    c[f * 128 + 8] = c[f * 128 + 9] = '\xFF';
    sum(f);
  }
  for (size_t f = 16; f <= 35; f++) {
    for (size_t i : {0, 1, 2, 3, 8, 9}) c[f * 128 + i] = '\xFF';
    sum(f);
  }
  c.replace(63 * 128, 128, c, 0, 128);
  std::fill(c.begin() + 64 * 128, c.end(), '\xFF');
  c.replace(c.size() - mark.size(), mark.size(), mark);
  return c;
}

// The path a seat's log gives after `prefix` up to the line's end or `stop`.
std::string logged_path(const std::string &log, const std::string &prefix, const std::string &stop = "\n") {
  const size_t a = log.find(prefix);
  if (a == std::string::npos) return {};
  const size_t b = log.find(stop, a + prefix.size());
  return log.substr(a + prefix.size(), b == std::string::npos ? std::string::npos : b - a - prefix.size());
}

class LanMatch : public LauncherSeats {
 protected:
  void SetUp() override {
    ip = find_on_path("ip");
    if (ip.empty() || !prepare(2)) GTEST_SKIP() << "Xvfb, xdotool or ip is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    netns = "morv-lanmatch-" + std::to_string(getpid());
    if (run({ip, "netns", "add", netns}) != 0) GTEST_SKIP() << "network namespaces cannot be made here";
    made = true;
    ASSERT_EQ(run({ip, "-n", netns, "link", "set", "lo", "up"}), 0);
    ASSERT_EQ(run({ip, "-n", netns, "addr", "add", "10.77.0.1/32", "dev", "lo"}), 0);
  }

  void TearDown() override {
    LauncherSeats::TearDown();
    if (made) run({ip, "netns", "delete", netns});
  }

  int run(const std::vector<std::string> &argv) const {
    Child c;
    if (!c.start(argv, {}, dirs[0].path(), dirs[0] / "ip.txt")) return -1;
    return c.wait_exit();
  }

  // Seat `i`'s launcher inside the namespace, `extra` over its environment.
  void start(int i, const std::vector<std::string> &extra = {}) { start_seat(i, {ip, "netns", "exec", netns}, extra); }

  // Both launchers on the LAN page with a player name, the first hosting,
  // the second seated in its room.
  void host_and_join() {
    ASSERT_NO_FATAL_FAILURE(host_room());
    join(1);
  }

  // Both launchers on the LAN page with a player name, the first hosting
  // "Ash's Lobby".
  void host_room() {
    const char *names[2] = {"Ash", "Birch"};
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(click_until(i, "np_netplay", i, "zel:item np_card_lan ")) << seats[i].output();
      ASSERT_TRUE(click(i, "np_card_lan")) << seats[i].output();
      ASSERT_NO_FATAL_FAILURE(name_player(i, names[i]));
    }
    ASSERT_TRUE(click_until(0, "np_host", 0, "zel:item np_host_create ")) << seats[0].output();
    ASSERT_TRUE(click_until(0, "np_host_create", 0, "zel:item lobby_start ")) << seats[0].output();
    // The header is drawn before the room, so its status is marked by now.
    EXPECT_NE(seats[0].output().find("zel:item lobby_status "), std::string::npos) << seats[0].output();
  }

  // Seat `i` joins the host through the Join Direct modal. The join waits a
  // second for the host's answer; when a busy host answered too late, the
  // launcher is back on the room list with the reason, and Join Direct is
  // opened and clicked again, as a person would.
  void join(int i) {
    const std::string late = "No response from that IP:port.";
    for (int attempt = 0; attempt < 5; attempt++) {
      const size_t before = count(i, late);
      ASSERT_TRUE(click_until(i, "lan_join_direct", i, "zel:item np_direct_join ")) << seats[i].output();
      ASSERT_TRUE(click(i, "np_direct_join")) << seats[i].output();
      for (int n = 0; n < 1800 && count(i, "zel:item np_leave ") == 0 && count(i, late) == before; n++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (count(i, "zel:item np_leave ") > 0) return;
    }
    FAIL() << "the host never answered\n" << seats[i].output();
  }

  // Seat `i` opens its lobby's settings: the LAN room's part (its public
  // address) is shown for the `times`-th time.
  bool open_lan_settings(int i, size_t times) {
    return click_until(i, "np_lobby_settings", i, "zel:item np_public_ip ", times);
  }

  // The host closes its lobby's settings and presses PLAY until its start
  // has settled the BIOS for the `times`-th time.
  bool close_settings_and_start(size_t times) {
    for (int tries = 0; tries < 10; tries++) {
      click(0, "np_lobby_settings_close");
      click(0, "lobby_start");
      for (int n = 0; n < 30; n++) {
        if (count(0, kSettled) >= times) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return false;
  }

  std::string ip, netns;
  bool made = false;
};

// The machine has two network interfaces besides loopback: a search hears
// the host's room through each of them, yet the guest lists it once, and one
// click on its Join seats the guest. A busy host may answer the join's probe
// too late, which the guest is told; every click must have started a join.
TEST_F(LanMatch, AHostHeardOnTwoInterfacesIsOneRowJoinedWithOneClick) {
  for (const std::string link : {"1", "2"}) {
    const std::string a = "lm" + link + "a", b = "lm" + link + "b";
    ASSERT_EQ(run({ip, "-n", netns, "link", "add", a, "type", "veth", "peer", "name", b}), 0);
    ASSERT_EQ(run({ip, "-n", netns, "addr", "add", "10.78." + link + ".1/24", "brd", "+", "dev", a}), 0);
    ASSERT_EQ(run({ip, "-n", netns, "link", "set", a, "up"}), 0);
    ASSERT_EQ(run({ip, "-n", netns, "link", "set", b, "up"}), 0);
  }
  start(0);
  start(1);
  ASSERT_NO_FATAL_FAILURE(host_room());
  const std::string row = "np_join LAN - Ash's Lobby";
  const std::string joining = "[launcher] netplay: Joining\xE2\x80\xA6\n";
  const std::string late = "No response from that IP:port.";
  for (int attempt = 0; attempt < 5 && count(1, "zel:item np_leave ") == 0; attempt++) {
    const size_t tried = count(1, joining), answered = count(1, late);
    ASSERT_TRUE(click(1, "np_refresh")) << seats[1].output();
    ASSERT_TRUE(wait_count(1, "zel:item " + row + " ")) << seats[1].output();
    ASSERT_TRUE(click_until(1, row, 1, joining, tried + 1)) << seats[1].output();
    for (int n = 0; n < 1800 && count(1, "zel:item np_leave ") == 0 && count(1, late) == answered; n++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GT(count(1, "zel:item np_leave "), 0u) << seats[1].output();
  EXPECT_TRUE(wait_count(0, "zel:item seat P2 Birch ")) << seats[0].output();
  // One row: from the last refresh to the click that joined, every frame
  // drew its Join at one place (two rows of one name draw it at two).
  const std::string log = seats[1].output(), mark = "zel:item " + row + " ";
  const size_t from = log.rfind("zel:click np_refresh\n"), to = log.rfind("zel:click " + row + "\n");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << log;
  std::vector<std::string> places;
  for (size_t at = log.find(mark, from); at < to; at = log.find(mark, at + 1)) {
    const std::string place = log.substr(at + mark.size(), log.find('\n', at) - at - mark.size());
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  }
  EXPECT_EQ(places.size(), 1u) << ::testing::PrintToString(places) << "\n" << log;
  EXPECT_EQ(count(1, "Selected lobby is no longer available."), 0u) << seats[1].output();
}

// The host's first START is lost on its way (the program's loss hook): the
// host repeats it until the guest acknowledges, and the match starts. After
// it both launchers show the lobby, where a second START plays again.
TEST_F(LanMatch, AMatchStartedInTheLobbyPlaysToTheEndAndBothLaunchersShowTheLobbyAgain) {
  start(0, {"PSX_LAN_LOSE_FIRST_START=1"});
  start(1);
  host_and_join();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  back_in_lobby(1);
  ASSERT_NE(output_after(0, kReturnedToLobby).find("zel:item lobby_start "), std::string::npos) << seats[0].output();
  // Both launchers know the lobby shown again is the LAN room.
  for (int i = 0; i < 2; i++) EXPECT_TRUE(open_lan_settings(i, 1)) << seats[i].output();
  ASSERT_TRUE(close_settings_and_start(2)) << seats[0].output();
  for (int i = 0; i < 2; i++) EXPECT_TRUE(wait_count(i, kReturnedToLobby, 2)) << seats[i].output();

  const std::string host = seats[0].output(), guest = seats[1].output();
  EXPECT_EQ(count(0, "morvathen: LAN test hook: first START datagram lost\n"), 1u) << host;
  EXPECT_EQ(host.find("LAN start given up"), std::string::npos) << host;
  EXPECT_EQ(count(0, "psx_netplay: started transport=lan slot=0 "), 2u) << host;
  EXPECT_EQ(count(1, "psx_netplay: started transport=lan slot=1 "), 2u) << guest;
  // Rollback (the default) with the timing derived from unknown LAN
  // latencies: delay 3, prediction 3 + 4.
  EXPECT_EQ(count(1, " peer=127.0.0.1:7777\n"), 2u) << guest;
  EXPECT_EQ(count(0, "[launcher] netplay: match timing delay 3, prediction 7, rollback "), 2u) << host;
  for (int i = 0; i < 2; i++) EXPECT_EQ(count(i, " delay=3 prediction=7 rollback\n"), 2u) << seats[i].output();
  expect_matches_agree(2);
}

// The host turns rollback off in the lobby's settings: the match runs in
// lockstep on both seats, with the delay derived for it, to the end with
// equal digests.
TEST_F(LanMatch, ALockstepMatchChosenByTheHostPlaysToTheEnd) {
  start(0);
  start(1);
  host_and_join();
  ASSERT_TRUE(open_lan_settings(0, 1)) << seats[0].output();
  ASSERT_TRUE(click_until(0, "np_disable_rollback", 0, "[launcher] netplay: rollback off\n")) << seats[0].output();
  ASSERT_TRUE(close_settings_and_start(1)) << seats[0].output();
  back_in_lobby(1);

  const std::string host = seats[0].output();
  // Lockstep, unknown latencies: delay ceil(1 / 33) + 3; the prediction stays.
  EXPECT_EQ(count(0, "[launcher] netplay: match timing delay 4, prediction 10, lockstep "), 1u) << host;
  for (int i = 0; i < 2; i++) EXPECT_EQ(count(i, " delay=4 prediction=10 lockstep\n"), 1u) << seats[i].output();
  expect_matches_agree(1);
}

// With a window manager, as on a desktop: each seat shows its game's window
// while the match runs; once the match has ended the window manager lists
// no game window on either display, only the launcher showing the lobby.
TEST_F(LanMatch, NoGameWindowIsLeftOnScreenWhenTheLaunchersShowTheLobbyAgain) {
  if (!manage_windows()) GTEST_SKIP() << "openbox or wmctrl is not installed";
  start(0);
  start(1);
  host_and_join();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  for (int i = 0; i < 2; i++) EXPECT_FALSE(wait_game_window(i).empty()) << seats[i].output();
  back_in_lobby(1);
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(game_windows_gone(i)) << ::testing::PrintToString(game_windows(i)) << seats[i].output();
    const std::vector<std::string> listed = listed_windows(i);
    ASSERT_EQ(listed.size(), 1u) << ::testing::PrintToString(listed);
    EXPECT_EQ(std::stoul(listed[0].substr(0, listed[0].find(' ')), nullptr, 16), std::stoul(windows[i]));
  }
  // The launchers shown again take clicks.
  for (int i = 0; i < 2; i++) EXPECT_TRUE(open_lan_settings(i, 1)) << seats[i].output();
  expect_matches_agree(1);
}

// The guest closes its game's window mid-match through the window manager
// (what its close button does): that seat ends the match and its launcher
// shows the lobby again and stays; the host, left alone, is back in its
// lobby too. START comes late in the pads' script, so the match is still
// running when the window closes.
TEST_F(LanMatch, ClosingTheGameWindowMidMatchReturnsThatSeatToTheLobby) {
  if (!manage_windows()) GTEST_SKIP() << "openbox or wmctrl is not installed";
  for (int i = 0; i < 2; i++) dirs[i].write("script.txt", matchseats::pad_script(100000));
  start(0);
  start(1);
  host_and_join();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  const std::string game = wait_game_window(1);
  ASSERT_FALSE(game.empty()) << seats[1].output();
  ASSERT_TRUE(wait_count(1, "tty: demo: cube corner at ")) << seats[1].output();
  xdotool(wmctrl, servers[1].display(), {"-i", "-c", game});

  const std::string closed = "morvathen: netplay ended (sdl_window_close) \xE2\x80\x94 returning to lobby";
  ASSERT_TRUE(wait_count(1, closed)) << seats[1].output();
  for (int n = 0; n < 1800 && output_after(1, closed).find("zel:item np_leave ") == std::string::npos; n++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(output_after(1, closed).find("zel:item np_leave "), std::string::npos) << seats[1].output();
  windows[1] = new_window(1);
  ASSERT_FALSE(windows[1].empty()) << seats[1].output();
  EXPECT_TRUE(game_windows_gone(1)) << ::testing::PrintToString(game_windows(1));
  EXPECT_TRUE(open_lan_settings(1, 1)) << seats[1].output();
  EXPECT_EQ(count(1, "launcher closed; exiting"), 0u) << seats[1].output();
  EXPECT_EQ(count(1, "tty: demo: done"), 0u) << seats[1].output();
  EXPECT_TRUE(wait_count(0, " \xE2\x80\x94 returning to lobby")) << seats[0].output();
  EXPECT_TRUE(game_windows_gone(0)) << ::testing::PrintToString(game_windows(0));
}

// A kicked player leaves the lobby, is refused when it joins again, and the
// host left alone cannot start (PLAY waits for another player): no BIOS is
// settled and no game starts.
TEST_F(LanMatch, AKickedPlayerCannotStartTheMatch) {
  start(0);
  start(1);
  host_and_join();
  ASSERT_TRUE(click_until(0, "kick_P2", 1, "[launcher] netplay: You are no longer in the lobby.\n"))
      << seats[1].output();
  ASSERT_TRUE(click_until(1, "lan_join_direct", 1, "zel:item np_direct_join ")) << seats[1].output();
  ASSERT_TRUE(click_until(1, "np_direct_join", 0, "morvathen: LAN join refused (kicked)\n")) << seats[0].output();
  // The refused player is told, back on the room list.
  EXPECT_TRUE(seats[1].wait_for_output(
      "[launcher] netplay: Could not join (lobby full, already started, or game/version mismatch).\n"))
      << seats[1].output();
  // PLAY, disabled for a host left alone, takes no click: the lobby's
  // settings open after that click was handled.
  ASSERT_TRUE(click_marked(seats[0], xdo, servers[0].display(), windows[0], "lobby_start"));
  ASSERT_TRUE(click_until(0, "np_lobby_settings", 0, "zel:item np_public_ip ")) << seats[0].output();
  EXPECT_EQ(count(0, "zel:click lobby_start\n"), 0u) << seats[0].output();
  for (const Child &c : seats) {
    EXPECT_EQ(c.output().find("settled session BIOS"), std::string::npos) << c.output();
    EXPECT_EQ(c.output().find("psx_netplay: started"), std::string::npos) << c.output();
  }
}

// The guest brings its memory card: it clicks P2's card icon to share its
// slot-1 card, both pages say the card is slot 2 this match, and the host
// starts. The guest's card travels to the host and back in the match's
// cards: slot 2 holds the guest's card bytes on both seats, in the match's
// own card files, while the guest's card and the host's slot-2 card stay as
// they were.
TEST_F(LanMatch, TheGuestsSharedCardIsSlotTwoOnBothSeatsAndNoPlayersCardChanges) {
  const std::string guest_card = marked_card("guest card of Birch");
  const std::string host_card2 = marked_card("host slot-2 card of Ash");
  dirs[0].write("card1.mcd", marked_card("host slot-1 card of Ash"));
  dirs[0].write("card2.mcd", host_card2);
  dirs[1].write("card1.mcd", guest_card);
  dirs[1].write("card2.mcd", marked_card("guest slot-2 card of Birch"));
  start(0);
  start(1);
  host_and_join();
  ASSERT_TRUE(click_until(1, "p2_memcard", 0, "zel:item np_p2_card_line ")) << seats[1].output();
  // Both pages say so, and name the BIOS the host chose (OpenBIOS, the one
  // an install of the demo has).
  EXPECT_TRUE(wait_count(1, "zel:item np_p2_card_line ")) << seats[1].output();
  for (int i = 0; i < 2; i++) EXPECT_GT(count(i, "zel:item np_bios_line_openbios "), 0u) << seats[i].output();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  back_in_lobby(1);

  const std::string host = seats[0].output(), guest = seats[1].output();
  EXPECT_EQ(count(0, "morvathen: LAN guest memcard (P2 card as slot 2) = on\n"), 1u) << host;
  EXPECT_EQ(count(1, "morvathen: netplay MEMCARD upload \xE2\x80\x94 sending local slot-1 card to host (131076 bytes)\n"),
            1u)
      << guest;
  EXPECT_EQ(count(0, "morvathen: netplay MEMCARD upload \xE2\x80\x94 seat 1 card installed as slot 2 (131076 bytes)\n"),
            1u)
      << host;
  expect_matches_agree(1);
  // Slot 2 of the match on each seat: the host's card file for it, and the
  // guest's sandbox card 2 (the host's cards as the match has them).
  const std::string host_slot2 = logged_path(host, "morvathen: netplay host slot-2 -> guest card (", ")\n");
  const std::string sandbox = logged_path(guest, "morvathen: netplay guest sandbox -> ");
  ASSERT_FALSE(host_slot2.empty()) << host;
  ASSERT_FALSE(sandbox.empty()) << guest;
  const auto file = [](const TempDir &d, const std::string &path) {
    return read_file(fs::path(path).is_absolute() ? fs::path(path) : d / path);
  };
  EXPECT_TRUE(file(dirs[0], host_slot2) == guest_card) << host_slot2;
  EXPECT_TRUE(file(dirs[1], sandbox + "/card2.mcd") == guest_card) << sandbox;
  EXPECT_TRUE(read_file(dirs[1] / "card1.mcd") == guest_card);
  EXPECT_TRUE(read_file(dirs[0] / "card2.mcd") == host_card2);
}

// Seats change by dragging rows. The guest drags its row onto the host's:
// the host is asked and keeps its seat, and the guest is told so. The host
// then drags its row onto the guest's and the guest accepts: Birch is P1,
// Ash P2. In the match each plays the port of its new seat: only Birch's pad
// presses Start, and the demo ends by it, so Birch's pad drives port 1.
TEST_F(LanMatch, PlayersWhoSwapSeatsPlayTheirNewPorts) {
  dirs[0].write("script.txt", "0 pad ffff\n");
  start(0);
  start(1);
  host_and_join();
  ASSERT_TRUE(drag_until(1, "move P2", "drop P1", 0, "zel:item swap_question ")) << seats[1].output();
  ASSERT_TRUE(click_until(0, "swap_keep", 1, "zel:item swap_refused ")) << seats[1].output();
  ASSERT_TRUE(click(1, "swap_refused_ok")) << seats[1].output();
  // While the host declines, its countdown shows.
  EXPECT_TRUE(wait_count(0, "zel:item swap_declining ")) << seats[0].output();

  ASSERT_TRUE(drag_until(0, "move P1", "drop P2", 1, "zel:item swap_question ")) << seats[0].output();
  ASSERT_TRUE(click_until(1, "swap_accept", 0, "zel:item seat P2 Ash ")) << seats[0].output();
  ASSERT_TRUE(wait_count(1, "zel:item seat P1 Birch ")) << seats[1].output();

  // The room's mods: the host's pick list (the demo's install has no mod
  // features), the guest's view of the plan.
  ASSERT_TRUE(click_until(0, "np_lobby_mods", 0, "zel:item lobby_mods_none ")) << seats[0].output();
  ASSERT_TRUE(click(0, "lobby_mods_close")) << seats[0].output();
  ASSERT_TRUE(click_until(1, "np_lobby_mods", 1, "zel:item lobby_plan_vanilla ")) << seats[1].output();
  ASSERT_TRUE(click(1, "lobby_mods_close")) << seats[1].output();

  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  back_in_lobby(1);
  // Session slot 0 (the host) plays port 2, slot 1 (the guest) port 1.
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(count(i, "morvathen: netplay slot->port map: 0->1 1->0\n"), 1u) << seats[i].output();
    EXPECT_EQ(count(i, "psx_netplay: started transport=lan slot=" + std::to_string(i) + " "), 1u) << seats[i].output();
  }
  expect_matches_agree(1);
}

// Each seat brings its own prepared retail dump, of two different images,
// and the guest's game may not run OpenBIOS: there is no BIOS every seat
// has, so the host's PLAY is refused naming both images, and no match
// starts.
TEST_F(LanMatch, TwoDifferentDumpsWithoutOpenBiosOnEverySeatAreRefusedNamingBoth) {
  choose_prepared_dump(dirs[0], kScph1001);
  choose_prepared_dump(dirs[1], kScph5552);
  ASSERT_NO_FATAL_FAILURE(edit_game_toml(dirs[1], "[runtime]\n", "[runtime]\nopenbios = false\n"));
  start(0);
  start(1);
  host_and_join();
  const std::string refused =
      "Players use different BIOS images (SCPH-1001 and SCPH-5552), and not everyone has OpenBIOS. Use the same BIOS "
      "dump.";
  // The guest's offer reaches the host with its JOIN (sent again while it
  // sits in the room): PLAY is clicked until the host settles over it.
  bool told = false;
  for (int tries = 0; tries < 10 && !told; tries++) {
    ASSERT_TRUE(click(0, "lobby_start")) << seats[0].output();
    for (int n = 0; n < 100 && !told; n++) {
      told = count(0, "morvathen: LAN start refused: " + refused + "\n") > 0;
      if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(told) << seats[0].output();
  // The host's page says why.
  EXPECT_TRUE(wait_count(0, "[launcher] netplay: Lobby error: " + refused + "\n")) << seats[0].output();
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(count(i, "settled session BIOS"), 0u) << seats[i].output();
    EXPECT_EQ(count(i, "psx_netplay: started"), 0u) << seats[i].output();
  }
}

// A room of three seats. The guest drags its row from P2 onto the empty P3
// and sits there. Both players chose a prepared retail dump, of two
// different images, and both may run OpenBIOS: each page shows that every
// seat offers a retail dump, the host settles on OpenBIOS, and both seats
// boot it (not their own chosen dumps) and play the demo to its end, the
// guest on port 3.
TEST_F(LanMatch, AGuestMovedToAnEmptySeatPlaysItsPortOnTheOpenBiosSettledOverTwoDumps) {
  choose_prepared_dump(dirs[0], kScph1001);
  choose_prepared_dump(dirs[1], kScph5552);
  for (int i = 0; i < 2; i++) ASSERT_NO_FATAL_FAILURE(edit_game_toml(dirs[i], "players = 2\n", "players = 3\n"));
  start(0);
  start(1);
  host_and_join();
  ASSERT_TRUE(wait_count(0, "zel:item seat P2 Birch ")) << seats[0].output();
  ASSERT_TRUE(drag_until(1, "move P2", "drop P3", 0, "zel:item seat P3 Birch ")) << seats[1].output();
  ASSERT_TRUE(wait_count(1, "zel:item seat P3 Birch ")) << seats[1].output();
  for (int i = 0; i < 2; i++) EXPECT_TRUE(wait_count(i, "zel:item np_bios_line_retail ")) << seats[i].output();
  ASSERT_TRUE(click_until(0, "lobby_start", 0, kSettled)) << seats[0].output();
  back_in_lobby(1);
  // Session slot 0 (the host) plays port 1, slot 1 (the guest) port 3; each
  // seat's launcher had recognised its prepared dump, and its match booted
  // the shipped image.
  for (int i = 0; i < 2; i++) expect_one_match_on_the_shipped_bios(seats[i], i, " 0->0 1->2");
  expect_matches_agree(1);
}

}  // namespace
