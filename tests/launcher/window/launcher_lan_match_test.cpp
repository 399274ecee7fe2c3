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
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"
#include "tests/netplay/match_seats.h"

namespace fs = std::filesystem;
using namespace matchseats;

namespace {

constexpr const char *kReturned = "morvathen: netplay ended (netplay_match_end) \xE2\x80\x94 returning to lobby";
constexpr const char *kSettled = "morvathen: LAN settled session BIOS = openbios\n";

class LanMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = XvfbServer::find_program();
    xdo = find_on_path("xdotool");
    ip = find_on_path("ip");
    if (xvfb.empty() || xdo.empty() || ip.empty()) GTEST_SKIP() << "Xvfb, xdotool or ip is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    netns = "morv-lanmatch-" + std::to_string(getpid());
    if (run({ip, "netns", "add", netns}) != 0) GTEST_SKIP() << "network namespaces cannot be made here";
    made = true;
    ASSERT_EQ(run({ip, "-n", netns, "link", "set", "lo", "up"}), 0);
    ASSERT_EQ(run({ip, "-n", netns, "addr", "add", "10.77.0.1/32", "dev", "lo"}), 0);
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(servers[i].start(xvfb)) << "no X display could be started";
      install_seat(dirs[i], MORVATHEN_EXE, SHIPPED_BIOS);
      fs::copy_file(SHIPPED_GAME_TOML, dirs[i] / "game.toml");
      dirs[i].write("script.txt", pad_script(600));
    }
  }

  void TearDown() override {
    for (Child &c : seats) c.signal(SIGTERM);
    for (Child &c : seats) c.exited_within(10000);
    if (made) run({ip, "netns", "delete", netns});
  }

  int run(const std::vector<std::string> &argv) const {
    Child c;
    if (!c.start(argv, {}, dirs[0].path(), dirs[0] / "ip.txt")) return -1;
    return c.wait_exit();
  }

  // Seat `i`'s launcher inside the namespace, `extra` over its environment.
  void start(int i, const std::vector<std::string> &extra = {}) {
    std::vector<std::string> env = {"DISPLAY=" + servers[i].display(),
                                    "WAYLAND_DISPLAY=",
                                    "PSX_HEADLESS=",
                                    "LIBGL_ALWAYS_SOFTWARE=1",
                                    "SDL_AUDIODRIVER=dummy",
                                    "PSX_LAUNCHER_BOOT_TIMING=1",
                                    "PSX_NET_SCRIPT=script.txt",
                                    "PSX_NET_DIGEST_LOG=digests.txt",
                                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                    "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS};
    env.insert(env.end(), extra.begin(), extra.end());
    ASSERT_TRUE(seats[i].start({ip, "netns", "exec", netns, (dirs[i] / "morvathen").string(), "--disc", DEMO_DISC}, env,
                               dirs[i].path(), dirs[i] / "run.txt"));
    windows[i] = wait_for_window(i);
    ASSERT_FALSE(windows[i].empty()) << seats[i].output();
  }

  std::string wait_for_window(int i) {
    if (!seats[i].wait_for_output("[launcher] SDL runtime")) return {};
    for (int n = 0; n < 600; n++) {
      const std::string id = xdotool(xdo, servers[i].display(), {"search", "--onlyvisible", "--name", "Launcher$"});
      if (!id.empty()) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  // The launcher window shown again after a match (another window than before).
  std::string new_window(int i) {
    for (int n = 0; n < 600; n++) {
      const std::string id = xdotool(xdo, servers[i].display(), {"search", "--onlyvisible", "--name", "Launcher$"});
      const std::string first = id.substr(0, id.find('\n'));
      if (!first.empty() && first != windows[i]) return first;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  bool click(int i, const char *item) { return click_item(seats[i], xdo, servers[i].display(), windows[i], item); }

  // Types `text` into seat `i`'s focused field and presses Return (held
  // over a few frames: the UI reads keys once per frame).
  void type_line(int i, const std::string &text) {
    xdotool(xdo, servers[i].display(), {"type", "--delay", "30", text});
    xdotool(xdo, servers[i].display(), {"keydown", "Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(xdo, servers[i].display(), {"keyup", "Return"});
  }

  // How often seat `i` has said `text`.
  size_t count(int i, const std::string &text) const { return output_count(seats[i], text); }

  // Clicks `item` of seat `i` until the launcher takes the click, then waits
  // until seat `j` has said `text` `times` times; false when it never does.
  bool click_until(int i, const char *item, int j, const std::string &text, size_t times = 1) {
    return click(i, item) && wait_count(j, text, times);
  }

  // Waits until seat `i` has said `text` `times` times (three minutes at most).
  bool wait_count(int i, const std::string &text, size_t times) {
    for (int n = 0; n < 1800 && count(i, text) < times; n++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return count(i, text) >= times;
  }

  // Both launchers on the LAN page with a player name, the first hosting,
  // the second seated in its room.
  void host_and_join() {
    const char *names[2] = {"Ash", "Birch"};
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(click_until(i, "np_netplay", i, "zel:item np_card_lan ")) << seats[i].output();
      ASSERT_TRUE(click_until(i, "np_card_lan", i, "zel:item np_name_edit ")) << seats[i].output();
      click(i, "np_name_edit");
      type_line(i, names[i]);
    }
    ASSERT_TRUE(click_until(0, "np_host", 0, "zel:item np_host_create ")) << seats[0].output();
    ASSERT_TRUE(click_until(0, "np_host_create", 0, "zel:item lobby_start ")) << seats[0].output();
    join(1);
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

  // Both seats are back in the lobby after their `times`-th match: the
  // seats' page, not the LAN page, on a new launcher window.
  void back_in_lobby(size_t times) {
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(wait_count(i, kReturned, times)) << seats[i].output();
      for (int n = 0; n < 300 && output_after(i, kReturned).find("zel:item np_leave ") == std::string::npos; n++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_NE(output_after(i, kReturned).find("zel:item np_leave "), std::string::npos) << seats[i].output();
      windows[i] = new_window(i);
      ASSERT_FALSE(windows[i].empty());
    }
  }

  // Text of seat `i`'s log after the first `after`; empty without it.
  std::string output_after(int i, const std::string &after) const {
    const std::string out = seats[i].output();
    const size_t at = out.find(after);
    return at == std::string::npos ? std::string() : out.substr(at);
  }

  std::string xdo, ip, netns;
  bool made = false;
  XvfbServer servers[2];
  TempDir dirs[2];
  Child seats[2];
  std::string windows[2];
};

// The seat's digest log cut where the ticks start again from 0 (each match).
std::vector<Seat> matches_of(const Seat &s) {
  std::vector<Seat> runs;
  for (const std::string &line : s.digests) {
    if (line.rfind("sim=0 ", 0) == 0 || runs.empty()) runs.emplace_back();
    runs.back().digests.push_back(line);
  }
  return runs;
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
  ASSERT_NE(output_after(0, kReturned).find("zel:item lobby_start "), std::string::npos) << seats[0].output();
  // Both launchers know the lobby shown again is the LAN room.
  for (int i = 0; i < 2; i++) EXPECT_TRUE(open_lan_settings(i, 1)) << seats[i].output();
  ASSERT_TRUE(close_settings_and_start(2)) << seats[0].output();
  for (int i = 0; i < 2; i++) EXPECT_TRUE(wait_count(i, kReturned, 2)) << seats[i].output();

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
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(count(i, "tty: demo: done"), 2u) << seats[i].output();
    EXPECT_EQ(count(i, "CORE DIVERGE"), 0u) << seats[i].output();
  }
  // Every match: the seats agree on every tick both logged (one may stop a
  // tick before the other as the match ends).
  const std::vector<Seat> h = matches_of(collect(dirs[0].path(), 0)), g = matches_of(collect(dirs[1].path(), 0));
  ASSERT_EQ(h.size(), 2u) << host;
  ASSERT_EQ(g.size(), 2u) << guest;
  for (size_t k = 0; k < 2; k++) {
    const size_t both = std::min(h[k].digests.size(), g[k].digests.size());
    EXPECT_GT(both, 100u) << k;
    EXPECT_EQ(common_equal_prefix(h[k], g[k]), both) << k;
  }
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

  const std::string host = seats[0].output(), guest = seats[1].output();
  // Lockstep, unknown latencies: delay ceil(1 / 33) + 3; the prediction stays.
  EXPECT_EQ(count(0, "[launcher] netplay: match timing delay 4, prediction 10, lockstep "), 1u) << host;
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(count(i, " delay=4 prediction=10 lockstep\n"), 1u) << seats[i].output();
    EXPECT_EQ(count(i, "tty: demo: done"), 1u) << seats[i].output();
    EXPECT_EQ(count(i, "CORE DIVERGE"), 0u) << seats[i].output();
  }
  const std::vector<Seat> h = matches_of(collect(dirs[0].path(), 0)), g = matches_of(collect(dirs[1].path(), 0));
  ASSERT_EQ(h.size(), 1u) << host;
  ASSERT_EQ(g.size(), 1u) << guest;
  const size_t both = std::min(h[0].digests.size(), g[0].digests.size());
  EXPECT_GT(both, 100u);
  EXPECT_EQ(common_equal_prefix(h[0], g[0]), both);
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

}  // namespace
